// SPDX-License-Identifier: MIT
#pragma once

#include "LiveKitServer.h"
#include "devservice/domain/MediaToken.h"

#include <QDateTime>
#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <memory>

namespace tarnwick::test {

/// Tokens and room-service calls for a test's own LiveKit server, signed as the local service
/// signs them.
class LiveKitAccess {
public:
    explicit LiveKitAccess(const LiveKitServer& server)
        : m_server{server.url().toString(), server.apiKey(), server.apiSecret()} {}

    /// A participant's token for `room`, valid for an hour.
    QString token(const QString& room, const QString& identity, bool canSpeak,
                  bool canUseCamera = false) const {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        return devservice::mediaAccessToken(m_server, {.roomName = room,
                                                       .identity = identity,
                                                       .name = identity,
                                                       .permission = {canSpeak, canUseCamera},
                                                       .notBefore = now.addSecs(-10),
                                                       .expiresAt = now.addSecs(3600)});
    }

    /// What a participant may publish, set through the server's room service as a moderator's
    /// action does; true when the server took it.
    bool setCanSpeak(const QString& room, const QString& identity, bool canSpeak) {
        return call(room, QStringLiteral("UpdateParticipant"),
                    devservice::updateParticipantRequest(room, identity, {canSpeak, false})) == 200;
    }

    /// Removes a participant from the room; true when the server took it.
    bool removeParticipant(const QString& room, const QString& identity) {
        return call(room, QStringLiteral("RemoveParticipant"),
                    {{QStringLiteral("room"), room}, {QStringLiteral("identity"), identity}}) == 200;
    }

private:
    static constexpr int kRequestWaitMs = 5000;

    int call(const QString& room, const QString& method, const QJsonObject& body) {
        QNetworkRequest request(devservice::mediaApiUrl(m_server, method));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        request.setRawHeader(
            "Authorization",
            "Bearer " +
                devservice::mediaAdminToken(m_server, room, QDateTime::currentDateTimeUtc()).toLatin1());
        std::unique_ptr<QNetworkReply> reply(
            m_network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact)));
        if (!reply->isFinished()) {
            QEventLoop wait;
            QObject::connect(reply.get(), &QNetworkReply::finished, &wait, &QEventLoop::quit);
            QTimer::singleShot(kRequestWaitMs, &wait, &QEventLoop::quit);
            wait.exec();
        }
        return reply->isFinished() ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
    }

    devservice::MediaServer m_server;
    QNetworkAccessManager m_network;
};

} // namespace tarnwick::test

/// Starts `server` (a LiveKitServer) with `access` to it: skips the test when no server binary
/// exists, fails it when one exists but does not start.
#define TARNWICK_START_LIVEKIT_SERVER(server, access)                                                        \
    if (!tarnwick::test::LiveKitServer::available())                                                         \
        QSKIP(qPrintable(tarnwick::test::LiveKitServer::missingMessage()));                                  \
    tarnwick::test::LiveKitServer server;                                                                    \
    QVERIFY2(server.start(), qPrintable(server.failure()));                                                  \
    tarnwick::test::LiveKitAccess access(server)
