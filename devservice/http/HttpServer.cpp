// SPDX-License-Identifier: MIT
#include "devservice/http/HttpServer.h"

namespace tarnwick::devservice::http {

namespace {

// Idle time handed to every HttpConnection that accept creates.
constexpr std::chrono::seconds kIdleLimit{60};
// Beyond this many open HTTP connections new ones are turned away, so a flood cannot use up
// every file descriptor of the process.
constexpr int kMaxConnections = 2000;
// Largest hub message a client may send in one WebSocket message.
constexpr quint64 kMaxWebSocketMessage = 1024 * 1024;

} // namespace

// Installs default handlers, so a server that never gets onRequest answers every request with an
// empty 404, and unreadable input gets a text reply with the ParseError's own status and message.
HttpServer::HttpServer(Clock& clock, Limits limits, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_limits(limits)
    , m_webSockets(QStringLiteral("tarnwick-devservice"), QWebSocketServer::NonSecureMode) {
    m_handlers.malformed = [](const ParseError& error) {
        return HttpResponse::text(error.status, error.message);
    };
    m_handlers.request = [](HttpRequest, Responder responder) {
        responder.send(HttpResponse::empty(404));
    };
    connect(&m_server, &QTcpServer::newConnection, this, &HttpServer::accept);
    // m_webSockets only ever receives sockets through handleConnection in the upgrade handler that
    // onUpgrade installs. Every finished WebSocket handshake is drained here. Without a handler,
    // the WebSocketPtr goes out of scope and the socket is deleted later.
    connect(&m_webSockets, &QWebSocketServer::newConnection, this, [this] {
        while (m_webSockets.hasPendingConnections()) {
            WebSocketPtr socket(m_webSockets.nextPendingConnection());
            // The parent is cleared so the WebSocketPtr alone owns the socket and ends it through
            // deleteLater.
            socket->setParent(nullptr);
            socket->setMaxAllowedIncomingMessageSize(kMaxWebSocketMessage);
            if (m_webSocketHandler)
                m_webSocketHandler(std::move(socket));
        }
    });
}

HttpServer::~HttpServer() = default;

// Replaces any earlier vetter and handler. The upgrade hook passes the raw TCP socket to
// m_webSockets, whose newConnection signal then delivers the finished WebSocket to the handler.
void HttpServer::onUpgrade(UpgradeVetter vetter, WebSocketHandler handler) {
    m_handlers.vetUpgrade = std::move(vetter);
    m_webSocketHandler = std::move(handler);
    m_handlers.upgrade = [this](QTcpSocket* socket) {
        m_webSockets.handleConnection(socket);
    };
}

bool HttpServer::listen(const QHostAddress& address, quint16 port) {
    return m_server.listen(address, port);
}

// Drains every pending socket. Once kMaxConnections are open, new sockets are aborted and deleted
// from the event loop instead of being served. Each connection is parented to the server.
void HttpServer::accept() {
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        if (m_connections >= kMaxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto* connection = new HttpConnection(socket, m_handlers, m_limits, m_clock, kIdleLimit, this);
        ++m_connections;
        // connectionCount falls again when the connection emits finished.
        connect(connection, &HttpConnection::finished, this, [this] { --m_connections; });
    }
}

} // namespace tarnwick::devservice::http
