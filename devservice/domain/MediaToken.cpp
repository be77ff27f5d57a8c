// SPDX-License-Identifier: MIT
#include "devservice/domain/MediaToken.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>

namespace tarnwick::devservice {

namespace {

QByteArray base64Url(const QByteArray& bytes) {
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

} // namespace

QString mediaAccessToken(const MediaServer& server, const MediaGrant& grant) {
    QJsonArray sources;
    if (grant.canSpeak)
        sources.append(QStringLiteral("microphone"));
    if (grant.canUseCamera)
        sources.append(QStringLiteral("camera"));
    const QJsonObject video{{QStringLiteral("room"), grant.roomName},
                            {QStringLiteral("roomJoin"), true},
                            {QStringLiteral("canSubscribe"), true},
                            {QStringLiteral("canPublish"), grant.canSpeak || grant.canUseCamera},
                            {QStringLiteral("canPublishData"), false},
                            {QStringLiteral("canPublishSources"), sources}};
    const QJsonObject claims{{QStringLiteral("iss"), server.apiKey},
                             {QStringLiteral("sub"), grant.identity},
                             {QStringLiteral("name"), grant.name},
                             {QStringLiteral("nbf"), grant.notBefore.toSecsSinceEpoch()},
                             {QStringLiteral("exp"), grant.expiresAt.toSecsSinceEpoch()},
                             {QStringLiteral("video"), video}};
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

} // namespace tarnwick::devservice
