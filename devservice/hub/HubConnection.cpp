// SPDX-License-Identifier: MIT
#include "devservice/hub/HubConnection.h"

namespace tarnwick::devservice::hub {

namespace {

// Pings and the silent-client watch share one tick, so a busy service keeps few timers.
constexpr std::chrono::seconds kTick{5};

} // namespace

HubConnection::HubConnection(QString connectionId, QString token, HubIdentity identity, Clock& clock,
                             MethodHandler& methods)
    : m_connectionId(std::move(connectionId))
    , m_token(std::move(token))
    , m_identity(identity)
    , m_clock(clock)
    , m_methods(methods) {
}

HubConnection::~HubConnection() = default;

void HubConnection::attach(std::unique_ptr<HubTransport> transport) {
    if (m_state != State::AwaitingTransport)
        return;
    m_transport = std::move(transport);
    m_state = State::AwaitingHandshake;
    m_lastReceived = m_clock.now();
    m_handshakeLimit = Timer(m_clock, kHandshakeTimeout, [this] {
        if (m_state == State::AwaitingHandshake)
            drop();
    });
}

void HubConnection::received(const QByteArray& data) {
    if (m_state != State::AwaitingHandshake && m_state != State::Open)
        return;
    m_lastReceived = m_clock.now();
    m_reader.append(data);
    while (m_state == State::AwaitingHandshake || m_state == State::Open) {
        const std::optional<QByteArray> next = m_reader.next();
        if (!next)
            break;
        if (m_state == State::AwaitingHandshake)
            handleHandshake(*next);
        else
            handleRecord(*next);
    }
    if (m_reader.overflowed())
        closeWith(QStringLiteral(
                      "Connection closed with an error. InvalidDataException: The message is too large."),
                  false);
}

void HubConnection::handleHandshake(const QByteArray& record) {
    const auto accepted = readHandshake(record);
    if (!accepted) {
        m_transport->send(hub::record(QJsonObject{{QStringLiteral("error"), accepted.error()}}));
        m_transport->close();
        finish();
        return;
    }
    m_handshakeLimit.reset();
    m_state = State::Open;
    m_transport->send(hub::record(QJsonObject{}));
    m_lastPing = m_clock.now();
    m_heartbeat = Timer(m_clock, kTick, [this] { beat(); });
    emit opened();
}

void HubConnection::handleRecord(const QByteArray& record) {
    const auto message = readMessage(record);
    if (!message) {
        closeWith(QStringLiteral("Connection closed with an error. InvalidDataException: ") + message.error(),
                  false);
        return;
    }
    switch (static_cast<MessageType>(message->type)) {
    case MessageType::Invocation:
        handleInvocation(message->fields);
        break;
    case MessageType::StreamInvocation:
        if (const QJsonValue id = message->fields.value(QStringLiteral("invocationId")); id.isString())
            send(completionError(id.toString(), QStringLiteral("This hub has no streaming methods.")));
        break;
    case MessageType::Close:
        if (m_transport)
            m_transport->close();
        finish();
        break;
    case MessageType::Ping:
    case MessageType::Completion:
    case MessageType::StreamItem:
    case MessageType::CancelInvocation:
    default:
        // Pings only prove the client is there; other types have nothing to answer here.
        break;
    }
}

void HubConnection::handleInvocation(const QJsonObject& fields) {
    const QJsonValue id = fields.value(QStringLiteral("invocationId"));
    const QJsonValue target = fields.value(QStringLiteral("target"));
    const QJsonValue arguments = fields.value(QStringLiteral("arguments"));
    if ((!id.isUndefined() && !id.isString()) || !target.isString() || !arguments.isArray()) {
        closeWith(QStringLiteral("Connection closed with an error. InvalidDataException: "
                                 "An invocation needs a string target and an arguments list."),
                  false);
        return;
    }
    const InvocationResult result = m_methods.invoke(m_identity, target.toString(), arguments.toArray());
    if (!id.isString() || m_state != State::Open)
        return;
    if (!result)
        send(completionError(id.toString(), result.error()));
    else if (*result)
        send(completion(id.toString(), **result));
    else
        send(completionWithoutResult(id.toString()));
}

void HubConnection::send(const QJsonObject& message) {
    if (m_transport && m_state == State::Open)
        m_transport->send(record(message));
}

void HubConnection::sendEvent(const QString& target, const QJsonObject& payload) {
    send(invocation(target, QJsonArray{payload}));
}

void HubConnection::endSession(const QString& code, const QString& message) {
    sendEvent(QStringLiteral("Error"),
              QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}});
    closeWith(std::nullopt, false);
}

void HubConnection::closeWith(const std::optional<QString>& error, bool allowReconnect) {
    if (m_state == State::Closed)
        return;
    send(closeMessage(error, allowReconnect));
    if (m_transport)
        m_transport->close();
    finish();
}

void HubConnection::stop() {
    if (m_state == State::Closed)
        return;
    if (m_transport)
        m_transport->close();
    finish();
}

void HubConnection::drop() {
    if (m_state == State::Closed)
        return;
    if (m_transport)
        m_transport->abort();
    finish();
}

void HubConnection::transportClosed() {
    finish();
}

void HubConnection::beat() {
    if (m_state != State::Open)
        return;
    const QDateTime now = m_clock.now();
    if (m_transport->expectsClientPings() &&
        m_lastReceived.msecsTo(now) >= std::chrono::milliseconds(kClientTimeout).count()) {
        drop();
        return;
    }
    if (m_lastPing.msecsTo(now) >= std::chrono::milliseconds(kPingInterval).count()) {
        m_lastPing = now;
        send(ping());
    }
    m_heartbeat = Timer(m_clock, kTick, [this] { beat(); });
}

void HubConnection::finish() {
    if (m_state == State::Closed)
        return;
    m_state = State::Closed;
    m_heartbeat.reset();
    m_handshakeLimit.reset();
    emit closed();
}

} // namespace tarnwick::devservice::hub
