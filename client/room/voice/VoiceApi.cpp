// SPDX-License-Identifier: MIT
#include "room/voice/VoiceApi.h"

#include "foundation/http/HttpClient.h"
#include "foundation/json/JsonReader.h"
#include "room/session/RoomCalls.h"

#include <QJsonObject>

namespace tarnwick {
namespace {

// VoiceApi builds each request from a named route with the room id, and also the participant id
// when one is needed. It sends the request as a POST or DELETE through HttpClient, with the room
// session token attached. Only token() reads the answer, through VoiceToken::read; every other
// call drops the answer through ignoringAnswer. noBody is an undefined JSON value and is passed as
// the body of every POST.
const QJsonValue noBody(QJsonValue::Undefined);

} // namespace

VoiceToken VoiceToken::read(const JsonReader& r) {
    VoiceToken t;
    const JsonReader url = r.at(u"url");
    // The address must be non-empty and start with a WebSocket scheme; a failed check is reported
    // against the `url` field.
    t.url = url.asText({.minLength = 1});
    url.check(t.url.startsWith(QLatin1String("ws://")) || t.url.startsWith(QLatin1String("wss://")),
              QStringLiteral("Expected a ws:// or wss:// address"));
    // The token must have at least one character, whereas roomName and identity may be empty.
    t.token = r.text(u"token", {.minLength = 1});
    t.roomName = r.text(u"roomName");
    t.identity = r.text(u"identity");
    t.canSpeak = r.boolean(u"canSpeak");
    t.canUseCamera = r.boolean(u"canUseCamera");
    t.expiresAt = r.timestamp(u"expiresAt");
    return t;
}

AsyncResult<VoiceToken> VoiceApi::token(QString roomId, QString sessionToken) {
    return m_http.post(roomPath(u"rooms.voiceToken", roomId), noBody, &VoiceToken::read,
                       withRoomToken(sessionToken));
}

AsyncResult<void> VoiceApi::refreshPermissions(QString roomId, QString sessionToken) {
    return ignoringAnswer(
        m_http.post(roomPath(u"rooms.voicePermissions", roomId), noBody, withRoomToken(sessionToken)));
}

AsyncResult<void> VoiceApi::setMicPlace(QString roomId, QString sessionToken, bool take) {
    const ApiPath path = roomPath(u"rooms.voiceMic", roomId);
    // A take is a POST and a give-back is a DELETE on the same path; setHand and setCameraPlace
    // follow the same pattern.
    if (take)
        return ignoringAnswer(m_http.post(path, noBody, withRoomToken(sessionToken)));
    return ignoringAnswer(m_http.del(path, withRoomToken(sessionToken)));
}

AsyncResult<void> VoiceApi::setHand(QString roomId, QString sessionToken, bool raised) {
    const ApiPath path = roomPath(u"rooms.voiceHand", roomId);
    if (raised)
        return ignoringAnswer(m_http.post(path, noBody, withRoomToken(sessionToken)));
    return ignoringAnswer(m_http.del(path, withRoomToken(sessionToken)));
}

AsyncResult<void> VoiceApi::setCameraPlace(QString roomId, QString sessionToken, bool take) {
    const ApiPath path = roomPath(u"rooms.voiceCamera", roomId);
    if (take)
        return ignoringAnswer(m_http.post(path, noBody, withRoomToken(sessionToken)));
    return ignoringAnswer(m_http.del(path, withRoomToken(sessionToken)));
}

AsyncResult<void> VoiceApi::turnOffCamera(QString roomId, QString sessionToken, QString participantId) {
    // This path names a participant as well as the room, so it is built with both parameters
    // instead of through roomPath.
    const ApiPath path =
        apiPath(u"rooms.voiceParticipantCamera",
                {{QStringLiteral("roomId"), roomId}, {QStringLiteral("participantId"), participantId}});
    return ignoringAnswer(m_http.del(path, withRoomToken(sessionToken)));
}

} // namespace tarnwick
