// SPDX-License-Identifier: MIT
#include "devservice/hub/HubConnection.h"

#include "foundation/signalr/Handshake.h"

namespace tarnwick::devservice::hub {

namespace {

// Prefix of the close error sent for unreadable input; the detail text is appended to it.
const QString kInvalidData = QStringLiteral("Connection closed with an error. InvalidDataException: ");

// Pings and the silent-client watch share one tick, so a busy service keeps few timers.
constexpr std::chrono::seconds kTick{5};

} // namespace

// Starts in AwaitingTransport. The clock and method handler are held by reference and must outlive
// the connection.
HubConnection::HubConnection(QString connectionId, QString token, HubIdentity identity, Clock& clock,
                             MethodHandler& methods)
    : m_connectionId(std::move(connectionId))
    , m_token(std::move(token))
    , m_identity(identity)
    , m_clock(clock)
    , m_methods(methods) {
}

HubConnection::~HubConnection() = default;

// Only the first call has an effect; a later transport is ignored and destroyed with the argument.
// The handshake timer drops the connection if no handshake has arrived by then.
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

// The state is rechecked before each record because a handler may close the connection midway. The
// first complete record is the handshake and later ones are hub messages. Overflow is checked
// after the records already buffered are handled.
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
        closeWith(kInvalidData + QStringLiteral("The message is too large."), false);
}

// A refused handshake is answered with its error and closed without a Close message.
void HubConnection::handleHandshake(const QByteArray& record) {
    const auto accepted = signalr::decodeHandshakeRequest(record);
    if (!accepted) {
        m_transport->send(signalr::encodeHandshakeResponse({accepted.error().message}));
        m_transport->close();
        finish();
        return;
    }
    // transport->send is called directly here, because the response goes out as the connection
    // becomes Open. The heartbeat starts with the ping clock at now.
    m_handshakeLimit.reset();
    m_state = State::Open;
    m_transport->send(signalr::encodeHandshakeResponse());
    m_lastPing = m_clock.now();
    m_heartbeat = Timer(m_clock, kTick, [this] { beat(); });
    emit opened();
}

// A message that cannot be decoded closes the connection without reconnect. A client Close is not
// answered; the transport just ends.
void HubConnection::handleRecord(const QByteArray& record) {
    const auto message = signalr::decodeMessage(record);
    if (!message) {
        closeWith(kInvalidData + message.error().message, false);
        return;
    }
    if (const auto* invocation = std::get_if<signalr::Invocation>(&*message)) {
        handleInvocation(*invocation);
    } else if (const auto* stream = std::get_if<signalr::StreamInvocation>(&*message)) {
        send(signalr::Completion{stream->invocationId, std::nullopt,
                                 QStringLiteral("This hub has no streaming methods.")});
    } else if (std::holds_alternative<signalr::Close>(*message)) {
        if (m_transport)
            m_transport->close();
        finish();
    }
    // Pings only prove the client is there; other types have nothing to answer here.
}

// The method runs even without an invocation id. A completion follows only when there is an id and
// the connection is still open, since the method itself may have closed it.
void HubConnection::handleInvocation(const signalr::Invocation& invocation) {
    const InvocationResult result = m_methods.invoke(m_identity, invocation.target, invocation.arguments);
    if (!invocation.invocationId || m_state != State::Open)
        return;
    const QString& id = *invocation.invocationId;
    if (!result)
        send(signalr::Completion{id, std::nullopt, result.error()});
    else
        send(signalr::Completion{id, *result, std::nullopt});
}

// Silently dropped once closed or before the handshake.
void HubConnection::send(const signalr::HubMessage& message) {
    if (m_transport && m_state == State::Open)
        m_transport->send(signalr::encodeMessage(message));
}

void HubConnection::sendEvent(const QString& target, const QJsonObject& payload) {
    send(signalr::Invocation{std::nullopt, target, QJsonArray{payload}, {}});
}

void HubConnection::endSession(const QString& code, const QString& message) {
    sendEvent(QStringLiteral("Error"),
              QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}});
    closeWith(std::nullopt, false);
}

// The Close message is sent before finish, because finish marks the state Closed and send would
// then drop it.
void HubConnection::closeWith(const std::optional<QString>& error, bool allowReconnect) {
    if (m_state == State::Closed)
        return;
    send(signalr::Close{error, allowReconnect});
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

// The silent-client check runs only for transports that expect client pings. For example, 30 s
// with nothing received drops the connection. Since the tick is 5 s, pings go out every 15 to 20
// s.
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
        send(signalr::Ping{});
    }
    // Each tick schedules the next by replacing the timer.
    m_heartbeat = Timer(m_clock, kTick, [this] { beat(); });
}

// Runs once; later calls return early, so closed is emitted at most once and both timers are
// cleared.
void HubConnection::finish() {
    if (m_state == State::Closed)
        return;
    m_state = State::Closed;
    m_heartbeat.reset();
    m_handshakeLimit.reset();
    emit closed();
}

} // namespace tarnwick::devservice::hub
