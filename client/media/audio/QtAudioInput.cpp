// SPDX-License-Identifier: MIT
#include "media/audio/QtAudioInput.h"

#include "foundation/logging/Logger.h"
#include "media/audio/AudioDevices.h"
#include "media/engine/MediaClient.h"

#include <QJsonObject>

namespace tarnwick::media {
namespace {

const Logger& logger() {
    static const Logger log = Logger::app().child(u"audio");
    return log;
}

// Enough to ride out a late timer without adding much delay to what is sent.
constexpr int kBufferMilliseconds = 40;

} // namespace

QtAudioInput::QtAudioInput(const Translator& translator, QObject* parent)
    : AudioInput(parent)
    , m_translator(translator) {}

QtAudioInput::~QtAudioInput() {
    stop();
}

QAudioFormat QtAudioInput::deviceFormat() const {
    return m_source ? m_source->format() : QAudioFormat();
}

Result<void> QtAudioInput::start(const QString& deviceId) {
    stop();
    const std::optional<QAudioDevice> device = findAudioInput(deviceId);
    if (!device) {
        return std::unexpected(micFailure(QString::fromLatin1(micNotFound), m_translator,
                                          QStringLiteral("no audio input '%1'").arg(deviceId)));
    }
    QAudioFormat format = engineAudioFormat();
    if (!device->isFormatSupported(format))
        format = device->preferredFormat();
    if (!format.isValid()) {
        return std::unexpected(micFailure(QString::fromLatin1(micInUse), m_translator,
                                          QStringLiteral("audio input '%1' offers no format").arg(deviceId)));
    }

    auto source = std::make_unique<QAudioSource>(*device, format);
    source->setBufferSize(format.bytesForDuration(kBufferMilliseconds * 1000));
    QIODevice* stream = source->start();
    if (!stream || source->error() != QAudio::NoError) {
        const QAudio::Error error = source->error();
        return std::unexpected(micFailure(
            micFailureCode(error), m_translator,
            QStringLiteral("audio input '%1' failed to open (error %2)").arg(deviceId).arg(int(error))));
    }

    m_converter = std::make_unique<CaptureConverter>(format);
    m_pending.clear();
    m_level.clear();
    m_source = std::move(source);
    m_stream = stream;
    connect(m_stream, &QIODevice::readyRead, this, &QtAudioInput::readAvailable);
    connect(m_source.get(), &QAudioSource::stateChanged, this, [this](QAudio::State state) {
        // A device that goes away mid-capture (unplugged) stops here; the engine keeps sending
        // nothing rather than stale sound.
        if (state == QAudio::StoppedState && m_source && m_source->error() != QAudio::NoError) {
            logger().warn(QStringLiteral("microphone stopped"),
                          QJsonObject{{QStringLiteral("error"), int(m_source->error())}});
            stop();
        }
    });
    if (format != engineAudioFormat()) {
        logger().info(QStringLiteral("microphone converts from the device's format"),
                      QJsonObject{{QStringLiteral("rate"), format.sampleRate()},
                                  {QStringLiteral("channels"), format.channelCount()},
                                  {QStringLiteral("sampleFormat"), int(format.sampleFormat())}});
    }
    return {};
}

void QtAudioInput::stop() {
    if (!m_source)
        return;
    // Stopping may happen inside the source's own signal (a receiver of `frame`), so it goes later.
    std::unique_ptr<QAudioSource> source = std::move(m_source);
    m_stream = nullptr;
    ++m_generation;
    source->disconnect(this);
    source->stop();
    source.release()->deleteLater();
    m_pending.clear();
    m_level.clear();
}

void QtAudioInput::readAvailable() {
    if (!m_stream)
        return;
    const QByteArray bytes = m_stream->readAll();
    if (bytes.isEmpty())
        return;
    m_converter->convert(bytes, m_pending);
    constexpr auto frame = static_cast<std::size_t>(AudioFormat::frameSamples);
    const int generation = m_generation;
    std::size_t done = 0;
    while (m_pending.size() - done >= frame) {
        const std::span<std::int16_t> samples(m_pending.data() + done, frame);
        m_gain.process(samples);
        m_level.push(samples);
        done += frame;
        emit this->frame(samples);
        // A receiver may have stopped or restarted the microphone, which empties the buffer.
        if (m_generation != generation)
            return;
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(done));
}

} // namespace tarnwick::media
