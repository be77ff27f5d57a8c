// SPDX-License-Identifier: MIT
#pragma once

#include "devservice/domain/ServiceCore.h"

#include <QJsonObject>
#include <QUrl>

namespace tarnwick::devservice {

/// What one participant may do in the media room: listen always, publish the microphone and the
/// camera only while the service allows it.
struct MediaPermission {
    bool microphone = false;
    bool camera = false;

    bool canPublish() const { return microphone || camera; }
    friend bool operator==(const MediaPermission&, const MediaPermission&) = default;
};

/// The permission that follows from a participant's places: a mic place gives the microphone, a
/// camera place the camera, and a mute takes both away while it lasts (the places stay, so that
/// its end gives them back).
MediaPermission mediaPermission(const Participant& participant, const QDateTime& now);

/// What a media access token grants one participant in one media room.
struct MediaGrant {
    QString roomName;
    QString identity;
    QString name;
    MediaPermission permission;
    QDateTime notBefore;
    QDateTime expiresAt;
};

/// A LiveKit access token: a JWT signed with HMAC-SHA256 by the server's API secret, carrying
/// the video grant with the sources the participant may publish.
QString mediaAccessToken(const MediaServer& server, const MediaGrant& grant);

/// A short-lived token for the server API that lets its holder administer one media room.
QString mediaAdminToken(const MediaServer& server, const QString& roomName, const QDateTime& now);

/// The server API's address: the media server's own, over http or https.
QUrl mediaApiUrl(const MediaServer& server, const QString& method);

/// The body of RoomService.UpdateParticipant: the whole permission, since the server replaces
/// every field of it. Sources go by name; an empty list with publishing allowed would mean every
/// source, so "none" is said by not allowing publishing.
QJsonObject updateParticipantRequest(const QString& roomName, const QString& identity,
                                     const MediaPermission& permission);

} // namespace tarnwick::devservice
