// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/async/Task.h"
#include "room/records/Participant.h"
#include "room/records/Presence.h"

#include <QList>
#include <QString>

namespace tarnwick {

class HttpClient;

/// The room calls of the session, on the window's HTTP client. Each is authorised by the room
/// session token the caller passes, never by the account.
class RoomApi {
public:
    explicit RoomApi(HttpClient& http)
        : m_http(http) {}

    /// POST /rooms/{roomId}/leave; the answer is not read.
    [[nodiscard]] AsyncResult<void> leave(QString roomId, QString token);
    /// PUT /rooms/{roomId}/me/status with the status's wire word.
    [[nodiscard]] AsyncResult<void> setStatus(QString roomId, QString token, PresenceStatus status);
    /// PUT /rooms/{roomId}/me/speaker: the user's own room audio muted or not.
    [[nodiscard]] AsyncResult<void> setSpeakerMuted(QString roomId, QString token, bool muted);
    /// GET /rooms/{roomId}/me/permissions.
    [[nodiscard]] AsyncResult<MyPermissions> myPermissions(QString roomId, QString token);
    /// DELETE /rooms/{roomId}/chat/messages/{messageId}: one line of the chat, for everyone.
    [[nodiscard]] AsyncResult<void> deleteLine(QString roomId, QString token, QString messageId);
    /// DELETE /rooms/{roomId}/chat: the whole chat, for everyone.
    [[nodiscard]] AsyncResult<void> clearChat(QString roomId, QString token);
    /// GET /rooms/{roomId}/participants.
    [[nodiscard]] AsyncResult<QList<Participant>> participants(QString roomId, QString token);

private:
    HttpClient& m_http;
};

} // namespace tarnwick
