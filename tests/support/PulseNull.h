// SPDX-License-Identifier: MIT
#pragma once

#include "Goertzel.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

namespace tarnwick::test {

/// The null sound devices of scripts/pulse-null: a private PulseAudio server that this process is
/// pointed at. Call `ensure` before anything touches Qt Multimedia, which connects once.
///
/// Devices (all 48 kHz): speakers `tarnwick_speaker_a`/`_b` (stereo null sinks; what they played
/// is read from `<name>.monitor`), microphones `tarnwick_mic_a`/`_b` (mono) that hear what is played
/// into `tarnwick_mic_a_feed`/`_b_feed`. Defaults: speaker A and microphone A.
///
/// Tests that use it share the devices, so ctest runs them one at a time (RESOURCE_LOCK
/// tarnwick_pulse, set by tarnwick_pulse_test).
namespace pulse {

inline const QString speakerA = QStringLiteral("tarnwick_speaker_a");
inline const QString speakerB = QStringLiteral("tarnwick_speaker_b");
inline const QString micA = QStringLiteral("tarnwick_mic_a");
inline const QString micB = QStringLiteral("tarnwick_mic_b");
inline const QString micAFeed = QStringLiteral("tarnwick_mic_a_feed");
inline const QString micBFeed = QStringLiteral("tarnwick_mic_b_feed");

inline QString monitorOf(const QString& sink) {
    return sink + QStringLiteral(".monitor");
}

/// Starts the server unless it runs and points PULSE_SERVER at it; the error text on failure.
inline QString ensure() {
    QProcess script;
    script.start(QStringLiteral(TARNWICK_PULSE_NULL), {QStringLiteral("start")});
    if (!script.waitForFinished(30000) || script.exitCode() != 0)
        return QStringLiteral("scripts/pulse-null failed: ") +
               QString::fromLocal8Bit(script.readAllStandardError());
    const QByteArray line = script.readAllStandardOutput().trimmed();
    const QByteArray prefix = "PULSE_SERVER=";
    if (!line.startsWith(prefix))
        return QStringLiteral("scripts/pulse-null printed no server: ") + QString::fromLocal8Bit(line);
    qputenv("PULSE_SERVER", line.mid(prefix.size()));
    return {};
}

inline QStringList rawArguments() {
    return {QStringLiteral("--raw"), QStringLiteral("--format=s16le"), QStringLiteral("--rate=48000"),
            QStringLiteral("--channels=1")};
}

/// Sound being played through pacat; it ends when played through, or when this goes away.
class Playing {
public:
    Playing() = default;
    ~Playing() {
        process.kill();
        process.waitForFinished(5000);
    }
    Playing(const Playing&) = delete;
    Playing& operator=(const Playing&) = delete;

    QProcess process;
};

/// Plays `samples` (48 kHz mono) into a sink in real time.
inline std::unique_ptr<Playing> play(const QString& sink, std::span<const std::int16_t> samples) {
    auto playing = std::make_unique<Playing>();
    QProcess* process = &playing->process;
    process->start(QStringLiteral("pacat"),
                   QStringList{QStringLiteral("--playback"), QStringLiteral("--device=") + sink,
                               QStringLiteral("--latency-msec=20")} +
                       rawArguments());
    process->write(reinterpret_cast<const char*>(samples.data()),
                   static_cast<qint64>(samples.size() * sizeof(std::int16_t)));
    process->closeWriteChannel();
    return playing;
}

/// Plays a sine into a sink for `seconds`.
inline std::unique_ptr<Playing> playTone(const QString& sink, double hz, double amplitude, double seconds) {
    return play(sink, sine(hz, amplitude, static_cast<std::size_t>(seconds * 48000)));
}

/// Records a source (48 kHz mono, channels averaged) through parec while it lives.
class Recorder {
public:
    explicit Recorder(const QString& source) {
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { collect(); });
        m_process.start(QStringLiteral("parec"),
                        QStringList{QStringLiteral("--record"), QStringLiteral("--device=") + source,
                                    QStringLiteral("--latency-msec=20")} +
                            rawArguments());
    }
    ~Recorder() {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    bool started() { return m_process.waitForStarted(5000); }
    const std::vector<std::int16_t>& samples() const { return m_samples; }
    /// The newest `count` samples (fewer while fewer came).
    std::span<const std::int16_t> latest(std::size_t count) const {
        const std::span<const std::int16_t> all(m_samples);
        return all.last(std::min(count, all.size()));
    }

private:
    void collect() {
        m_bytes.append(m_process.readAllStandardOutput());
        const qsizetype whole = m_bytes.size() / 2;
        const std::size_t start = m_samples.size();
        m_samples.resize(start + static_cast<std::size_t>(whole));
        std::memcpy(m_samples.data() + start, m_bytes.constData(), static_cast<std::size_t>(whole) * 2);
        m_bytes.remove(0, whole * 2);
    }

    QProcess m_process;
    QByteArray m_bytes;
    std::vector<std::int16_t> m_samples;
};

} // namespace pulse
} // namespace tarnwick::test
