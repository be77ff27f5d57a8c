// SPDX-License-Identifier: MIT
#include "TestHttpServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QWebSocket>
#include <algorithm>

namespace tarnwick::test {
namespace {

// Stripped from the paths of incoming requests and added to the URLs handed to clients, so routes
// are written without it.
const QString apiPrefix = QStringLiteral("/api/v1");

// Statuses not listed get the generic phrase "Status"; only the number matters to clients.
QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    default:
        return "Status";
    }
}

} // namespace

// The guarded socket becomes null once the socket is deleted; `buffer` holds bytes that do not yet
// form a whole request.
struct TestHttpServer::Connection {
    QPointer<QTcpSocket> socket;
    QByteArray buffer;
};

ScriptedReply ScriptedReply::json(int status, const QJsonValue& value) {
    // The value is wrapped in an array so a bare number or string can be serialised, then the
    // brackets are cut off: 5 becomes "[5]" and then "5".
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return ScriptedReply{status, text.sliced(1).chopped(1), {}};
}

TestHttpServer::TestHttpServer()
    : m_wsServer(QStringLiteral("test"), QWebSocketServer::NonSecureMode) {
    // Port 0 lets the system choose a free port, which baseUrl reads back.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            auto connection = std::make_unique<Connection>();
            connection->socket = socket;
            Connection* raw = connection.get();
            // The lambda keeps a raw pointer into the Connection held by `m_connections`.
            connect(socket, &QTcpSocket::readyRead, this, [this, raw] { readFrom(*raw); });
            m_connections.push_back(std::move(connection));
        }
    });

    m_wsServer.listen(QHostAddress::LocalHost, 0);
    // Kept so setWebSocketsAccepted can listen again on the same port after closing, and wsUrl
    // stays the same.
    m_wsPort = m_wsServer.serverPort();
    connect(&m_wsServer, &QWebSocketServer::newConnection, this, [this] {
        while (QWebSocket* socket = m_wsServer.nextPendingConnection()) {
            // Parenting to the server deletes any socket still open together with it.
            socket->setParent(this);
            m_wsRequests << socket->requestUrl();
            m_wsClients.emplace_back(socket);
            connect(socket, &QWebSocket::textMessageReceived, this, [this](const QString& text) {
                m_wsFrames << text;
                emit wsFrameReceived(text);
            });
            connect(socket, &QWebSocket::disconnected, this, [this, socket] {
                // A client that only drops the connection leaves the abnormal-closure code 1006.
                m_wsCloses.push_back({socket->closeCode(), socket->closeReason()});
                socket->deleteLater();
            });
        }
    });
}

TestHttpServer::~TestHttpServer() = default;

QUrl TestHttpServer::baseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()) + apiPrefix);
}

// Binds a free port and closes it again, so nothing is likely to be listening there and requests
// to it are refused.
QUrl TestHttpServer::refusedUrl() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port) + apiPrefix);
}

QUrl TestHttpServer::wsUrl() const {
    return QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(m_wsPort));
}

// A standing reply used whenever the route's queue is empty; a new one replaces the previous.
void TestHttpServer::answer(const QString& route, ScriptedReply reply) {
    m_standing.insert(route, std::move(reply));
}

// One-shot replies, used in order ahead of the standing reply.
void TestHttpServer::enqueue(const QString& route, ScriptedReply reply) {
    m_queued[route].push_back(std::move(reply));
}

void TestHttpServer::hold(const QString& route) {
    m_heldRoutes.insert(route);
}

void TestHttpServer::drop(const QString& route) {
    m_droppedRoutes.insert(route);
}

// The route "*" holds every request.
bool TestHttpServer::isHeld(const QString& route) const {
    return m_heldRoutes.contains(route) || m_heldRoutes.contains(QStringLiteral("*"));
}

// Clearing the holds first makes requests that arrive later answer at once; held replies are
// written in arrival order, skipping sockets deleted meanwhile.
void TestHttpServer::release() {
    m_heldRoutes.clear();
    const std::vector<Held> held = std::exchange(m_held, {});
    for (const Held& entry : held) {
        if (entry.socket)
            write(*entry.socket, entry.reply);
    }
}

qsizetype TestHttpServer::count(const QString& route) const {
    return std::ranges::count_if(m_requests,
                                 [&route](const RecordedRequest& r) { return r.route() == route; });
}

