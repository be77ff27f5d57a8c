// SPDX-License-Identifier: MIT
#pragma once

#include "devservice/core/Clock.h"
#include "devservice/http/HttpConnection.h"

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QWebSocket>
#include <QWebSocketServer>
#include <functional>
#include <memory>

namespace tarnwick::devservice::http {

/// Deletes a QObject from the event loop, so an owner may drop it inside one of its signals.
struct LaterDeleter {
    void operator()(QObject* object) const {
        if (object)
            object->deleteLater();
    }
};
using WebSocketPtr = std::unique_ptr<QWebSocket, LaterDeleter>;

/// Accepts TCP connections on one address, serves HTTP/1.1 on them and turns vetted upgrade
/// requests into WebSockets.
class HttpServer final : public QObject {
    Q_OBJECT

public:
    using RequestHandler = std::function<void(HttpRequest, Responder)>;
    using UpgradeVetter = std::function<std::optional<HttpResponse>(const HttpRequest&)>;
    using WebSocketHandler = std::function<void(WebSocketPtr)>;
    using ErrorBuilder = std::function<HttpResponse(const ParseError&)>;

    HttpServer(Clock& clock, Limits limits = {}, QObject* parent = nullptr);
    ~HttpServer() override;

    void onRequest(RequestHandler handler) { m_handlers.request = std::move(handler); }
    void onUpgrade(UpgradeVetter vetter, WebSocketHandler handler);
    void onMalformed(ErrorBuilder builder) { m_handlers.malformed = std::move(builder); }

    /// Listens on the address and port (0: any free port); false with a reason on failure.
    bool listen(const QHostAddress& address, quint16 port);
    QString errorString() const { return m_server.errorString(); }
    quint16 port() const { return m_server.serverPort(); }
    /// Open HTTP connections (not counting upgraded ones).
    int connectionCount() const { return m_connections; }

private:
    Clock& m_clock;
    Limits m_limits;
    QTcpServer m_server;
    QWebSocketServer m_webSockets;
    ConnectionHandlers m_handlers;
    WebSocketHandler m_webSocketHandler;
    int m_connections = 0;

    void accept();
};

} // namespace tarnwick::devservice::http
