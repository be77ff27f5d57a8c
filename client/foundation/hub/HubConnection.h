// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/async/Deferred.h"
#include "foundation/async/Task.h"
#include "foundation/http/CancelToken.h"
#include "foundation/hub/HubOptions.h"
#include "foundation/hub/HubTransport.h"
#include "foundation/hub/Negotiation.h"
#include "foundation/net/Heartbeat.h"
#include "foundation/net/ReconnectPolicy.h"
#include "foundation/signalr/HubMessages.h"
#include "foundation/signalr/HubRecords.h"
#include "foundation/timing/Timer.h"
#include "foundation/window/Subscription.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QObject>
#include <map>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace tarnwick {

/// disconnected (never started) → connecting → connected ⇄ reconnecting → closed;
/// connecting → closed when the start fails.
enum class HubState { Disconnected, Connecting, Connected, Reconnecting, Closed };

/// "disconnected", "connecting", "connected", "reconnecting", "closed"
QString hubStateName(HubState state);

/// A client connection to a SignalR hub (JSON protocol): negotiate, then WebSockets or long polling
/// as the options allow and the server offers, the handshake, keep-alive pings and the server
/// time-out (WebSockets), and reconnection on the options' schedule after a loss. Every timer runs
/// on the given scheduler.
///
/// Failures are AppErrors of kind websocket whose message is the failure's text as it stands (a
/// server's "... HubException: MUTED" included); stopping a start that is under way fails it with
/// kind canceled. Invocations pending when the connection goes fail at once and are never sent
/// again. Call stop() before destroying a connection that may have callers waiting: destroying it
/// abandons them without an answer.
class HubConnection final : public QObject {
    Q_OBJECT

public:
    /// Runs for each server invocation of its method, with the call's arguments: an array read in
    /// place, valid while the handler runs.
    using Handler = std::function<void(const JsonNode& arguments)>;

    /// `network` must outlive the connection (the window's network access).
    HubConnection(HubConnectionOptions options, Scheduler& scheduler, QNetworkAccessManager& network,
                  QObject* parent = nullptr);
    ~HubConnection() override;

    HubState state() const { return m_state; }
    /// The server's id of the current connection; empty while not connected.
    QString connectionId() const { return m_connectionId; }
    /// The transport of the current connection, while connected.
    std::optional<HubTransportType> transportType() const;

    /// Connects from the disconnected or closed state; succeeds once connected. A failed start is
    /// not retried: the connection closes and the start fails with the reason.
    [[nodiscard]] AsyncResult<void> start();
    /// Ends the connection for good: a start under way fails (canceled), pending invocations fail,
    /// a reconnection wait is dropped; state closed, and `closed` without error unless the first
    /// start was still under way. Does nothing when already closed or never started.
    void stop();

    /// Calls `handler` for server invocations of `target` (any case) while the subscription lives.
    /// An invocation that expects a reply is answered "Client didn't provide a result.".
    [[nodiscard]] Subscription on(const QString& target, Handler handler);
    /// Calls a hub method and yields its result (null for none). Fails at once, sending nothing,
    /// when not connected.
    [[nodiscard]] AsyncResult<QJsonValue> invoke(const QString& target, const QJsonArray& arguments = {});
    /// Calls a hub method without asking for a reply; fails at once when not connected.
    Result<void> send(const QString& target, const QJsonArray& arguments = {});

signals:
    void stateChanged(tarnwick::HubState state);
    /// The connection was lost and reconnection begins; the loss's reason if it had one.
    void reconnecting(const std::optional<tarnwick::AppError>& error);
    /// A reconnection attempt succeeded: a new connection (new id) to the same hub.
    void reconnected();
    /// A connection that had been established ended for good: closed by the server, retries run
    /// out, or stop(). The reason if there was one. Not emitted for a start that failed.
    void closed(const std::optional<tarnwick::AppError>& error);

private:
    struct Registered {
        QString target;
        // Shared, so a dispatch holds on to a handler that unsubscribes while it runs.
        std::shared_ptr<const Handler> handler;
    };
    using HandlerTable = std::map<quint64, Registered>;

    void beginAttempt();
    void negotiateNext();
    void openTransport(HubTransportType type);
    void transportOpened();
    void transportFailed(HubTransportType type, const AppError& error);
    void attemptFailed(const AppError& error);
    void cancelAttempt();
    void received(const QByteArray& data);
    bool readHandshake();
    void established();
    void dispatch(const signalr::HubMessageView& message);
    void invoked(const signalr::BasicInvocation<JsonNode>& invocation);
    void completed(const signalr::BasicCompletion<JsonNode>& completion);
    void closedByServer(const signalr::Close& close);
    void transportClosed(const std::optional<AppError>& error);
    void lose(const std::optional<AppError>& error, bool mayReconnect);
    void scheduleReconnect();
    void failPending(const AppError& error);
    bool sendMessage(const signalr::HubMessage& message);
    void setState(HubState state);

    HubConnectionOptions m_options;
    Scheduler& m_scheduler;
    QNetworkAccessManager& m_network;
    HubState m_state = HubState::Disconnected;
    // Moves on whenever an attempt begins or a transport is dropped, so late reports of an
    // earlier one are recognised and ignored.
    quint64 m_generation = 0;
    CancelToken m_attemptCancel;
    QString m_attemptToken;
    std::optional<Negotiated> m_negotiated;
    QList<HubTransportType> m_candidates;
    qsizetype m_candidateIndex = 0;
    QStringList m_transportFailures;
    HubTransportPtr m_transport;
    bool m_handshakeDone = false;
    signalr::RecordReader m_reader;
    signalr::MessageReader m_messages;
    // A handler that spins an event loop must not have its records' parse replaced under it.
    bool m_reading = false;
    Timer m_handshakeLimit;
    Heartbeat m_heartbeat;
    Reconnection m_reconnection;
    std::optional<Deferred<void>> m_starting;
    std::map<QString, Deferred<QJsonValue>> m_pending;
    quint64 m_nextInvocationId = 0;
    std::shared_ptr<HandlerTable> m_handlers = std::make_shared<HandlerTable>();
    quint64 m_nextHandlerId = 0;
    QString m_connectionId;
};

} // namespace tarnwick