ScriptedReply TestHttpServer::replyFor(const QString& route) {
    if (auto queue = m_queued.find(route); queue != m_queued.end() && !queue->empty()) {
        ScriptedReply reply = std::move(queue->front());
        queue->pop_front();
        return reply;
    }
    // A route with nothing scripted gets 404 with no body.
    return m_standing.value(route, ScriptedReply{404, {}, {}});
}

void TestHttpServer::readFrom(Connection& connection) {
    if (!connection.socket)
        return;
    connection.buffer += connection.socket->readAll();
    // Keep-alive connections carry one request after another.
    for (;;) {
        // Nothing is parsed until the blank line ending the headers has arrived.
        const qsizetype headerEnd = connection.buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QList<QByteArray> lines = connection.buffer.left(headerEnd).split('\n');
        RecordedRequest request;
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        request.method = requestLine.value(0);
        const QByteArray target = requestLine.value(1);
        const qsizetype question = target.indexOf('?');
        const QString path = QString::fromLatin1(question < 0 ? target : target.left(question));
        // E.g. target "/api/v1/rooms?x=1" gives path "/rooms" and query "x=1"; paths without the
        // prefix are kept whole.
        request.path = path.startsWith(apiPrefix) ? path.mid(apiPrefix.size()) : path;
        request.query = question < 0 ? QByteArray() : target.mid(question + 1);
        for (const QByteArray& line : lines.mid(1)) {
            const qsizetype colon = line.indexOf(':');
            // Lines without a name before the colon are skipped; names are lowercased, which is
            // why lookups use lowercase names.
            if (colon > 0)
                request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        // Without a Content-Length header the empty value converts to 0, so the request has no
        // body.
        const qsizetype length = request.header("content-length").toLongLong();
        // Waits for the whole body before handling, leaving the buffer untouched until more bytes
        // come.
        if (connection.buffer.size() < headerEnd + 4 + length)
            return;
        request.body = connection.buffer.mid(headerEnd + 4, length);
        connection.buffer.remove(0, headerEnd + 4 + length);
        handle(*connection.socket, std::move(request));
        // Stops if the socket was deleted while handling, since the loop reads through it.
        if (!connection.socket)
            return;
    }
}

// Every request is recorded before its fate is chosen, so dropped and held ones count too; a
// dropped route wins over a held one.
void TestHttpServer::handle(QTcpSocket& socket, RecordedRequest request) {
    const QString route = request.route();
    m_requests.push_back(std::move(request));
    if (m_droppedRoutes.contains(route)) {
        socket.abort();
    } else if (isHeld(route)) {
        // The reply is taken now, so a held request uses up its queued reply at arrival, not at
        // release.
        m_held.push_back(Held{&socket, replyFor(route)});
    } else {
        write(socket, replyFor(route));
    }
    emit requestRecorded();
}

void TestHttpServer::write(QTcpSocket& socket, const ScriptedReply& reply) {
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    // Content-Length is always sent, 0 for an empty body; scripted headers follow the default
    // ones.
    head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    if (!reply.body.isEmpty())
        head += "Content-Type: application/json\r\n";
    for (const auto& [name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    socket.write(head + "\r\n" + reply.body);
}

// Only sockets still existing and connected are counted.
qsizetype TestHttpServer::wsClientCount() const {
    return std::ranges::count_if(m_wsClients, [](const QPointer<QWebSocket>& socket) {
        return socket && socket->state() == QAbstractSocket::ConnectedState;
    });
}

void TestHttpServer::sendToClients(const QString& text) {
    for (const QPointer<QWebSocket>& socket : m_wsClients) {
        if (socket)
            socket->sendTextMessage(text);
    }
}

void TestHttpServer::closeClients(int code) {
    for (const QPointer<QWebSocket>& socket : m_wsClients) {
        if (socket)
            socket->close(static_cast<QWebSocketProtocol::CloseCode>(code), QStringLiteral("going away"));
    }
}

// Refusing only stops new connections; clients already connected stay. Accepting again returns
// false when the old port cannot be bound.
bool TestHttpServer::setWebSocketsAccepted(bool accepted) {
    if (!accepted) {
        m_wsServer.close();
        return true;
    }
    return m_wsServer.isListening() || m_wsServer.listen(QHostAddress::LocalHost, m_wsPort);
}

} // namespace tarnwick::test
