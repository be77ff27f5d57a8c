// SPDX-License-Identifier: MIT
#pragma once

#include "media/audio/AudioConvert.h"
#include "media/audio/AudioDsp.h"
#include "media/audio/AudioPorts.h"
#include "media/audio/AudioThread.h"

#include <QAudioFormat>
#include <atomic>
#include <memory>
#include <vector>

class QAudioSource;
class QIODevice;

namespace tarnwick {
class Translator;
}

namespace tarnwick::media {

/// The microphone through Qt Multimedia: captures the chosen device, in 48 kHz mono int16 when it
/// takes that and otherwise in its own format converted here, and hands on exact 10 ms frames
/// after the gain, measuring the level as they pass. The device is drained on an audio thread of
/// its own; `frame` arrives on this object's thread.
class QtAudioInput final : public AudioInput {
    Q_OBJECT

public:
    explicit QtAudioInput(const Translator& translator, QObject* parent = nullptr);
    ~QtAudioInput() override;

    /// Also switches devices while running; on failure the microphone is stopped.
    Result<void> start(const QString& deviceId) override;
    void stop() override;
    bool running() const override { return m_running; }
    void setGain(double gain) override { m_gainTarget.store(gain); }
    double level() const override { return m_running ? m_level.load() : 0.0; }

    /// The device's format while running (48 kHz mono int16 unless the device refused it).
    QAudioFormat deviceFormat() const { return m_running ? m_format : QAudioFormat(); }

private:
    struct Capture;
    void deliver(int generation, std::span<const std::int16_t> samples);
    void deviceFailed(int generation, int error);

    const Translator& m_translator;
    bool m_running = false;
    QAudioFormat m_format;
    int m_generation = 0; ///< counts devices opened, so frames of a closed one are dropped
    std::atomic<double> m_gainTarget{1.0};
    std::atomic<double> m_level{0.0};
    // Only on the audio thread:
    std::unique_ptr<Capture> m_capture;
    GainStage m_gain;
    // Last, so the thread ends before the members it uses go.
    AudioThread m_thread;
};

} // namespace tarnwick::media
