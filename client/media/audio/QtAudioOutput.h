// SPDX-License-Identifier: MIT
#pragma once

#include "media/audio/AudioMixer.h"
#include "media/audio/AudioPorts.h"

#include <QAudioSink>
#include <memory>

namespace tarnwick {
class Translator;
}

namespace tarnwick::media {

class MixStream;

/// The speakers through Qt Multimedia: one output on the chosen device that pulls the mix of every
/// participant's queued sound, in 48 kHz mono int16 when the device takes it and otherwise
/// converted to the device's own format.
class QtAudioOutput final : public AudioOutput {
    Q_OBJECT

public:
    explicit QtAudioOutput(const Translator& translator, QObject* parent = nullptr);
    ~QtAudioOutput() override;

    /// Also switches devices while playing; the queued sound carries over.
    Result<void> start(const QString& deviceId) override;
    void stop() override;
    bool running() const { return m_sink != nullptr; }
    void push(const QString& participantId, std::span<const std::int16_t> samples) override {
        m_mixer.push(participantId, samples);
    }
    void remove(const QString& participantId) override { m_mixer.remove(participantId); }
    void setVolume(const QString& participantId, double volume) override { m_mixer.setVolume(participantId, volume); }

    /// The device's format while running.
    QAudioFormat deviceFormat() const;

private:
    friend class MixStream;
    void announcePlayed(std::span<const std::int16_t> samples);

    const Translator& m_translator;
    AudioMixer m_mixer;
    std::unique_ptr<MixStream> m_stream;
    std::unique_ptr<QAudioSink> m_sink;
};

} // namespace tarnwick::media
