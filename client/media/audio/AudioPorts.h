// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/errors/AppError.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <span>

namespace tarnwick::media {

/// The one audio format between the devices and the media engine: 48 kHz mono, 16-bit, in frames
/// of 10 ms (what the engine's audio processing takes).
struct AudioFormat {
    static constexpr int sampleRate = 48000;
    static constexpr int channels = 1;
    static constexpr int frameSamples = sampleRate / 100;
};

/// Where the microphone's sound comes from: the real one captures a device through Qt Multimedia,
/// applies the gain and measures the level; tests feed generated sound.
class AudioInput : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    /// Opens the device (empty or "default": the system default). Device failures carry the
    /// MIC_DENIED, MIC_NOT_FOUND or MIC_IN_USE code.
    virtual Result<void> start(const QString& deviceId) = 0;
    virtual void stop() = 0;
    virtual bool running() const = 0;
    /// The gain applied before anything is measured or sent; it moves there smoothly.
    virtual void setGain(double gain) = 0;
    /// The level of the latest 512 samples after the gain, 0 to 1 (−60 dBFS to 0 dBFS); 0 when
    /// stopped.
    virtual double level() const = 0;

signals:
    /// One 10 ms frame after the gain, on the object's thread; the samples live for the call.
    void frame(std::span<const std::int16_t> samples);
};

/// Where the other participants' sound goes: the real one mixes them into one Qt Multimedia
/// output; tests collect what would be played.
class AudioOutput : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    /// Opens the device (empty or "default": the system default).
    virtual Result<void> start(const QString& deviceId) = 0;
    virtual void stop() = 0;
    /// Adds sound of one participant. Thread-safe: the engine calls it from its own threads.
    virtual void push(const QString& participantId, std::span<const std::int16_t> samples) = 0;
    /// Forgets a participant's queued sound (its track went away). Thread-safe.
    virtual void remove(const QString& participantId) = 0;
    /// One participant's volume, 0 to 1, applied when mixing. Thread-safe.
    virtual void setVolume(const QString& participantId, double volume) = 0;

signals:
    /// One 10 ms frame of the mix as it goes to the device, on the object's thread: the echo
    /// canceller's reference.
    void played(std::span<const std::int16_t> samples);
};

} // namespace tarnwick::media
