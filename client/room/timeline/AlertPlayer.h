// SPDX-License-Identifier: MIT
#pragma once

#include "room/personal/PersonalSettings.h"

#include <QByteArray>
#include <QList>
#include <functional>
#include <memory>

namespace tarnwick {

/// Where a window's alerts sound: one output device.
class AlertOutput {
public:
    virtual ~AlertOutput() = default;
    /// Mixes the samples (mono, at `sampleRate`) into what is playing, starting or resuming the
    /// output as needed. Failures are silent.
    virtual void play(const QList<float>& samples, int sampleRate) = 0;
};

/// Plays the room alerts of one window, as the personal settings allow: nothing when sound alerts
/// are off, when the alert's group is off, while talking if so chosen, at no volume, or without an
/// audio output. One output per window, made on first use for the chosen device and made again
/// when the choice changes.
class AlertPlayer {
public:
    static constexpr int kSampleRate = 48000;
    /// Makes the output for a device id ("default" for the system's); null when there is none.
    using MakeOutput = std::function<std::unique_ptr<AlertOutput>(const QString& deviceId)>;

    AlertPlayer(std::function<PersonalSettings()> settings, MakeOutput makeOutput);

    void play(Alert alert, bool micOn);

private:
    std::function<PersonalSettings()> m_settings;
    MakeOutput m_makeOutput;
    std::unique_ptr<AlertOutput> m_output;
    QString m_deviceId;
    bool m_tried = false;
};

/// The output of a window on Qt Multimedia: float samples through a QAudioSink on the device with
/// that id (the system's default for "default" or an id no longer present); null when the
/// platform has no audio output at all.
std::unique_ptr<AlertOutput> makeAudioAlertOutput(const QString& deviceId);

} // namespace tarnwick
