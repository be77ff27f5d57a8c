// SPDX-License-Identifier: MIT
#pragma once

#include "media/video/VideoPorts.h"

#include <QCameraDevice>
#include <QElapsedTimer>
#include <memory>
#include <optional>
#include <span>

class QCamera;
class QMediaCaptureSession;
class QVideoSink;

namespace tarnwick {
class Translator;
}

namespace tarnwick::media {

/// One way a device can capture, as the choice below weighs it.
struct CameraFormatOffer {
    QSize resolution;
    float minFrameRate = 0;
    float maxFrameRate = 0;
};

/// The offer closest to `wanted`: the right rate and at least the wanted size count most (a larger
/// picture is sent as it is; a smaller one, or a slower rate, loses detail or smoothness), then the
/// least surplus of pixels. None for an empty list.
std::optional<std::size_t> closestCameraFormat(std::span<const CameraFormatOffer> offers,
                                               CaptureFormat wanted);

/// The camera code for a device's failure text: the system refusing access is CAMERA_DENIED,
/// anything else (mostly another program holding the device) CAMERA_IN_USE.
QString cameraFailureCode(const QString& deviceText);

/// The record for a camera that could not be used, with the code's text in the current language;
/// `cause` goes to logs only.
AppError cameraFailure(const QString& code, const Translator& translator, QString cause);

/// The system's camera with this id; empty or "default" names the system default. None when
/// there is no such camera (or none at all).
std::optional<QCameraDevice> findCamera(const QString& deviceId);

/// Passes pictures at no more than the wanted rate: a device that only offers a faster one would
/// otherwise make the engine encode and send pictures nobody asked for.
class FramePacer {
public:
    explicit FramePacer(int frameRate);
    /// Whether the picture arriving at `atMs` goes on.
    bool admit(qint64 atMs);

private:
    double m_periodMs;
    std::optional<double> m_due;
};

/// A camera through Qt Multimedia: the chosen device in its format closest to the wanted one,
/// pictures arriving through a video sink and handed on, paced, as `frame`. Failing to find or to
/// open the device fails `start` at once; a device that fails later (unplugged) stops the capture.
class QtCameraInput final : public VideoInput {
    Q_OBJECT

public:
    explicit QtCameraInput(const Translator& translator, QObject* parent = nullptr);
    ~QtCameraInput() override;

    Result<void> start(const QString& deviceId, CaptureFormat format) override;
    void stop() override;
    bool running() const override { return m_running; }

private:
    void deliver(int generation, const QVideoFrame& frame);

    const Translator& m_translator;
    bool m_running = false;
    int m_generation = 0; ///< counts devices opened, so pictures of a closed one are dropped
    std::unique_ptr<QCamera> m_camera;
    std::unique_ptr<QVideoSink> m_sink;
    std::unique_ptr<QMediaCaptureSession> m_session;
    std::optional<FramePacer> m_pacer;
    QElapsedTimer m_clock;
};

} // namespace tarnwick::media
