// SPDX-License-Identifier: MIT
#include "media/audio/QtAudioOutput.h"

#include "foundation/logging/Logger.h"
#include "media/audio/AudioConvert.h"
#include "media/audio/AudioDevices.h"

#include <QAudioSink>
#include <QIODevice>
#include <QJsonObject>
#include <array>
#include <cstring>
#include <vector>

namespace tarnwick::media {
namespace {

const Logger& logger() {
    static const Logger log = Logger::app().child(u"audio");
    return log;
}

// Short enough that volume changes and new speakers are heard at once, long enough for a late
// timer. Not shorter: Qt 6.4's PulseAudio sink writes 20 ms at a time, and below this the
// server's pre-buffer asks for more than it ever lets in, so playback never starts.
constexpr int kBufferMilliseconds = 60;

} // namespace

/// What the device reads: mixed on demand, a 10 ms frame at a time.
class MixStream final : public QIODevice {
public:
    MixStream(QtAudioOutput& owner, const QAudioFormat& deviceFormat, int generation)
        : m_owner(owner)
        , m_format(deviceFormat)
        , m_converter(deviceFormat)
        , m_generation(generation) {
        // Unbuffered: QIODevice's own read buffer would make every pull of the device 16 KiB
        // (170 ms of sound here), all of it delay.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return true; }
    // There is always more: silence when nobody talks.
    qint64 bytesAvailable() const override {
        return m_ready.size() + (1 << 16) + QIODevice::bytesAvailable();
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        // Some backends take big pulls (WASAPI asks for its whole buffer).
        const qint64 frames = maxSize / std::max(1, m_format.bytesPerFrame());
        m_owner.m_mixer.expectPulls(
            static_cast<int>(frames * AudioFormat::sampleRate / std::max(1, m_format.sampleRate())));
        while (m_ready.size() < maxSize) {
            m_owner.m_mixer.mix(m_frame);
            m_converter.convert(m_frame, m_ready);
            m_owner.announcePlayed(m_generation, m_frame);
        }
        std::memcpy(data, m_ready.constData(), static_cast<std::size_t>(maxSize));
        m_ready.remove(0, maxSize);
        return maxSize;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QtAudioOutput& m_owner;
    const QAudioFormat m_format;
    PlaybackConverter m_converter;
    const int m_generation;
    std::array<std::int16_t, AudioFormat::frameSamples> m_frame{};
    QByteArray m_ready;
};

QtAudioOutput::QtAudioOutput(const Translator& translator, QObject* parent)
    : AudioOutput(parent)
    , m_translator(translator)
    , m_thread(QStringLiteral("tarnwick-speakers")) {
}

QtAudioOutput::~QtAudioOutput() {
    stop();
}

Result<void> QtAudioOutput::start(const QString& deviceId) {
    stop();
    const std::optional<QAudioDevice> device = findAudioOutput(deviceId);
    if (!device)
        return std::unexpected(
            speakerFailure(m_translator, QStringLiteral("no audio output '%1'").arg(deviceId)));
    QAudioFormat format = engineAudioFormat();
    if (!device->isFormatSupported(format))
        format = device->preferredFormat();
    if (!format.isValid()) {
        return std::unexpected(
            speakerFailure(m_translator, QStringLiteral("audio output '%1' offers no format").arg(deviceId)));
    }

    const int generation = ++m_generation;
    QAudio::Error error = QAudio::NoError;
    m_thread.run([&] {
        auto stream = std::make_unique<MixStream>(*this, format, generation);
        auto sink = std::make_unique<QAudioSink>(*device, format);
        sink->setBufferSize(format.bytesForDuration(kBufferMilliseconds * 1000));
        sink->start(stream.get());
        error = sink->error();
        if (error != QAudio::NoError)
            return;
        m_stream = std::move(stream);
        m_sink = std::move(sink);
    });
    if (error != QAudio::NoError) {
        return std::unexpected(speakerFailure(
            m_translator,
            QStringLiteral("audio output '%1' failed to open (error %2)").arg(deviceId).arg(int(error))));
    }
    if (format != engineAudioFormat()) {
        logger().info(QStringLiteral("speakers convert to the device's format"), formatContext(format));
    }
    m_format = format;
    m_running = true;
    return {};
}

void QtAudioOutput::stop() {
    if (!m_running)
        return;
    m_running = false;
    ++m_generation;
    m_thread.run([this] {
        m_sink->stop();
        m_sink.reset();
        m_stream.reset();
    });
}

void QtAudioOutput::announcePlayed(int generation, std::span<const std::int16_t> samples) {
    // The reference arrives on our thread, in order, and only while that device is the current one.
    QMetaObject::invokeMethod(
        this,
        [this, generation, copy = std::vector<std::int16_t>(samples.begin(), samples.end())] {
            if (generation == m_generation)
                emit played(copy);
        },
        Qt::QueuedConnection);
}

} // namespace tarnwick::media
