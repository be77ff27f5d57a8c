// SPDX-License-Identifier: MIT
#pragma once

#include "devservice/domain/ServiceCore.h"

#include <QJsonObject>

namespace tarnwick::devservice {

/// What a media access token grants one participant in one media room.
struct MediaGrant {
    QString roomName;
    QString identity;
    QString name;
    bool canSpeak = false;
    bool canUseCamera = false;
    QDateTime notBefore;
    QDateTime expiresAt;
};

/// A LiveKit access token: a JWT signed with HMAC-SHA256 by the server's API secret, carrying
/// the video grant with the sources the participant may publish.
QString mediaAccessToken(const MediaServer& server, const MediaGrant& grant);

} // namespace tarnwick::devservice
