// SPDX-License-Identifier: MIT
#pragma once

#include "ManualClock.h"
#include "devservice/http/HttpServer.h"
#include "foundation/signalr/HubRecords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QUrlQuery>
#include <deque>
#include <optional>

namespace tarnwick::test {

namespace http = devservice::http;

/// A hub server that a test scripts: negotiate answers, the handshake, what each transport says and
/// when, all on a manual clock that the client under test shares. Everything received is recorded.
class ScriptedHub {
public:
    struct Request {
        QByteArray method;
        QString path;
        QUrlQuery query;
        QByteArray authorization;
        QByteArray body;
    };

    ScriptedHub() {
        server.onRequest([this](const http::HttpRequest& request, const http::Responder& responder) {
            handle(request, responder);
        });
        server.onUpgrade(
            [this](const http::HttpRequest& request) -> std::optional<http::HttpResponse> {
                record(request);
                if (refuseUpgrade)
                    return http::HttpResponse::text(404, "No WebSockets here.");
                return std::nullopt;
            },
            [this](http::WebSocketPtr socket) { accept(std::move(socket)); });
        if (!server.listen(QHostAddress::LocalHost, 0))
            qFatal("scripted hub did not start");
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/hub/rooms").arg(server.port())); }

    /// A version-1 answer offering both transports, with the connection's token.
    static http::HttpResponse offer(const QString& token,
                                    const QJsonArray& transports = {QStringLiteral("WebSockets"),
                                                                    QStringLiteral("LongPolling")}) {
        QJsonArray available;
        for (const QJsonValue& name : transports)
            available.append(
                QJsonObject{{"transport", name}, {"transferFormats", QJsonArray{"Text", "Binary"}}});
        return http::HttpResponse::json(200, QJsonObject{{"connectionId", QStringLiteral("id-") + token},
                                                         {"connectionToken", token},
                                                         {"negotiateVersion", 1},
                                                         {"availableTransports", available}});
    }

    /// Requests of one method and path ("POST /hub/rooms/negotiate"), in order.
    QList<Request> requestsTo(const QString& route) const {
        QList<Request> out;
        for (const Request& request : requests) {
            if (QString::fromLatin1(request.method) + u' ' + request.path == route)
                out << request;
        }
        return out;
    }
    qsizetype negotiations() const { return requestsTo(QStringLiteral("POST /hub/rooms/negotiate")).size(); }

    // WebSockets.
    /// Sends text to the newest socket as one message.
    void sendText(const QByteArray& text) { socket()->sendTextMessage(QString::fromUtf8(text)); }
    void send(const QJsonObject& message) { sendText(signalr::encodeRecord(message)); }
    QWebSocket* socket() const { return sockets.isEmpty() ? nullptr : sockets.back().data(); }
    /// Records the newest socket received after the handshake, as JSON objects.
    QList<QJsonObject> received() const { return m_received; }
    QList<int> receivedTypes() const {
        QList<int> types;
        for (const QJsonObject& message : m_received)
            types << message.value(QStringLiteral("type")).toInt();
        return types;
    }

    // Long polling: polls after the first wait here until answered.
    bool answerPoll(const http::HttpResponse& response) {
        if (polls.empty())
            return false;
        const http::Responder responder = polls.front();
        polls.pop_front();
        return responder.send(response);
    }
    /// Records for the client: to the waiting poll, or to the next one.
    void deliver(const QByteArray& records) {
        m_outbox += records;
        if (!polls.empty())
            answerPoll(http::HttpResponse::text(200, std::exchange(m_outbox, {})));
    }

    devservice::test::ManualClock clock;
    http::HttpServer server{clock};
    std::vector<Request> requests;
    /// Negotiate answers in turn; when none is left, a fresh connection offering both transports.
    std::deque<http::HttpResponse> negotiateAnswers;
    bool refuseUpgrade = false;
    /// What the server answers to the handshake: "{}" by default; none at all for a mute server.
    std::optional<QByteArray> handshakeAnswer = signalr::encodeRecord(QJsonObject{});
    /// Sent right after the handshake answer, in the same message.
    QByteArray afterHandshake;
    QList<QPointer<QWebSocket>> sockets;
    std::deque<http::Responder> polls;
    /// Answers to the long polling's first GET in turn; when none is left, 200.
    std::deque<http::HttpResponse> firstPollAnswers;
    /// Answers to POSTs in turn; when none is left, 200.
    std::deque<http::HttpResponse> postAnswers;
    QList<QByteArray> postBodies;

private:
    void record(const http::HttpRequest& request) {
        requests.push_back(
            {request.method, request.path, request.query, request.header("authorization"), request.body});
    }

    void handle(const http::HttpRequest& request, const http::Responder& responder) {
        record(request);
        if (request.path == u"/hub/rooms/negotiate") {
            ++m_connections;
            if (!negotiateAnswers.empty()) {
                responder.send(negotiateAnswers.front());
                negotiateAnswers.pop_front();
            } else {
                responder.send(offer(QStringLiteral("c%1").arg(m_connections)));
            }
            return;
        }
        const QString id = request.queryValue(QStringLiteral("id"));
        if (request.method == "GET") {
            if (!m_polled.contains(id)) {
                m_polled << id;
                startConnection(true);
                if (!firstPollAnswers.empty()) {
                    responder.send(firstPollAnswers.front());
                    firstPollAnswers.pop_front();
                    return;
                }
                responder.send(http::HttpResponse::text(200, {}));
                return;
            }
            polls.push_back(responder);
            if (!m_outbox.isEmpty())
                answerPoll(http::HttpResponse::text(200, std::exchange(m_outbox, {})));
            return;
        }
        if (request.method == "POST") {
            postBodies << request.body;
            if (!postAnswers.empty()) {
                responder.send(postAnswers.front());
                postAnswers.pop_front();
                return;
            }
            responder.send(http::HttpResponse::text(200, {}));
            readRecords(request.body);
            return;
        }
        responder.send(http::HttpResponse::empty(request.method == "DELETE" ? 202 : 405));
    }

    void accept(http::WebSocketPtr incoming) {
        QWebSocket* raw = incoming.release();
        raw->setParent(&server);
        sockets << raw;
        startConnection(false);
        QObject::connect(raw, &QWebSocket::textMessageReceived, raw, [this, raw](const QString& text) {
            if (raw == this->socket())
                readRecords(text.toUtf8());
        });
    }

    void startConnection(bool longPolling) {
        m_longPolling = longPolling;
        m_received.clear();
        m_reader.clear();
        m_outbox.clear();
        m_handshakeSeen = false;
    }

    // Answers the handshake (on the socket, or to the polls) and keeps the records after it.
    void readRecords(const QByteArray& data) {
        m_reader.append(data);
        while (const auto record = m_reader.next()) {
            if (!m_handshakeSeen) {
                m_handshakeSeen = true;
                if (!handshakeAnswer)
                    continue;
                if (!m_longPolling)
                    sendText(*handshakeAnswer + afterHandshake);
                else
                    deliver(*handshakeAnswer + afterHandshake);
                continue;
            }
            m_received << QJsonDocument::fromJson(*record).object();
        }
    }

    int m_connections = 0;
    QSet<QString> m_polled;
    QByteArray m_outbox;
    signalr::RecordReader m_reader;
    bool m_handshakeSeen = false;
    bool m_longPolling = false;
    QList<QJsonObject> m_received;
};

} // namespace tarnwick::test
