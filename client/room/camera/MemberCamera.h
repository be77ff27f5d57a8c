// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tarnwick {

namespace MemberCameras {
Q_NAMESPACE
QML_NAMED_ELEMENT(MemberCamera)

/// A member's camera as the members list and its menu see it: off without a camera on, else by
/// whether the user watches it, waits for an answer, or may ask.
enum class MemberCamera { Off, Available, Pending, Watching };
Q_ENUM_NS(MemberCamera)
} // namespace MemberCameras
using MemberCameras::MemberCamera;

/// The translation key of a row's camera sign: the user's own plain sign, else the watch button's
/// title.
inline QString cameraButtonKey(MemberCamera camera, bool isMe) {
    if (isMe)
        return QStringLiteral("members.camera");
    return camera == MemberCamera::Watching ? QStringLiteral("social.stopWatching")
                                            : QStringLiteral("social.watchCamera");
}

/// The translation key of the camera item of a member's menu.
inline QString cameraItemKey(MemberCamera camera) {
    switch (camera) {
    case MemberCamera::Watching:
        return QStringLiteral("social.stopWatching");
    case MemberCamera::Pending:
        return QStringLiteral("social.waitingCamera");
    default:
        return QStringLiteral("social.watchCamera");
    }
}

} // namespace tarnwick
