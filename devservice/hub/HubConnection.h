// SPDX-License-Identifier: MIT
#pragma once

#include "devservice/core/Clock.h"
#include "devservice/hub/HubTransport.h"
#include "foundation/signalr/HubMessages.h"
#include "foundation/signalr/HubRecords.h"

#include <QJsonArray>
#include <QObject>
#include <QUuid>
#include <expected>
#include <memory>

namespace tarnwick::devservice::hub {

/// Who a hub connection speaks for.
struct HubIdentity {
    QUuid participantId;
    QUuid roomId;
};

/// A reply to an invocation: a result (or none), or the full error text the caller receives.
using InvocationResult = std::expected<std::optional<QJsonValue>, QString>;

/// Runs the hub methods a client invokes.
class MethodHandler {
public:
    MethodHandler() = default;
    MethodHandler(const MethodHandler&) = delete;
    MethodHandler& operator=(const MethodHandler&) = delete;
    virtual ~MethodHandler() = default;

    virtual InvocationResult invoke(const HubIdentity& caller, const QString& method,
                                    const QJsonArray& arguments) = 0;
};

/// One logical hub connection: created by negotiate, carried by one transport, opened by the
/// handshake, then invocations in and events out, with pings and a watch on silent clients.
class HubConnection final : public QObject, private TransportListener {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kPingInterval{15};
    static constexpr std::chrono::seconds kClientTimeout{30};
    static constexpr std::chrono::seconds kHandshakeTimeout{15};

    HubConnection(QString connectionId, QString token, HubIdentity identity, Clock& clock,
                  MethodHandler& methods);
    ~HubConnection() override;

    const QString& connectionId() const { return m_connectionId; }
    const QString& token() const { return m_token; }
    const HubIdentity& identity() const { return m_identity; }
    HubTransport* transport() const { return m_transport.get(); }
    bool isOpen() const { return m_state == State::Open; }
    bool isClosed() const { return m_state == State::Closed; }

    /// Where the transport of this connection reports what it receives.
    TransportListener& listener() { return *this; }
    /// Gives the connection its transport; a connection takes exactly one.
    void attach(std::unique_ptr<HubTransport> transport);
    /// Sends an event (an invocation without id) once the handshake is done.
    void sendEvent(const QString& target, const QJsonObject& payload);
    /// The session behind the connection ended: an `Error` event with the code, then a close.
    void endSession(const QString& code, const QString& message);
    /// Closes from the service's side with a close message.
    void closeWith(const std::optional<QString>& error, bool allowReconnect);
    /// The client asked to stop (a long-polling DELETE): the transport ends without a close message.
    void stop();
    /// Drops the transport without a word, as a broken network would.
    void drop();

signals:
    /// The handshake succeeded.
    void opened();
    /// The connection is over, whichever side ended it.
    void closed();

private:
    enum class State { AwaitingTransport, AwaitingHandshake, Open, Closed };

    QString m_connectionId;
    QString m_token;
    HubIdentity m_identity;
    Clock& m_clock;
    MethodHandler& m_methods;
    std::unique_ptr<HubTransport> m_transport;
    State m_state = State::AwaitingTransport;
    signalr::RecordReader m_reader;
    Timer m_heartbeat;
    Timer m_handshakeLimit;
    QDateTime m_lastReceived;
    QDateTime m_lastPing;

    void received(const QByteArray& data) override;
    void transportClosed() override;
    void handleRecord(const QByteArray& record);
    void handleHandshake(const QByteArray& record);
    void handleInvocation(const signalr::Invocation& invocation);
    void send(const signalr::HubMessage& message);
    void beat();
    void finish();
};

} // namespace tarnwick::devservice::hub
