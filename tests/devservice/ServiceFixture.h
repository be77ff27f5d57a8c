// SPDX-License-Identifier: MIT
#pragma once

#include "ManualClock.h"
#include "devservice/app/DevService.h"
#include "devservice/demo/DemoData.h"
#include "foundation/signalr/Handshake.h"
#include "foundation/signalr/HubRecords.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QWebSocket>
#include <memory>

namespace tarnwick::devservice::test {

/// How long a test waits for the network (never for timed behaviour, which the clock drives).
inline constexpr int kNetworkWaitMs = 5000;

/// One HTTP answer as a test sees it.
struct Answer {
    int status = 0;
    QByteArray body;
    QList<QNetworkReply::RawHeaderPair> headers;

    QJsonValue json() const {
        const QJsonDocument document = QJsonDocument::fromJson(body);
        return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    }
    /// The value inside a success envelope, or the body itself.
    QJsonValue value() const {
        const QJsonValue whole = json();
        const QJsonObject object = whole.toObject();
        return object.contains(QStringLiteral("data")) && object.contains(QStringLiteral("requestId"))
                   ? object.value(QStringLiteral("data"))
                   : whole;
    }
    QString code() const {
        return json()
            .toObject()
            .value(QStringLiteral("error"))
            .toObject()
            .value(QStringLiteral("code"))
            .toString();
    }
    QByteArray header(const QByteArray& name) const {
        for (const auto& [key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return {};
    }
};

/// The whole service on a free port with a manual clock and demo data, no scripted members.
class ServiceFixture {
public:
    explicit ServiceFixture(DevServiceOptions chosen = options(),
                            std::optional<QDateTime> start = std::nullopt)
        : clock(start ? ManualClock(*start) : ManualClock())
        , service(clock, std::move(chosen)) {
        if (!service.start())
            qFatal("devservice did not start: %s", qPrintable(service.errorString()));
    }

    static DevServiceOptions options() {
        DevServiceOptions options;
        options.port = 0;
        options.seed = 5;
        return options;
    }

    QString base() const { return service.origin(); }

    Answer request(const QByteArray& method, const QString& path, const QByteArray& body = {},
                   const QString& token = {}) {
        QNetworkRequest request(QUrl(base() + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        if (!token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + token.toLatin1());
        std::unique_ptr<QNetworkReply> reply(network.sendCustomRequest(request, method, body));
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(kNetworkWaitMs, &loop, &QEventLoop::quit);
        loop.exec();
        Answer answer;
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.body = reply->readAll();
        answer.headers = reply->rawHeaderPairs();
        return answer;
    }
    Answer api(const QByteArray& method, const QString& path, const QJsonObject& body = {},
               const QString& token = {}) {
        return request(method, QStringLiteral("/api/v1") + path,
                       body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact),
                       token);
    }

    /// Sends raw bytes on a fresh connection and collects what comes back until the server
    /// closes it or nothing more arrives.
    QByteArray raw(const QByteArray& bytes, int quietMs = 300) {
        // The service runs on this thread, so the wait must keep the event loop turning.
        QTcpSocket socket;
        QByteArray received;
        QEventLoop loop;
        QTimer quiet;
        quiet.setSingleShot(true);
        QObject::connect(&quiet, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(&socket, &QTcpSocket::connected, &loop, [&] {
            socket.write(bytes);
            quiet.start(kNetworkWaitMs);
        });
        QObject::connect(&socket, &QTcpSocket::readyRead, &loop, [&] {
            received += socket.readAll();
            quiet.start(quietMs);
        });
        QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
        socket.connectToHost(QHostAddress::LocalHost, service.port());
        quiet.start(kNetworkWaitMs);
        loop.exec();
        received += socket.readAll();
        return received;
    }

    /// Joins the Riyadh room as a guest and answers the JoinResponse.
    QJsonObject joinGuest(const QString& name, const QUuid& room = demo::rooms::riyadh) {
        return joinAs(QJsonObject{{"mode", "GUEST"},
                                  {"username", name},
                                  {"deviceId", name + QStringLiteral("-device")}},
                      room);
    }
    QJsonObject joinAs(const QJsonObject& body, const QUuid& room = demo::rooms::riyadh) {
        const Answer answer =
            api("POST", QStringLiteral("/rooms/%1/join").arg(room.toString(QUuid::WithoutBraces)), body);
        if (answer.status != 200)
            qWarning("join refused: %d %s", answer.status, answer.body.constData());
        return answer.value().toObject();
    }
    static QString tokenOf(const QJsonObject& joined) {
        return joined.value(QStringLiteral("sessionToken")).toString();
    }
    static QString idOf(const QJsonObject& joined) {
        return joined.value(QStringLiteral("identity")).toObject().value(QStringLiteral("id")).toString();
    }

    ManualClock clock;
    DevService service;
    QNetworkAccessManager network;
};

/// A hub client over a raw QWebSocket that speaks the JSON protocol record by record.
class HubSocket {
public:
    explicit HubSocket(ServiceFixture& fixture)
        : m_fixture(fixture) {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket,
                         [this](const QString& text) { m_reader.append(text.toUtf8()); });
    }

    /// Negotiates with the token and opens the WebSocket; true when it is open.
    bool open(const QString& token) {
        const Answer negotiated =
            m_fixture.request("POST", QStringLiteral("/hub/rooms/negotiate?negotiateVersion=1"), {}, token);
        const QString id = negotiated.json().toObject().value(QStringLiteral("connectionToken")).toString();
        if (id.isEmpty())
            return false;
        m_connectionToken = id;
        QUrl url(m_fixture.base().replace(QStringLiteral("http://"), QStringLiteral("ws://")) +
                 QStringLiteral("/hub/rooms"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("id"), id);
        query.addQueryItem(QStringLiteral("access_token"), token);
        url.setQuery(query);
        QSignalSpy connected(&socket, &QWebSocket::connected);
        socket.open(url);
        return connected.wait(kNetworkWaitMs);
    }
    /// Opens and completes the handshake.
    bool start(const QString& token) {
        if (!open(token))
            return false;
        sendText(signalr::encodeHandshakeRequest());
        const auto reply = next();
        return reply && *reply == "{}";
    }
    void sendText(const QByteArray& text) { socket.sendTextMessage(QString::fromUtf8(text)); }
    void send(const QJsonObject& message) { sendText(signalr::encodeRecord(message)); }
    void invoke(const QString& id, const QString& target, const QJsonArray& arguments) {
        send(QJsonObject{{"type", 1}, {"invocationId", id}, {"target", target}, {"arguments", arguments}});
    }

    /// The next record, waiting for the network if none is buffered.
    std::optional<QByteArray> next(int waitMs = kNetworkWaitMs) {
        if (auto record = m_reader.next())
            return record;
        // Waits for more text, giving up early when the service closes the socket.
        QEventLoop loop;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(&socket, &QWebSocket::disconnected, &loop, &QEventLoop::quit);
        std::optional<QByteArray> found;
        QObject::connect(&socket, &QWebSocket::textMessageReceived, &loop, [&] {
            // Several messages may arrive before the loop stops; only the first record is taken.
            if (!found)
                found = m_reader.next();
            if (found)
                loop.quit();
        });
        if (socket.state() == QAbstractSocket::UnconnectedState)
            return std::nullopt;
        limit.start(waitMs);
        loop.exec();
        return found ? found : m_reader.next();
    }
    std::optional<QJsonObject> nextMessage(int waitMs = kNetworkWaitMs) {
        const auto record = next(waitMs);
        return record ? std::optional(QJsonDocument::fromJson(*record).object()) : std::nullopt;
    }
    /// The next message that is not a ping.
    std::optional<QJsonObject> nextNonPing(int waitMs = kNetworkWaitMs) {
        for (;;) {
            auto message = nextMessage(waitMs);
            if (!message || message->value(QStringLiteral("type")).toInt() != 6)
                return message;
        }
    }
    /// The next invocation of `target`, skipping other events.
    std::optional<QJsonObject> nextEvent(const QString& target, int waitMs = kNetworkWaitMs) {
        for (;;) {
            auto message = nextMessage(waitMs);
            if (!message)
                return std::nullopt;
            if (message->value(QStringLiteral("target")).toString() == target)
                return message->value(QStringLiteral("arguments")).toArray().first().toObject();
        }
    }
    /// Waits until the service has read everything sent so far: a no-op invocation and its reply.
    /// Messages that arrive meanwhile are counted by type in `seen`.
    bool sync(QHash<int, int>* seen = nullptr) {
        const QString id = QStringLiteral("sync-%1").arg(++m_syncs);
        invoke(id, QStringLiteral("SetTyping"), QJsonArray{false});
        while (const auto message = nextMessage()) {
            if (message->value(QStringLiteral("invocationId")).toString() == id)
                return true;
            if (seen)
                ++(*seen)[message->value(QStringLiteral("type")).toInt()];
        }
        return false;
    }
    const QString& connectionToken() const { return m_connectionToken; }

    bool waitClosed(int waitMs = kNetworkWaitMs) {
        if (socket.state() == QAbstractSocket::UnconnectedState)
            return true;
        QSignalSpy disconnected(&socket, &QWebSocket::disconnected);
        return disconnected.wait(waitMs) || socket.state() == QAbstractSocket::UnconnectedState;
    }

    QWebSocket socket;

private:
    ServiceFixture& m_fixture;
    signalr::RecordReader m_reader;
    QString m_connectionToken;
    int m_syncs = 0;
};

} // namespace tarnwick::devservice::test
