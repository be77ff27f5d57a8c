// SPDX-License-Identifier: MIT
#pragma once

#include "media/audio/AudioMixer.h"
#include "media/audio/AudioPorts.h"
#include "media/audio/AudioThread.h"

#include <QAudioFormat>
#include <memory>

class QAudioSink;

namespace tarnwick {
class Translator;
}

namespace tarnwick::media {

class MixStream;

/// The speakers through Qt Multimedia: one output on the chosen device that pulls the mix of every
/// participant's queued sound, in 48 kHz mono int16 when the device takes it and otherwise
/// converted to the device's own format. The device is driven from an audio thread of its own;
/// `played` arrives on this object's thread.
class QtAudioOutput final : public AudioOutput {
    Q_OBJECT

public:
    explicit QtAudioOutput(const Translator& translator, QObject* parent = nullptr);
    ~QtAudioOutput() override;

    /// Also switches devices while playing; the queued sound carries over.
    Result<void> start(const QString& deviceId) override;
    void stop() override;
    bool running() const { return m_running; }
    void push(const QString& participantId, std::span<const std::int16_t> samples) override {
        m_mixer.push(participantId, samples);
    }
    void remove(const QString& participantId) override { m_mixer.remove(participantId); }
    void setVolume(const QString& participantId, double volume) override {
        m_mixer.setVolume(participantId, volume);
    }

    /// The device's format while running.
    QAudioFormat deviceFormat() const { return m_running ? m_format : QAudioFormat(); }

private:
    friend class MixStream;
    /// From the audio thread: a frame just mixed for the device of `generation`.
    void announcePlayed(int generation, std::span<const std::int16_t> samples);

    const Translator& m_translator;
    AudioMixer m_mixer;
    bool m_running = false;
    QAudioFormat m_format;
    int m_generation = 0; ///< counts devices opened, so frames of a closed one are not announced
    // Only on the audio thread:
    std::unique_ptr<QAudioSink> m_sink;
    std::unique_ptr<MixStream> m_stream;
    // Last, so the thread ends before the members it uses go.
    AudioThread m_thread;
};

} // namespace tarnwick::media
