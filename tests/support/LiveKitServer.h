// SPDX-License-Identifier: MIT
#pragma once

#include "devservice/domain/MediaToken.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>
#include <memory>

namespace tarnwick::test {

/// A LiveKit media server of its own for one test: loopback only, on free ports, with a key made
/// for it. The binary comes from TARNWICK_LIVEKIT_SERVER, else the path the build was configured
/// with (scripts/lib.sh's ensure_livekit_server builds it); tests skip when neither exists.
class LiveKitServer {
public:
    static constexpr int kStartWaitMs = 15000;
    static constexpr int kRequestWaitMs = 5000;

    static QString binary() {
        if (const QString path = qEnvironmentVariable("TARNWICK_LIVEKIT_SERVER"); !path.isEmpty())
            return path;
#ifdef TARNWICK_LIVEKIT_SERVER_DEFAULT
        return QStringLiteral(TARNWICK_LIVEKIT_SERVER_DEFAULT);
#else
        return {};
#endif
    }
    static bool available() {
        const QFileInfo file(binary());
        return file.isFile() && file.isExecutable();
    }

    LiveKitServer() {
        if (!available()) {
            m_problem = QStringLiteral("no LiveKit server at '%1' (set TARNWICK_LIVEKIT_SERVER or run "
                                       "`source scripts/lib.sh; ensure_livekit_server`)")
                            .arg(binary());
            return;
        }
        m_port = freeTcpPort();
        const quint16 tcpPort = freeTcpPort();
        const quint16 udpPort = freeUdpPort();
        m_server.url = QStringLiteral("ws://127.0.0.1:%1").arg(m_port);
        m_server.apiKey = QStringLiteral("testkey");
        m_server.apiSecret = QStringLiteral("secret-of-this-test-only-%1-%2").arg(m_port).arg(udpPort);
        const QString config = QStringLiteral("port: %1\n"
                                              "bind_addresses: [\"127.0.0.1\"]\n"
                                              "keys: {%2: \"%3\"}\n"
                                              "rtc: {tcp_port: %4, udp_port: %5, use_external_ip: false,\n"
                                              "      node_ip: 127.0.0.1, enable_loopback_candidate: true}\n"
                                              "logging: {level: error, pion_level: error}\n")
                                   .arg(m_port)
                                   .arg(m_server.apiKey, m_server.apiSecret)
                                   .arg(tcpPort)
                                   .arg(udpPort);
        // The server reads these as flags too; only our configuration counts.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const auto* name :
             {"LIVEKIT_KEYS", "LIVEKIT_CONFIG", "NODE_IP", "UDP_PORT", "LIVEKIT_CONFIG_FILE"})
            environment.remove(QString::fromLatin1(name));
        m_process.setProcessEnvironment(environment);
        m_process.setProgram(binary());
        m_process.setArguments({QStringLiteral("--config-body"), config});
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start();
        if (!m_process.waitForStarted()) {
            m_problem = QStringLiteral("the LiveKit server did not start: %1").arg(m_process.errorString());
            return;
        }
        // It answers "OK" on / once it is ready for rooms.
        const QDeadlineTimer deadline(kStartWaitMs);
        while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
            if (get(QStringLiteral("http://127.0.0.1:%1/").arg(m_port)) == 200) {
                m_ready = true;
                return;
            }
            QEventLoop wait;
            QTimer::singleShot(100, &wait, &QEventLoop::quit);
            wait.exec();
        }
        m_problem = QStringLiteral("the LiveKit server was not ready in time");
    }

    ~LiveKitServer() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(kStartWaitMs))
            m_process.kill();
        m_process.waitForFinished();
    }
    LiveKitServer(const LiveKitServer&) = delete;
    LiveKitServer& operator=(const LiveKitServer&) = delete;

    bool ready() const {
        return m_ready;
    }
    /// Why it is not ready.
    const QString& problem() const {
        return m_problem;
    }
    /// The address clients connect to.
    QString url() const {
        return m_server.url;
    }
    const devservice::MediaServer& server() const {
        return m_server;
    }

    /// A participant's token for `room`, valid for an hour.
    QString token(const QString& room, const QString& identity, bool canSpeak,
                  bool canUseCamera = false) const {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        return devservice::mediaAccessToken(m_server, {.roomName = room,
                                                       .identity = identity,
                                                       .name = identity,
                                                       .canSpeak = canSpeak,
                                                       .canUseCamera = canUseCamera,
                                                       .notBefore = now.addSecs(-10),
                                                       .expiresAt = now.addSecs(3600)});
    }

    /// Sets what a participant may publish through the server's room service, as a moderator's
    /// action does; true when the server took it.
    bool setCanSpeak(const QString& room, const QString& identity, bool canSpeak) {
        QJsonArray sources;
        if (canSpeak)
            sources.append(QStringLiteral("MICROPHONE"));
        const QJsonObject permission{{QStringLiteral("can_subscribe"), true},
                                     {QStringLiteral("can_publish"), canSpeak},
                                     {QStringLiteral("can_publish_data"), false},
                                     {QStringLiteral("can_publish_sources"), sources}};
        return twirp(room, QStringLiteral("UpdateParticipant"),
                     {{QStringLiteral("room"), room},
                      {QStringLiteral("identity"), identity},
                      {QStringLiteral("permission"), permission}}) == 200;
    }

    /// Removes a participant from the room; true when the server took it.
    bool removeParticipant(const QString& room, const QString& identity) {
        return twirp(room, QStringLiteral("RemoveParticipant"),
                     {{QStringLiteral("room"), room}, {QStringLiteral("identity"), identity}}) == 200;
    }

