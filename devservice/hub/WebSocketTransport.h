// SPDX-License-Identifier: MIT
#pragma once

#include "devservice/http/HttpServer.h"
#include "devservice/hub/HubTransport.h"

#include <QObject>

namespace tarnwick::devservice::hub {

/// A hub transport over one WebSocket: text messages in, one text message per send out.
class WebSocketTransport final : public QObject, public HubTransport {
    Q_OBJECT

public:
    WebSocketTransport(http::WebSocketPtr socket, TransportListener& listener);
    ~WebSocketTransport() override;

    void send(const QByteArray& records) override;
    void close() override;
    void abort() override;
    bool expectsClientPings() const override { return true; }
    QString name() const override { return QStringLiteral("WebSockets"); }

private:
    http::WebSocketPtr m_socket;
    TransportListener& m_listener;
    bool m_done = false;

    void ended();
};

} // namespace tarnwick::devservice::hub
