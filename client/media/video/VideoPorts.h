// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/errors/AppError.h"

#include <QObject>
#include <QSize>
#include <QString>
#include <QVideoFrame>

namespace tarnwick::media {

/// What a camera is asked to capture: LiveKit's "h360" preset.
struct CaptureFormat {
    QSize resolution{640, 360};
    int frameRate = 20;
};

/// Where the camera's pictures come from: the real one captures a device through Qt Multimedia;
/// tests generate pictures.
class VideoInput : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    /// Opens the device (empty or "default": the system default) asking for `format`; a device
    /// that cannot meet it delivers what it can. Device failures carry the CAMERA_DENIED,
    /// CAMERA_NOT_FOUND or CAMERA_IN_USE code.
    virtual Result<void> start(const QString& deviceId, CaptureFormat format) = 0;
    virtual void stop() = 0;
    virtual bool running() const = 0;

signals:
    /// One captured picture, on the object's thread.
    void frame(const QVideoFrame& frame);
};

} // namespace tarnwick::media
