// SPDX-License-Identifier: MIT
#pragma once

#include "media/audio/AudioConvert.h"
#include "media/audio/AudioDsp.h"
#include "media/audio/AudioPorts.h"

#include <QAudioSource>
#include <memory>
#include <vector>

namespace tarnwick {
class Translator;
}

namespace tarnwick::media {

/// The microphone through Qt Multimedia: captures the chosen device, in 48 kHz mono int16 when it
/// takes that and otherwise in its own format converted here, and hands on exact 10 ms frames
/// after the gain, measuring the level as they pass.
class QtAudioInput final : public AudioInput {
    Q_OBJECT

public:
    explicit QtAudioInput(const Translator& translator, QObject* parent = nullptr);
    ~QtAudioInput() override;

    /// Also switches devices while running; on failure the microphone is stopped.
    Result<void> start(const QString& deviceId) override;
    void stop() override;
    bool running() const override { return m_source != nullptr; }
    void setGain(double gain) override { m_gain.setTarget(gain); }
    double level() const override { return running() ? m_level.level() : 0.0; }

    /// The device's format while running (48 kHz mono int16 unless the device refused it).
    QAudioFormat deviceFormat() const;

private:
    void readAvailable();

    const Translator& m_translator;
    std::unique_ptr<QAudioSource> m_source;
    QIODevice* m_stream = nullptr;
    std::unique_ptr<CaptureConverter> m_converter;
    std::vector<std::int16_t> m_pending;
    int m_generation = 0;
    GainStage m_gain;
    LevelWindow m_level;
};

} // namespace tarnwick::media
