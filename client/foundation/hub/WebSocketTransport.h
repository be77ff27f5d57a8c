// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/hub/HubTransport.h"
#include "foundation/timing/Timer.h"

#include <QPointer>
#include <chrono>

class QWebSocket;

namespace tarnwick {

/// The hub over one WebSocket: ws(s) for http(s), the token both as `access_token` in the query and
/// as a bearer header, text frames whose records the connection reassembles.
class WebSocketTransport final : public HubTransport {
    Q_OBJECT

public:
    /// `openLimit` bounds the opening; `keeper` takes a closing socket until its close completes.
    WebSocketTransport(Scheduler& scheduler, std::chrono::milliseconds openLimit, QObject& keeper,
                       HubTransportEvents events);
    ~WebSocketTransport() override;

    HubTransportType type() const override { return HubTransportType::WebSockets; }
    void open(const QUrl& url, const QString& accessToken, Opened opened) override;
    void send(const QByteArray& records) override;
    void stop() override;

    /// The WebSocket address of a hub connection address: ws for http, wss for https, plus the token.
    static QUrl socketUrl(const QUrl& url, const QString& accessToken);

private:
    void ended();
    void failOpening(const QString& reason);

    Scheduler& m_scheduler;
    std::chrono::milliseconds m_openLimit;
    QPointer<QObject> m_keeper;
    QWebSocket* m_socket = nullptr;
    Opened m_opened;
    QString m_socketError;
    Timer m_openTimer;
    bool m_open = false;
    bool m_stopped = false;
};

} // namespace tarnwick
