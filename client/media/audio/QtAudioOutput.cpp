// SPDX-License-Identifier: MIT
#include "media/audio/QtAudioOutput.h"

#include "foundation/logging/Logger.h"
#include "media/audio/AudioConvert.h"
#include "media/audio/AudioDevices.h"

#include <QIODevice>
#include <QJsonObject>
#include <QPointer>
#include <QThread>
#include <array>
#include <cstring>
#include <tuple>
#include <vector>

namespace tarnwick::media {
namespace {

const Logger& logger() {
    static const Logger log = Logger::app().child(u"audio");
    return log;
}

// Short enough that volume changes and new speakers are heard at once, long enough for a late
// timer.
constexpr int kBufferMilliseconds = 60;

} // namespace

/// What the device reads: mixed on demand, a 10 ms frame at a time.
class MixStream final : public QIODevice {
public:
    MixStream(QtAudioOutput& owner, const QAudioFormat& deviceFormat)
        : m_owner(owner)
        , m_converter(deviceFormat) {
        open(QIODevice::ReadOnly);
    }

    bool isSequential() const override { return true; }
    // There is always more: silence when nobody talks.
    qint64 bytesAvailable() const override { return m_ready.size() + (1 << 16) + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        while (m_ready.size() < maxSize) {
            m_owner.m_mixer.mix(m_frame);
            m_converter.convert(m_frame, m_ready);
            m_owner.announcePlayed(m_frame);
        }
        std::memcpy(data, m_ready.constData(), static_cast<std::size_t>(maxSize));
        m_ready.remove(0, maxSize);
        return maxSize;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QtAudioOutput& m_owner;
    PlaybackConverter m_converter;
    std::array<std::int16_t, AudioFormat::frameSamples> m_frame{};
    QByteArray m_ready;
};

QtAudioOutput::QtAudioOutput(const Translator& translator, QObject* parent)
    : AudioOutput(parent)
    , m_translator(translator) {}

QtAudioOutput::~QtAudioOutput() {
    stop();
}

QAudioFormat QtAudioOutput::deviceFormat() const {
    return m_sink ? m_sink->format() : QAudioFormat();
}

Result<void> QtAudioOutput::start(const QString& deviceId) {
    stop();
    const std::optional<QAudioDevice> device = findAudioOutput(deviceId);
    if (!device)
        return std::unexpected(speakerFailure(m_translator, QStringLiteral("no audio output '%1'").arg(deviceId)));
    QAudioFormat format = engineAudioFormat();
    if (!device->isFormatSupported(format))
        format = device->preferredFormat();
    if (!format.isValid()) {
        return std::unexpected(
            speakerFailure(m_translator, QStringLiteral("audio output '%1' offers no format").arg(deviceId)));
    }

    auto stream = std::make_unique<MixStream>(*this, format);
    auto sink = std::make_unique<QAudioSink>(*device, format);
    sink->setBufferSize(format.bytesForDuration(kBufferMilliseconds * 1000));
    sink->start(stream.get());
    if (sink->error() != QAudio::NoError) {
        const QAudio::Error error = sink->error();
        return std::unexpected(speakerFailure(
            m_translator,
            QStringLiteral("audio output '%1' failed to open (error %2)").arg(deviceId).arg(int(error))));
    }
    if (format != engineAudioFormat()) {
        logger().info(QStringLiteral("speakers convert to the device's format"),
                      QJsonObject{{QStringLiteral("rate"), format.sampleRate()},
                                  {QStringLiteral("channels"), format.channelCount()},
                                  {QStringLiteral("sampleFormat"), int(format.sampleFormat())}});
    }
    m_stream = std::move(stream);
    m_sink = std::move(sink);
    return {};
}

void QtAudioOutput::stop() {
    if (!m_sink)
        return;
    // Stopping may happen inside the device's own read (a receiver of `played`), so both go later.
    m_sink->stop();
    m_stream->setParent(m_sink.get());
    std::ignore = m_stream.release();
    m_sink.release()->deleteLater();
}

void QtAudioOutput::announcePlayed(std::span<const std::int16_t> samples) {
    if (QThread::currentThread() == thread()) {
        emit played(samples);
        return;
    }
    // Some backends pull on their own thread; the reference still arrives on ours, in order.
    QMetaObject::invokeMethod(
        this,
        [this, copy = std::vector<std::int16_t>(samples.begin(), samples.end())] {
            emit played(copy);
        },
        Qt::QueuedConnection);
}

} // namespace tarnwick::media
