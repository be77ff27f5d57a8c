// SPDX-License-Identifier: MIT
#include "devservice/domain/MediaToken.h"

#include "devservice/domain/Participant.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>

namespace tarnwick::devservice {

namespace {

// The admin token only has to outlive one request.
constexpr qint64 kAdminTokenSeconds = 60;

// JWT segments use URL-safe base64 with no padding.
QByteArray base64Url(const QByteArray& bytes) {
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Builds "header.payload" from compact JSON and signs that exact text with HMAC-SHA256, keyed by
// the server's API secret. The base64url signature is then appended. Every byte is base64url or
// '.', so the Latin-1 conversion loses nothing.
QString signedToken(const MediaServer& server, const QJsonObject& claims) {
    const QByteArray header =
        base64Url(QJsonDocument(QJsonObject{{QStringLiteral("alg"), QStringLiteral("HS256")},
                                            {QStringLiteral("typ"), QStringLiteral("JWT")}})
                      .toJson(QJsonDocument::Compact));
    const QByteArray payload = base64Url(QJsonDocument(claims).toJson(QJsonDocument::Compact));
    const QByteArray signingInput = header + '.' + payload;
    const QByteArray signature =
        QMessageAuthenticationCode::hash(signingInput, server.apiSecret.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(signingInput + '.' + base64Url(signature));
}

} // namespace

// While a mute is in force the result is the default, with both flags false, whatever places the
// participant holds. Otherwise the speaker flag gives the microphone and cameraOn gives the
// camera.
MediaPermission mediaPermission(const Participant& participant, const QDateTime& now) {
    if (participant.isMutedAt(now))
        return {};
    return MediaPermission{participant.speaker, participant.cameraOn};
}

// Subscribing is always granted and data publishing never is. With neither microphone nor camera,
// canPublish is false and the source list is empty.
QString mediaAccessToken(const MediaServer& server, const MediaGrant& grant) {
    // Tokens name sources in lower case, the server API in upper case.
    QJsonArray sources;
    if (grant.permission.microphone)
        sources.append(QStringLiteral("microphone"));
    if (grant.permission.camera)
        sources.append(QStringLiteral("camera"));
    const QJsonObject video{{QStringLiteral("room"), grant.roomName},
                            {QStringLiteral("roomJoin"), true},
                            {QStringLiteral("canSubscribe"), true},
                            {QStringLiteral("canPublish"), grant.permission.canPublish()},
                            {QStringLiteral("canPublishData"), false},
                            {QStringLiteral("canPublishSources"), sources}};
    // iss names the API key whose secret signed the token. nbf and exp are whole seconds since the
    // epoch, taken from the grant.
    return signedToken(server, QJsonObject{{QStringLiteral("iss"), server.apiKey},
                                           {QStringLiteral("sub"), grant.identity},
                                           {QStringLiteral("name"), grant.name},
                                           {QStringLiteral("nbf"), grant.notBefore.toSecsSinceEpoch()},
                                           {QStringLiteral("exp"), grant.expiresAt.toSecsSinceEpoch()},
                                           {QStringLiteral("video"), video}});
}

// Carries no sub or name claim, only roomAdmin for the named room. It is valid from 10 seconds
// before now to kAdminTokenSeconds after: now = 1000 gives nbf 990 and exp 1060.
QString mediaAdminToken(const MediaServer& server, const QString& roomName, const QDateTime& now) {
    const QJsonObject video{{QStringLiteral("room"), roomName}, {QStringLiteral("roomAdmin"), true}};
    // Allow for a server clock a little behind ours.
    return signedToken(server,
                       QJsonObject{{QStringLiteral("iss"), server.apiKey},
                                   {QStringLiteral("nbf"), now.toSecsSinceEpoch() - 10},
                                   {QStringLiteral("exp"), now.toSecsSinceEpoch() + kAdminTokenSeconds},
                                   {QStringLiteral("video"), video}});
}

QUrl mediaApiUrl(const MediaServer& server, const QString& method) {
    QUrl url(server.url);
    url.setScheme(url.scheme() == QLatin1String("wss") ? QStringLiteral("https") : QStringLiteral("http"));
    QString path = url.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path + QStringLiteral("/twirp/livekit.RoomService/") + method);
    return url;
}

// Field names here are snake_case and the sources upper case, unlike the camelCase, lower-case
// form used in the token.
QJsonObject updateParticipantRequest(const QString& roomName, const QString& identity,
                                     const MediaPermission& permission) {
    QJsonArray sources;
    if (permission.microphone)
        sources.append(QStringLiteral("MICROPHONE"));
    if (permission.camera)
        sources.append(QStringLiteral("CAMERA"));
    const QJsonObject whole{{QStringLiteral("can_subscribe"), true},
                            {QStringLiteral("can_publish"), permission.canPublish()},
                            {QStringLiteral("can_publish_data"), false},
                            {QStringLiteral("can_publish_sources"), sources}};
    return QJsonObject{{QStringLiteral("room"), roomName},
                       {QStringLiteral("identity"), identity},
                       {QStringLiteral("permission"), whole}};
}

} // namespace tarnwick::devservice
