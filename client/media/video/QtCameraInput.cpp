// SPDX-License-Identifier: MIT
#include "media/video/QtCameraInput.h"

#include "foundation/errors/ErrorMessages.h"
#include "foundation/logging/Logger.h"
#include "media/engine/MediaClient.h"

#include <QCamera>
#include <QCameraFormat>
#include <QJsonObject>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoSink>
#include <cmath>

namespace tarnwick::media {
namespace {

const Logger& logger() {
    static const Logger log = Logger::app().child(u"camera");
    return log;
}

// Any code other than the denied and not-found ones, the in-use code included, is reported as a
// Conflict.
ErrorKind cameraFailureKind(const QString& code) {
    if (code == QLatin1StringView(cameraDenied))
        return ErrorKind::Forbidden;
    if (code == QLatin1StringView(cameraNotFound))
        return ErrorKind::NotFound;
    return ErrorKind::Conflict;
}

// Lower is better: a missing rate or missing pixels weigh more than surplus pixels.
double formatCost(const CameraFormatOffer& offer, CaptureFormat wanted) {
    const double wantedArea = double(wanted.resolution.width()) * wanted.resolution.height();
    const double area = double(offer.resolution.width()) * offer.resolution.height();
    const bool covers = offer.resolution.width() >= wanted.resolution.width() &&
                        offer.resolution.height() >= wanted.resolution.height();
    // An offer at least as large as wanted on both sides costs its surplus area as a fraction; a
    // smaller one starts at 4 plus the missing fraction. Wanting 1280x720, 1920x1080 costs
    // (2073600 - 921600) / 921600 = 1.25, and 640x480 costs 4 + 0.67 = 4.67.
    double cost = covers ? (area - wantedArea) / wantedArea : 4.0 + (wantedArea - area) / wantedArea;
    const double rate = wanted.frameRate;
    // A maximum below the wanted rate adds 8 times the missing share, and a minimum above it adds
    // only 2 times the surplus. Wanting 30 fps, a 15 fps maximum adds 4, as much as a covering
    // size with five times the wanted area.
    if (offer.maxFrameRate < rate)
        cost += 8.0 * (rate - offer.maxFrameRate) / rate;
    else if (offer.minFrameRate > rate)
        cost += 2.0 * (offer.minFrameRate - rate) / rate;
    return cost;
}

} // namespace

std::optional<std::size_t> closestCameraFormat(std::span<const CameraFormatOffer> offers,
                                               CaptureFormat wanted) {
    std::optional<std::size_t> best;
    double bestCost = 0;
    for (std::size_t i = 0; i < offers.size(); ++i) {
        // Offers without a resolution are never chosen; if every offer lacks one, the result is
        // none, as for an empty list.
        if (offers[i].resolution.isEmpty())
            continue;
        const double cost = formatCost(offers[i], wanted);
        // The strict comparison keeps the earliest of equally costly offers.
        if (!best || cost < bestCost) {
            best = i;
            bestCost = cost;
        }
    }
    return best;
}

QString cameraFailureCode(const QString& deviceText) {
    static const QStringList denied{QStringLiteral("permission"), QStringLiteral("denied"),
                                    QStringLiteral("not permitted"), QStringLiteral("not authorized")};
    // The first listed word found anywhere in the text, ignoring case, makes it CAMERA_DENIED; for
    // example, "Permission denied" matches on "permission".
    for (const QString& word : denied)
        if (deviceText.contains(word, Qt::CaseInsensitive))
            return QString::fromLatin1(cameraDenied);
    return QString::fromLatin1(cameraInUse);
}

AppError cameraFailure(const QString& code, const Translator& translator, QString cause) {
    const ErrorKind kind = cameraFailureKind(code);
    // The code's own translated text is used when it has one, otherwise the generic text for its
    // kind.
    AppError error =
        AppError::make(kind, codeMessage(code, translator).value_or(kindMessage(kind, translator)), code);
    error.cause = std::move(cause);
    return error;
}

std::optional<QCameraDevice> findCamera(const QString& deviceId) {
    // The system default comes back as a null device when the machine has no camera, which is
    // reported as none.
    if (deviceId.isEmpty() || deviceId == u"default") {
        const QCameraDevice device = QMediaDevices::defaultVideoInput();
        return device.isNull() ? std::nullopt : std::optional(device);
    }
    // Any other id is compared byte for byte, as UTF-8, with each device's id.
    const QByteArray id = deviceId.toUtf8();
    for (const QCameraDevice& device : QMediaDevices::videoInputs())
        if (device.id() == id)
            return device;
    return std::nullopt;
}

// A rate of zero or less is clamped to 1, giving a 1000 ms period; 30 fps gives about 33.3 ms.
FramePacer::FramePacer(int frameRate)
    : m_periodMs(1000.0 / std::max(1, frameRate)) {
}

bool FramePacer::admit(qint64 atMs) {
    // A quarter period of slack takes timing jitter; falling more than a period behind starts over,
    // so a pause never turns into a burst.
    const double at = double(atMs);
    // At 30 fps with the next picture due at 33.3 ms, one arriving at 20 ms (20 + 8.3 < 33.3) is
    // dropped, while one at 30 ms passes and moves the due time to 66.7 ms.
    if (m_due && at + m_periodMs / 4 < *m_due)
        return false;
    // The first picture, or one arriving more than a period after the due time, sets the next due
    // time from its own arrival. For example, due at 66.7 and arriving at 200 gives 233.3, instead
    // of letting several catch-up pictures through.
    m_due = (!m_due || at - *m_due > m_periodMs) ? at + m_periodMs : *m_due + m_periodMs;
    return true;
}

QtCameraInput::QtCameraInput(const Translator& translator, QObject* parent)
    : VideoInput(parent)
    , m_translator(translator) {
}

QtCameraInput::~QtCameraInput() {
    stop();
}

Result<void> QtCameraInput::start(const QString& deviceId, CaptureFormat format) {
    // Stopping first closes any earlier device and advances the generation, so calling start twice
    // never leaves two cameras feeding this object.
    stop();
    const std::optional<QCameraDevice> device = findCamera(deviceId);
    if (!device) {
        return std::unexpected(cameraFailure(QString::fromLatin1(cameraNotFound), m_translator,
                                             QStringLiteral("no camera '%1'").arg(deviceId)));
    }
    const QList<QCameraFormat> formats = device->videoFormats();
    std::vector<CameraFormatOffer> offers;
    offers.reserve(static_cast<std::size_t>(formats.size()));
    for (const QCameraFormat& offer : formats)
        offers.push_back({offer.resolution(), offer.minFrameRate(), offer.maxFrameRate()});

    // The handlers below capture this generation; once stop or a later start advances
    // m_generation, their queued pictures and errors are ignored.
    const int generation = ++m_generation;
    m_camera = std::make_unique<QCamera>(*device);
    // When no offer is usable, the camera keeps whatever format it opens with.
    if (const auto chosen = closestCameraFormat(offers, format))
        m_camera->setCameraFormat(formats.at(static_cast<qsizetype>(*chosen)));
    m_sink = std::make_unique<QVideoSink>();
    m_session = std::make_unique<QMediaCaptureSession>();
    m_session->setCamera(m_camera.get());
    m_session->setVideoSink(m_sink.get());
    // The sink may be fed on a thread of the backend; the connection brings pictures here.
    connect(m_sink.get(), &QVideoSink::videoFrameChanged, this,
            [this, generation](const QVideoFrame& frame) { deliver(generation, frame); });
    // Handled after the signal returns: stopping deletes the camera that sends it.
    connect(
        m_camera.get(), &QCamera::errorOccurred, this,
        [this, generation](QCamera::Error, const QString& text) {
            // A queued error from a device that has since been stopped or replaced must not stop
            // the current one.
            if (generation != m_generation || !m_running)
                return;
            logger().warn(QStringLiteral("camera stopped"), QJsonObject{{QStringLiteral("error"), text}});
            stop();
        },
        Qt::QueuedConnection);
    m_camera->start();
    // Only a failure already reported right after start is returned to the caller; later ones
    // reach the queued handler above.
    if (m_camera->error() != QCamera::NoError) {
        const QString text = m_camera->errorString();
        // The half-opened camera, sink and session are released before the failure is returned.
        stop();
        return std::unexpected(cameraFailure(
            cameraFailureCode(text), m_translator,
            QStringLiteral("camera '%1' failed to open: %2").arg(QString::fromUtf8(device->id()), text)));
    }
    const QCameraFormat used = m_camera->cameraFormat();
    logger().info(QStringLiteral("camera started"),
                  QJsonObject{{QStringLiteral("width"), used.resolution().width()},
                              {QStringLiteral("height"), used.resolution().height()},
                              {QStringLiteral("maxFrameRate"), used.maxFrameRate()}});
    m_pacer.emplace(format.frameRate);
    m_clock.start();
    // Set last: pictures that reach deliver before this point are dropped, since m_running is
    // still false.
    m_running = true;
    return {};
}

void QtCameraInput::stop() {
    // Advancing the generation here turns every picture or error already queued for the old device
    // into a no-op.
    ++m_generation;
    m_running = false;
    m_pacer.reset();
    if (m_camera)
        m_camera->stop();
    // The session refers to the other two, so it goes first.
    m_session.reset();
    m_camera.reset();
    m_sink.reset();
}

void QtCameraInput::deliver(int generation, const QVideoFrame& frame) {
    // Invalid pictures are dropped along with those of an old generation and those arriving after
    // stop.
    if (generation != m_generation || !m_running || !frame.isValid())
        return;
    // Arrival is measured in milliseconds since the capture started, from the clock started at the
    // end of start.
    if (m_pacer && !m_pacer->admit(m_clock.elapsed()))
        return;
    emit this->frame(frame);
}

} // namespace tarnwick::media
