// SPDX-License-Identifier: MIT
#include "room/session/RoomApi.h"

#include "foundation/http/HttpClient.h"
#include "room/session/RoomCalls.h"

#include <QJsonObject>

namespace tarnwick {

// Awaits the request and keeps only its outcome. A failure passes on its error unchanged, and a
// successful answer's body is dropped.
AsyncResult<void> ignoringAnswer(AsyncResult<QJsonValue> pending) {
    const Result<QJsonValue> answer = co_await std::move(pending);
    if (!answer)
        co_return std::unexpected(answer.error());
    co_return Result<void>();
}

// Posts with an undefined JSON value as the body, authorised by the room token.
AsyncResult<void> RoomApi::leave(QString roomId, QString token) {
    return ignoringAnswer(m_http.post(roomPath(u"rooms.leave", roomId), QJsonValue(QJsonValue::Undefined),
                                      withRoomToken(token)));
}

// Sends the status as its wire name under the key "status". The store's own status is not touched
// here.
AsyncResult<void> RoomApi::setStatus(QString roomId, QString token, PresenceStatus status) {
    return ignoringAnswer(m_http.put(roomPath(u"rooms.myStatus", roomId),
                                     QJsonObject{{QStringLiteral("status"), wireName(status)}},
                                     withRoomToken(token)));
}

AsyncResult<void> RoomApi::setSpeakerMuted(QString roomId, QString token, bool muted) {
    return ignoringAnswer(m_http.put(roomPath(u"rooms.mySpeaker", roomId),
                                     QJsonObject{{QStringLiteral("muted"), muted}}, withRoomToken(token)));
}

// Unlike the calls that drop their answer, this one parses the answer through MyPermissions::read.
AsyncResult<MyPermissions> RoomApi::myPermissions(QString roomId, QString token) {
    return m_http.get(roomPath(u"rooms.myPermissions", roomId), &MyPermissions::read, withRoomToken(token));
}

// Built with apiPath directly because this path takes two parameters, roomId and messageId, while
// roomPath fills in only roomId.
AsyncResult<void> RoomApi::deleteLine(QString roomId, QString token, QString messageId) {
    return ignoringAnswer(
        m_http.del(apiPath(u"rooms.chatMessage",
                           {{QStringLiteral("roomId"), roomId}, {QStringLiteral("messageId"), messageId}}),
                   withRoomToken(token)));
}

AsyncResult<void> RoomApi::clearChat(QString roomId, QString token) {
    return ignoringAnswer(m_http.del(roomPath(u"rooms.chat", roomId), withRoomToken(token)));
}

// Reads the answer as a list, with each element parsed by Participant::read.
AsyncResult<QList<Participant>> RoomApi::participants(QString roomId, QString token) {
    return m_http.get(
        roomPath(u"rooms.participants", roomId),
        [](const JsonReader& r) { return r.asList(&Participant::read); }, withRoomToken(token));
}

} // namespace tarnwick
