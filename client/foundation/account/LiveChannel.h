// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/errors/AppError.h"
#include "foundation/http/Backoff.h"
#include "foundation/net/Heartbeat.h"
#include "foundation/net/ReconnectPolicy.h"
#include "foundation/timing/Timer.h"

#include <QHash>
#include <QJsonValue>
#include <QObject>
#include <QUrl>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QWebSocket;

namespace tarnwick {

/// Timing of the account live channel; reconnection attempts are unlimited.
struct LiveConnectionConstants {
    static constexpr int baseDelayMs = 1000;
    static constexpr int maxDelayMs = 30000;
    static constexpr int heartbeatIntervalMs = 25000;
    static constexpr int heartbeatTimeoutMs = 10000;
};

enum class LiveStatus { Idle, Connecting, Open, Reconnecting, Closed, Error };

/// "idle", "connecting", "open", "reconnecting", "closed", "error"
QString liveStatusName(LiveStatus status);

/// The account live channel: one WebSocket at WS_URL carrying {type, payload} JSON frames, kept
/// open with a PING heartbeat and reopened after every unexpected close with a jittered back-off
/// that never gives up. Timers run on the window's scheduler.
class LiveChannel : public QObject {
    Q_OBJECT

public:
    using TokenSource = std::function<std::optional<QString>()>;
    using Handler = std::function<void(const QJsonValue& payload)>;
    using StatusListener = std::function<void(LiveStatus status, const std::optional<AppError>& error)>;
    /// Undoes a registration.
    using Unsubscribe = std::function<void()>;

    LiveChannel(QUrl address, Scheduler& scheduler, RandomSource random = systemRandom(),
                QObject* parent = nullptr);
    ~LiveChannel() override;

    LiveStatus status() const { return m_status; }

    /// Starts connecting with the token the source yields at each attempt, unless a socket or a
    /// pending reconnection already exists.
    void open(TokenSource token);
    /// Stops for good: cancels every timer, closes with 1000 "client disconnect"; status closed.
    void close();
    /// Sends {type, payload} when open; otherwise drops it with a debug line.
    void send(const QString& type, const QJsonValue& payload);

    Unsubscribe on(const QString& type, Handler handler);
    Unsubscribe onStatusChange(StatusListener listener);

private:
    struct SocketDeleter {
        const QObject* channel;
        void operator()(QWebSocket* socket) const;
    };

    void connectSocket();
    void handleOpened();
    void handleFrame(const QString& text);
    void handleClosed();
    void failOpening(const QString& reason);
    void scheduleReconnection();
    void stopHeartbeat();
    /// Closes a socket whose peer went silent, so the close leads to a reconnection.
    void recycleSocket();
    void setStatus(LiveStatus status, std::optional<AppError> error = std::nullopt);

    static constexpr std::chrono::milliseconds kCloseGrace{2000};

    QUrl m_address;
    Scheduler& m_scheduler;
    TokenSource m_token;
    std::unique_ptr<QWebSocket, SocketDeleter> m_socket;
    LiveStatus m_status = LiveStatus::Idle;
    bool m_stopAsked = false;
    Reconnection m_reconnection;
    Heartbeat m_heartbeat;
    Timer m_closeGrace;
    quint64 m_nextId = 0;
    std::map<quint64, std::pair<QString, Handler>> m_handlers;
    std::map<quint64, StatusListener> m_statusListeners;
};

} // namespace tarnwick
