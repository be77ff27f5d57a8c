// SPDX-License-Identifier: MIT
#pragma once

#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTcpServer>
#include <QUrl>
#include <QWebSocketServer>
#include <deque>
#include <memory>
#include <vector>

class QTcpSocket;
class QWebSocket;

namespace tarnwick::test {

/// One request as the server read it. `path` is relative to the API prefix ("/auth/refresh").
struct RecordedRequest {
    QByteArray method;
    QString path;
    QByteArray query;                      ///< as sent, percent-encoded, without "?"
    QHash<QByteArray, QByteArray> headers; ///< names in lower case
    QByteArray body;

    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    QString route() const { return QString::fromLatin1(method) + u' ' + path; }
};

/// An answer to send: status, body and extra headers.
struct ScriptedReply {
    int status = 200;
    QByteArray body = {};
    QList<std::pair<QByteArray, QByteArray>> headers = {};

    /// The value as JSON text.
    static ScriptedReply json(int status, const QJsonValue& value);
};

/// A local HTTP/1.1 and WebSocket server for tests, on free ports of 127.0.0.1. Routes ("GET /zones")
/// answer from a queue of scripted replies, then from a standing reply, else 404. Every request is
/// recorded. Routes can be held (answered only on release) or dropped (connection closed unanswered).
class TestHttpServer : public QObject {
    Q_OBJECT

public:
    TestHttpServer();
    ~TestHttpServer() override;

    /// The API base, e.g. http://127.0.0.1:41234/api/v1.
    QUrl baseUrl() const;
    /// An address where nothing listens, for refused connections.
    static QUrl refusedUrl();

    /// Answers every request on `route` with `reply` once the queue is empty.
    void answer(const QString& route, ScriptedReply reply);
    /// Answers the next request on `route` with `reply`, before the standing one.
    void enqueue(const QString& route, ScriptedReply reply);
    /// Keeps the answers of `route` ("*" for all) until `release`.
    void hold(const QString& route);
    /// Sends every kept answer, in arrival order, and stops holding.
    void release();
    /// Closes the connection of every request on `route` without an answer.
    void drop(const QString& route);

    const std::vector<RecordedRequest>& requests() const { return m_requests; }
    qsizetype count(const QString& route) const;
    qsizetype heldCount() const { return static_cast<qsizetype>(m_held.size()); }

    // The WebSocket side, on its own port.
    /// ws://127.0.0.1:port/ws
    QUrl wsUrl() const;
    /// The address each connection asked for, in order.
    const QList<QUrl>& wsRequests() const { return m_wsRequests; }
    /// Text frames received from clients, in order.
    const QStringList& wsFrames() const { return m_wsFrames; }
    /// How each client connection ended, in order: the close code and reason the client sent.
    struct WsClose {
        int code;
        QString reason;
    };
    const std::vector<WsClose>& wsCloses() const { return m_wsCloses; }
    /// Open client connections.
    qsizetype wsClientCount() const;
    void sendToClients(const QString& text);
    /// Closes every client connection with `code`, as a server restart would.
    void closeClients(int code = 1001);
    /// Stops (false) or resumes (true) accepting WebSocket connections on the same port.
    bool setWebSocketsAccepted(bool accepted);

signals:
    void requestRecorded();
    void wsFrameReceived(const QString& text);

private:
    struct Connection;
    struct Held {
        QPointer<QTcpSocket> socket;
        ScriptedReply reply;
    };

    void readFrom(Connection& connection);
    void handle(QTcpSocket& socket, RecordedRequest request);
    ScriptedReply replyFor(const QString& route);
    static void write(QTcpSocket& socket, const ScriptedReply& reply);
    bool isHeld(const QString& route) const;

    QTcpServer m_server;
    // Before the server: its sockets report their closes while it is destroyed.
    std::vector<WsClose> m_wsCloses;
    QWebSocketServer m_wsServer;
    quint16 m_wsPort = 0;
    std::vector<std::unique_ptr<Connection>> m_connections;
    std::vector<RecordedRequest> m_requests;
    QHash<QString, std::deque<ScriptedReply>> m_queued;
    QHash<QString, ScriptedReply> m_standing;
    QSet<QString> m_heldRoutes;
    QSet<QString> m_droppedRoutes;
    std::vector<Held> m_held;
    std::vector<QPointer<QWebSocket>> m_wsClients;
    QList<QUrl> m_wsRequests;
    QStringList m_wsFrames;
};

} // namespace tarnwick::test
