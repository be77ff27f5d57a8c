// SPDX-License-Identifier: MIT
#include "devservice/hub/WebSocketTransport.h"

namespace tarnwick::devservice::hub {

WebSocketTransport::WebSocketTransport(http::WebSocketPtr socket, TransportListener& listener)
    : m_socket(std::move(socket))
    , m_listener(listener) {
    connect(m_socket.get(), &QWebSocket::textMessageReceived, this,
            [this](const QString& text) { m_listener.received(text.toUtf8()); });
    // The JSON protocol is text; a binary message is read the same way, and a bad one closes
    // the connection as any malformed record does.
    connect(m_socket.get(), &QWebSocket::binaryMessageReceived, this,
            [this](const QByteArray& data) { m_listener.received(data); });
    connect(m_socket.get(), &QWebSocket::disconnected, this, &WebSocketTransport::ended);
}

WebSocketTransport::~WebSocketTransport() {
    if (m_socket) {
        disconnect(m_socket.get(), nullptr, this, nullptr);
        m_socket->abort();
    }
}

void WebSocketTransport::send(const QByteArray& records) {
    if (!m_done)
        m_socket->sendTextMessage(QString::fromUtf8(records));
}

void WebSocketTransport::close() {
    if (m_done)
        return;
    m_done = true;
    m_socket->close(QWebSocketProtocol::CloseCodeNormal);
}

void WebSocketTransport::abort() {
    if (m_done)
        return;
    m_done = true;
    m_socket->abort();
}

void WebSocketTransport::ended() {
    m_done = true;
    m_listener.transportClosed();
}

} // namespace tarnwick::devservice::hub