private:
    static quint16 freeTcpPort() {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }
    static quint16 freeUdpPort() {
        QUdpSocket probe;
        probe.bind(QHostAddress::LocalHost, 0);
        return probe.localPort();
    }
    static QByteArray base64Url(const QByteArray& bytes) {
        return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    }

    // A room administrator's token: what the room service asks for.
    QString adminToken(const QString& room) const {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const QJsonObject claims{{QStringLiteral("iss"), m_server.apiKey},
                                 {QStringLiteral("sub"), QStringLiteral("test-admin")},
                                 {QStringLiteral("nbf"), now - 10},
                                 {QStringLiteral("exp"), now + 600},
                                 {QStringLiteral("video"), QJsonObject{{QStringLiteral("roomAdmin"), true},
                                                                       {QStringLiteral("room"), room}}}};
        const QByteArray header = base64Url(R"({"alg":"HS256","typ":"JWT"})");
        const QByteArray input =
            header + '.' + base64Url(QJsonDocument(claims).toJson(QJsonDocument::Compact));
        return QString::fromLatin1(input + '.' +
                                   base64Url(QMessageAuthenticationCode::hash(
                                       input, m_server.apiSecret.toUtf8(), QCryptographicHash::Sha256)));
    }

    int twirp(const QString& room, const QString& method, const QJsonObject& body) {
        QNetworkRequest request(
            QUrl(QStringLiteral("http://127.0.0.1:%1/twirp/livekit.RoomService/%2").arg(m_port).arg(method)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        request.setRawHeader("Authorization", "Bearer " + adminToken(room).toLatin1());
        std::unique_ptr<QNetworkReply> reply(
            m_network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact)));
        return finish(*reply);
    }

    int get(const QString& url) {
        std::unique_ptr<QNetworkReply> reply(m_network.get(QNetworkRequest(QUrl(url))));
        return finish(*reply);
    }

    static int finish(QNetworkReply& reply) {
        if (!reply.isFinished()) {
            QEventLoop wait;
            QObject::connect(&reply, &QNetworkReply::finished, &wait, &QEventLoop::quit);
            QTimer::singleShot(kRequestWaitMs, &wait, &QEventLoop::quit);
            wait.exec();
        }
        return reply.isFinished() ? reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
    }

    QProcess m_process;
    QNetworkAccessManager m_network;
    devservice::MediaServer m_server;
    quint16 m_port = 0;
    bool m_ready = false;
    QString m_problem;
};

} // namespace tarnwick::test

/// Skips the test when no server binary exists; fails it when one exists but does not start.
#define TARNWICK_START_LIVEKIT_SERVER(server)                                                                \
    if (!tarnwick::test::LiveKitServer::available())                                                         \
        QSKIP(qPrintable(QStringLiteral("no LiveKit server at '%1': set TARNWICK_LIVEKIT_SERVER or run "     \
                                        "`source scripts/lib.sh; ensure_livekit_server`")                    \
                             .arg(tarnwick::test::LiveKitServer::binary())));                                \
    tarnwick::test::LiveKitServer server;                                                                    \
    QVERIFY2(server.ready(), qPrintable(server.problem()))
