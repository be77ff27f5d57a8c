// SPDX-License-Identifier: MIT
#include "room/timeline/AlertPlayer.h"

#include "room/timeline/AlertTones.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <algorithm>
#include <cstring>

namespace tarnwick {
namespace {

// What is left to play, pulled by the sink; new alerts are mixed into it.
class Mixer final : public QIODevice {
public:
    // Opened read-only at construction so the sink can pull from it; writes are refused with -1.
    Mixer() { open(QIODevice::ReadOnly); }

    // First drops the samples already read, then grows the buffer with silence if the new alert is
    // longer than what remains, then adds sample by sample, clamping to ±1. For example, with 100
    // samples left and 300 new, the buffer becomes 300 long, the first 100 are sums and the rest
    // are the new samples.
    void mix(const QList<float>& samples) {
        const qsizetype left = m_pending.size() - m_read;
        m_pending = m_pending.mid(m_read);
        m_read = 0;
        if (samples.size() > left)
            m_pending.resize(samples.size(), 0.0f);
        for (qsizetype i = 0; i < samples.size(); ++i)
            m_pending[i] = std::clamp(m_pending[i] + samples[i], -1.0f, 1.0f);
    }
    // Four bytes are counted for each unread float, plus whatever QIODevice itself still buffers.
    qint64 bytesAvailable() const override {
        return (m_pending.size() - m_read) * qint64(sizeof(float)) + QIODevice::bytesAvailable();
    }

protected:
    // Copies whole floats only, rounding the requested size down. A drained buffer returns 0,
    // which lets the sink go idle until play starts it again.
    qint64 readData(char* data, qint64 size) override {
        const qsizetype frames = std::min<qsizetype>(size / qint64(sizeof(float)), m_pending.size() - m_read);
        std::memcpy(data, m_pending.constData() + m_read, std::size_t(frames) * sizeof(float));
        m_read += frames;
        return frames * qint64(sizeof(float));
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QList<float> m_pending;
    qsizetype m_read = 0;
};

class AudioOutput final : public AlertOutput {
public:
    AudioOutput(const QAudioDevice& device, const QAudioFormat& format)
        : m_sink(device, format) {}
    // Stopped first: Qt 6.4's PulseAudio sink runs its queued feed while it is destroyed, and a
    // feed that finds it closed but not stopped asks the server about a stream that is gone
    // (libpulse aborts the process).
    ~AudioOutput() override { m_sink.stop(); }
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // The sample rate is ignored because the sink's format was fixed when it was made. Samples are
    // mixed in before the state is checked, so a restart or resume reads them at once, and an
    // active sink just keeps pulling.
    void play(const QList<float>& samples, int) override {
        m_mixer.mix(samples);
        switch (m_sink.state()) {
        case QAudio::SuspendedState:
            m_sink.resume();
            break;
        case QAudio::ActiveState:
            break;
        case QAudio::IdleState:
        case QAudio::StoppedState:
            m_sink.start(&m_mixer);
            break;
        }
    }

private:
    // The mixer is declared before the sink, so it is built first and destroyed after the sink
    // that reads from it.
    Mixer m_mixer;
    QAudioSink m_sink;
};

} // namespace

AlertPlayer::AlertPlayer(std::function<PersonalSettings()> settings, MakeOutput makeOutput)
    : m_settings(std::move(settings))
    , m_makeOutput(std::move(makeOutput)) {
}

// Settings are read again on every alert, so changes apply at once. An alert that is not allowed
// or has no gain returns before any output is made.
void AlertPlayer::play(Alert alert, bool micOn) {
    const PersonalSettings settings = m_settings();
    if (!alertAllowed(settings, alert, micOn))
        return;
    const double gain = alertGain(settings);
    if (gain <= 0)
        return;
    // m_tried records that an output was made for this device even when makeOutput returned null,
    // so a missing device is not retried on every alert; the output is remade only when the chosen
    // device id changes.
    if (!m_tried || settings.speakerDeviceId != m_deviceId) {
        m_tried = true;
        m_deviceId = settings.speakerDeviceId;
        m_output = m_makeOutput(m_deviceId);
    }
    if (m_output)
        m_output->play(renderAlert(alert, kSampleRate, gain), kSampleRate);
}

// Returns null when there are no outputs at all. Otherwise it starts from the default device and
// takes the candidate whose id equals deviceId, the last one if several match. It also returns
// null when the device cannot play mono float samples at kSampleRate.
std::unique_ptr<AlertOutput> makeAudioAlertOutput(const QString& deviceId) {
    const QList<QAudioDevice> outputs = QMediaDevices::audioOutputs();
    if (outputs.isEmpty())
        return nullptr;
    QAudioDevice device = QMediaDevices::defaultAudioOutput();
    for (const QAudioDevice& candidate : outputs) {
        if (QString::fromUtf8(candidate.id()) == deviceId)
            device = candidate;
    }
    QAudioFormat format;
    format.setSampleRate(AlertPlayer::kSampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Float);
    if (!device.isFormatSupported(format))
        return nullptr;
    return std::make_unique<AudioOutput>(device, format);
}

} // namespace tarnwick
