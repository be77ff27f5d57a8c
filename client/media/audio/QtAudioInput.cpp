// SPDX-License-Identifier: MIT
#include "media/audio/QtAudioInput.h"

#include "foundation/logging/Logger.h"
#include "media/audio/AudioDevices.h"
#include "media/engine/MediaClient.h"

#include <QAudioSource>
#include <QJsonObject>
#include <array>

namespace tarnwick::media {
namespace {

// One logger, made on first use and shared by every message in this file.
const Logger& logger() {
    static const Logger log = Logger::app().child(u"audio");
    return log;
}

// Enough to ride out a late timer without adding much delay to what is sent.
constexpr int kBufferMilliseconds = 20;

using Frame = std::array<std::int16_t, AudioFormat::frameSamples>;

} // namespace

/// One open device and what is on its way through, on the audio thread.
struct QtAudioInput::Capture {
    // Built inside the audio thread's `run`, so the source and its timers belong to that thread.
    Capture(const QAudioDevice& device, const QAudioFormat& format, int generation)
        : source(device, format)
        , converter(format)
        , generation(generation) {}

    QAudioSource source;
    QIODevice* stream = nullptr;
    CaptureConverter converter;
    // Converted samples too few for a whole 10 ms frame; they wait here for the next read.
    std::vector<std::int16_t> pending;
    LevelWindow level;
    // The open count when this device opened; frames and failures carry it so that those of a
    // replaced device are dropped.
    const int generation;
};

QtAudioInput::QtAudioInput(const Translator& translator, QObject* parent)
    : AudioInput(parent)
    , m_translator(translator)
    , m_thread(QStringLiteral("tarnwick-microphone")) {
}

QtAudioInput::~QtAudioInput() {
    stop();
}

Result<void> QtAudioInput::start(const QString& deviceId) {
    // A failed start therefore leaves the microphone stopped, even if another device was running.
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

    // Both `start` and `stop` raise the count, so anything queued from an earlier device never
    // matches it.
    const int generation = ++m_generation;
    QAudio::Error error = QAudio::NoError;
    // `run` blocks until the work is done, so capturing `error`, `device` and `format` by
    // reference is sound here.
    m_thread.run([&] {
        auto capture = std::make_unique<Capture>(*device, format, generation);
        capture->source.setBufferSize(format.bytesForDuration(kBufferMilliseconds * 1000));
        capture->stream = capture->source.start();
        // A null stream counts as an open error.
        error = capture->stream ? capture->source.error() : QAudio::OpenError;
        if (error != QAudio::NoError)
            return;
        Capture* open = capture.get();
        QObject::connect(open->stream, &QIODevice::readyRead, m_thread.context(), [this, open] {
            const QByteArray bytes = open->stream->readAll();
            open->converter.convert(bytes, open->pending);
            // The target is read from the atomic at each read, so `setGain` from another thread
            // takes hold within one chunk, smoothed by the gain stage.
            m_gain.setTarget(m_gainTarget.load());
            std::size_t done = 0;
            // Only whole frames go on: 1000 pending samples give two frames (960), and 40 stay for
            // next time.
            for (; open->pending.size() - done >= Frame{}.size(); done += Frame{}.size()) {
                const std::span<std::int16_t> samples(open->pending.data() + done, Frame{}.size());
                m_gain.process(samples);
                open->level.push(samples);
                m_level.store(open->level.level());
                deliver(open->generation, samples);
            }
            open->pending.erase(open->pending.begin(),
                                open->pending.begin() + static_cast<std::ptrdiff_t>(done));
        });
        QObject::connect(&open->source, &QAudioSource::stateChanged, m_thread.context(),
                         [this, open](QAudio::State state) {
                             // Only a stop with an error counts as a failure; the stop issued by
                             // `stop()` reports none.
                             if (state == QAudio::StoppedState && open->source.error() != QAudio::NoError)
                                 deviceFailed(open->generation, int(open->source.error()));
                         });
        // Kept only when the open succeeded; a failed capture is destroyed when the work returns.
        m_capture = std::move(capture);
    });
    if (error != QAudio::NoError) {
        return std::unexpected(micFailure(
            micFailureCode(error), m_translator,
            QStringLiteral("audio input '%1' failed to open (error %2)").arg(deviceId).arg(int(error))));
    }
    if (format != engineAudioFormat()) {
        logger().info(QStringLiteral("microphone converts from the device's format"), formatContext(format));
    }
    m_format = format;
    m_running = true;
    return {};
}

void QtAudioInput::stop() {
    if (!m_running)
        return;
    m_running = false;
    ++m_generation;
    // The source lives on the audio thread, so it is closed there; `m_running` being true means a
    // capture exists.
    m_thread.run([this] {
        m_capture->source.stop();
        m_capture.reset();
    });
    m_level.store(0.0);
}

void QtAudioInput::deliver(int generation, std::span<const std::int16_t> samples) {
    // Copied, because `samples` points into `pending`, which is erased once this read's frames are
    // done.
    Frame frame;
    std::copy(samples.begin(), samples.end(), frame.begin());
    QMetaObject::invokeMethod(
        this,
        [this, generation, frame] {
            // Checked on this object's thread, so frames queued before a stop or a device switch
            // are dropped.
            if (generation == m_generation)
                emit this->frame(frame);
        },
        Qt::QueuedConnection);
}

void QtAudioInput::deviceFailed(int generation, int error) {
    QMetaObject::invokeMethod(
        this,
        [this, generation, error] {
            // A failure of a device already replaced or stopped is ignored.
            if (generation != m_generation)
                return;
            // A device that goes away mid-capture (unplugged) ends the capture: the engine then
            // sends nothing rather than stale sound.
            logger().warn(QStringLiteral("microphone stopped"),
                          QJsonObject{{QStringLiteral("error"), error}});
            stop();
        },
        Qt::QueuedConnection);
}

} // namespace tarnwick::media
