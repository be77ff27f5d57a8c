// SPDX-License-Identifier: MIT
#include "foundation/hub/HubConnection.h"

#include "foundation/async/Owned.h"
#include "foundation/hub/HubFailure.h"
#include "foundation/hub/LongPollingTransport.h"
#include "foundation/hub/WebSocketTransport.h"
#include "foundation/signalr/Handshake.h"

#include <QPointer>
#include <QVarLengthArray>

namespace tarnwick {
namespace {

// Returns a Deferred already settled with the error, so a caller can await the result even when no
// work was started, as when start is called while connected.
template <class T> AsyncResult<T> failedAtOnce(const AppError& error) {
    Deferred<T> outcome;
    outcome.settle(std::unexpected(error));
    return outcome.result();
}

} // namespace

QString hubStateName(HubState state) {
    switch (state) {
    case HubState::Disconnected:
        return QStringLiteral("disconnected");
    case HubState::Connecting:
        return QStringLiteral("connecting");
    case HubState::Connected:
        return QStringLiteral("connected");
    case HubState::Reconnecting:
        return QStringLiteral("reconnecting");
    case HubState::Closed:
        return QStringLiteral("closed");
    }
    Q_UNREACHABLE();
    return {};
}

// The heartbeat gets the keep-alive interval and server time-out, a callback that sends a Ping and
// one that loses the connection with a server time-out allowing reconnect; the reconnection policy
// gets the configured delays, spread and random source.
HubConnection::HubConnection(HubConnectionOptions options, Scheduler& scheduler,
                             QNetworkAccessManager& network, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_scheduler(scheduler)
    , m_network(network)
    , m_heartbeat(
          scheduler, {m_options.keepAliveInterval, m_options.serverTimeout, HeartbeatWatch::Silence},
          [this] { sendMessage(signalr::Ping{}); },
          [this] { lose(hubFailure(hubtext::serverTimeout()), true); })
    , m_reconnection(scheduler, ReconnectPolicy::delays(m_options.reconnectDelays, m_options.reconnectSpread,
                                                        m_options.random)) {
}

// Raising the generation makes callbacks of work still in flight find a stale number and return;
// the attempt token is cancelled and the transport dropped.
HubConnection::~HubConnection() {
    ++m_generation;
    m_attemptCancel.cancel();
    m_heartbeat.stop();
    m_transport.reset();
}

// Known only while Connected; during connecting or reconnecting it is none even if a transport
// exists.
std::optional<HubTransportType> HubConnection::transportType() const {
    if (m_state != HubState::Connected || !m_transport)
        return std::nullopt;
    return m_transport->type();
}

// Only Disconnected or Closed may start; the Deferred kept in m_starting is settled later by
// established, attemptFailed or stop.
AsyncResult<void> HubConnection::start() {
    if (m_state != HubState::Disconnected && m_state != HubState::Closed)
        return failedAtOnce<void>(
            hubFailure(QStringLiteral("Cannot start a connection that is not in the 'Disconnected' state.")));
    const Deferred<void> starting;
    m_starting = starting;
    m_reconnection.reset();
    setState(HubState::Connecting);
    // A slot on stateChanged may already have stopped the connection, so the attempt begins only
    // if the state is still Connecting.
    if (m_state == HubState::Connecting)
        beginAttempt();
    return starting.result();
}

// Stopping from Disconnected or Closed does nothing.
void HubConnection::stop() {
    switch (m_state) {
    case HubState::Disconnected:
    case HubState::Closed:
        return;
    case HubState::Connecting: {
        cancelAttempt();
        // Taken out before the state changes, so a slot reacting to Closed finds no start pending;
        // the start then fails with kind Canceled.
        const std::optional<Deferred<void>> starting = std::exchange(m_starting, std::nullopt);
        setState(HubState::Closed);
        if (starting)
            starting->settle(
                std::unexpected(AppError::make(ErrorKind::Canceled, hubtext::stoppedDuringStart())));
        return;
    }
    case HubState::Connected:
    case HubState::Reconnecting: {
        m_reconnection.cancel();
        m_heartbeat.stop();
        cancelAttempt();
        m_connectionId.clear();
        // Slots on stateChanged may delete this object, so closed is emitted only if it survived.
        const QPointer<HubConnection> self(this);
        setState(HubState::Closed);
        // Pending invocations fail after the state is Closed, so a caller resumed by the failure
        // sees the connection as closed.
        failPending(hubFailure(hubtext::invocationCanceled()));
        if (self)
            emit closed(std::nullopt);
        return;
    }
    }
}

// Each registration gets its own id, so one target may have several handlers; the Subscription
// holds only a weak_ptr to the table, so releasing it after the connection is gone does nothing.
Subscription HubConnection::on(const QString& target, Handler handler) {
    const quint64 id = ++m_nextHandlerId;
    m_handlers->emplace(id, Registered{target, std::make_shared<const Handler>(std::move(handler))});
    return Subscription([table = std::weak_ptr<HandlerTable>(m_handlers), id] {
        if (const auto handlers = table.lock())
            handlers->erase(id);
    });
}

// Only while Connected; ids are the decimal text of a counter rising with each call.
AsyncResult<QJsonValue> HubConnection::invoke(const QString& target, const QJsonArray& arguments) {
    if (m_state != HubState::Connected)
        return failedAtOnce<QJsonValue>(hubFailure(hubtext::notConnected()));
    const QString id = QString::number(m_nextInvocationId++);
    const Deferred<QJsonValue> reply;
    // Registered before sending; settled by completed when the matching Completion arrives, or by
    // failPending on loss or stop.
    m_pending.emplace(id, reply);
    sendMessage(signalr::Invocation{id, target, arguments, {}});
    return reply.result();
}

Result<void> HubConnection::send(const QString& target, const QJsonArray& arguments) {
    if (m_state != HubState::Connected)
        return std::unexpected(hubFailure(hubtext::notConnected()));
    // No invocation id, so the server sends no completion back.
    sendMessage(signalr::Invocation{std::nullopt, target, arguments, {}});
    return {};
}

// One attempt: negotiate, open the first transport that works (negotiating again before each
// next one), then the handshake.
void HubConnection::beginAttempt() {
    // Any earlier attempt is cancelled first; the access token is read once here and used for
    // every negotiation of this attempt.
    cancelAttempt();
    m_attemptCancel = CancelToken();
    m_attemptToken = m_options.accessToken ? m_options.accessToken() : QString();
    m_candidates.clear();
    m_candidateIndex = 0;
    m_transportFailures.clear();
    const QUrl& url = m_options.url;
    // Only http and https addresses are accepted; anything else fails the attempt without touching
    // the network.
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https")) {
        attemptFailed(hubFailure(QStringLiteral("The hub address must be an http or https address.")));
        return;
    }
    negotiateNext();
}

void HubConnection::cancelAttempt() {
    ++m_generation;
    m_attemptCancel.cancel();
    m_handshakeLimit.reset();
    m_transport.reset();
    m_negotiated.reset();
}

void HubConnection::negotiateNext() {
    // The callback compares this number with the current generation and ignores results from an
    // attempt cancelled in between.
    const quint64 generation = m_generation;
    NegotiateRequest request{m_options.url, m_attemptToken, m_options.requestTimeout, m_attemptCancel};
    startOwned(
        this, negotiate(m_network, m_scheduler, std::move(request)),
        [this, generation](const Result<Negotiated>& negotiated) {
            if (generation != m_generation)
                return;
            if (!negotiated) {
                attemptFailed(negotiated.error());
                return;
            }
            m_negotiated = *negotiated;
            // The candidate list is built only on the attempt's first negotiation, keeping the
            // server's order filtered by the client's allowed set: a server offering WebSockets
            // then LongPolling to a client allowing only LongPolling gives one candidate; later
            // negotiations just refresh m_negotiated.
            if (m_candidateIndex == 0 && m_candidates.isEmpty()) {
                for (const HubTransportType type : negotiated->transports) {
                    if (m_options.transports.contains(type))
                        m_candidates << type;
                }
                if (m_candidates.isEmpty()) {
                    attemptFailed(hubFailure(QStringLiteral(
                        "None of the transports supported by the client are supported by the server.")));
                    return;
                }
            }
            openTransport(m_candidates.at(m_candidateIndex));
        });
}

void HubConnection::openTransport(HubTransportType type) {
    // Incoming data goes to received and closure to transportClosed.
    HubTransportEvents events{[this](const QByteArray& data) { received(data); },
                              [this](const std::optional<AppError>& error) {
                                  transportClosed(error);
                              }};
    if (type == HubTransportType::WebSockets) {
        m_transport.reset(
            new WebSocketTransport(m_scheduler, m_options.handshakeTimeout, *this, std::move(events)));
    } else {
        // Long polling gets a function that reads the access token afresh for each request.
        m_transport.reset(new LongPollingTransport(
            m_network, m_scheduler, {m_options.requestTimeout, m_options.pollTimeout},
            [this] { return m_options.accessToken ? m_options.accessToken() : QString(); },
            std::move(events)));
    }
    // Clearing these makes the new transport's first record be read as the handshake answer.
    m_handshakeDone = false;
    m_reader.clear();
    const quint64 generation = m_generation;
    // A token from negotiation takes precedence over the one read at the start of the attempt.
    const QString token = m_negotiated->accessToken.value_or(m_attemptToken);
    m_transport->open(transportUrl(m_negotiated->url, m_negotiated->connectionToken), token,
                      [this, generation, type](const std::optional<AppError>& failure) {
                          if (generation != m_generation)
                              return;
                          if (failure)
                              transportFailed(type, *failure);
                          else
                              transportOpened();
                      });
}

void HubConnection::transportFailed(HubTransportType type, const AppError& error) {
    const QString name = hubTransportName(type);
    m_options.logger.warn(QStringLiteral("Failed to start the transport '%1': %2").arg(name, error.message));
    // Collected for the final error, which lists every transport's failure when all candidates
    // have failed.
    m_transportFailures << QStringLiteral("%1 failed: %2").arg(name, error.message);
    // The failed transport's connection is gone with it; the next transport negotiates anew.
    ++m_generation;
    m_transport.reset();
    m_negotiated.reset();
    if (++m_candidateIndex >= m_candidates.size()) {
        attemptFailed(hubFailure(
            QStringLiteral("Unable to connect to the server with any of the available transports. %1")
                .arg(m_transportFailures.join(u' '))));
        return;
    }
    negotiateNext();
}

void HubConnection::transportOpened() {
    const quint64 generation = m_generation;
    // The handshake time-out starts before the request is sent, and fails the attempt only if that
    // generation is still current.
    m_handshakeLimit.start(m_scheduler, m_options.handshakeTimeout, [this, generation] {
        if (generation == m_generation)
            attemptFailed(hubFailure(hubtext::handshakeTimeout()));
    });
    m_transport->send(signalr::encodeHandshakeRequest());
}

// Connecting ends in Closed with the start failing with this error; Reconnecting schedules the
// next try; in any other state the attempt is only cancelled.
void HubConnection::attemptFailed(const AppError& error) {
    cancelAttempt();
    if (m_state == HubState::Connecting) {
        m_options.logger.error(QStringLiteral("Failed to start the connection: %1").arg(error.message));
        const std::optional<Deferred<void>> starting = std::exchange(m_starting, std::nullopt);
        setState(HubState::Closed);
        if (starting)
            starting->settle(std::unexpected(error));
    } else if (m_state == HubState::Reconnecting) {
        m_options.logger.warn(QStringLiteral("Reconnection attempt %1 failed: %2")
                                  .arg(m_reconnection.attempt())
                                  .arg(error.message));
        scheduleReconnect();
    }
}

void HubConnection::received(const QByteArray& data) {
    // Bytes collect in the reader until a whole record is present; before the handshake the first
    // record must be its answer, and afterwards any data counts as heard by the heartbeat.
    m_reader.append(data);
    if (!m_handshakeDone) {
        if (!readHandshake())
            return;
    } else {
        m_heartbeat.heard();
    }
    if (m_reading)
        return; // the loop below, further up the stack, reads what just arrived
    const QPointer<HubConnection> self(this);
    const quint64 generation = m_generation;
    m_reading = true;
    // The loop ends when this object is destroyed or a handler stopped or lost the connection,
    // which raises the generation.
    while (self && generation == m_generation) {
        const std::optional<QByteArrayView> record = m_reader.nextView();
        if (!record)
            break;
        const auto message = m_messages.read(*record);
        if (!message) {
            m_options.logger.error(
                QStringLiteral("Closing: a message could not be read: %1").arg(message.error().message));
            // Cleared before lose, since lose may begin new work that reads again.
            m_reading = false;
            lose(hubFailure(message.error()), true);
            return;
        }
        dispatch(*message);
    }
    if (!self)
        return;
    m_reading = false;
    // An oversize record ends the connection only if it is still the same generation.
    if (generation == m_generation && m_reader.overflowed())
        lose(hubFailure(QStringLiteral("The server sent a record larger than allowed.")), true);
}

// True once the handshake is done and the connection still stands, so that records after the
// answer can be read.
bool HubConnection::readHandshake() {
    // An incomplete answer waits for more data; one too large fails the attempt.
    const std::optional<QByteArray> record = m_reader.next();
    if (!record) {
        if (m_reader.overflowed())
            attemptFailed(hubFailure(QStringLiteral("The handshake answer is larger than allowed.")));
        return false;
    }
    const auto answer = signalr::decodeHandshakeResponse(*record);
    if (!answer) {
        attemptFailed(hubFailure(answer.error()));
        return false;
    }
    if (answer->error) {
        attemptFailed(hubFailure(signalr::handshakeErrorText(*answer->error)));
        return false;
    }
    m_handshakeDone = true;
    m_handshakeLimit.reset();
    const QPointer<HubConnection> self(this);
    const quint64 generation = m_generation;
    established();
    // established emits signals whose slots may stop or delete the connection, so reading
    // continues only if neither happened.
    return self && generation == m_generation;
}

void HubConnection::established() {
    // The connection id comes from the negotiation that opened this transport.
    m_connectionId = m_negotiated->connectionId;
    m_reconnection.reset();
    // Long polling has neither pings nor a server time-out.
    if (m_transport->type() == HubTransportType::WebSockets) {
        m_heartbeat.start();
        // The first Ping goes out at once, without waiting for the keep-alive interval.
        sendMessage(signalr::Ping{});
    }
    // Read before the state changes to Connected, since it decides between emitting reconnected
    // and settling the start.
    const bool wasReconnecting = m_state == HubState::Reconnecting;
    const std::optional<Deferred<void>> starting = std::exchange(m_starting, std::nullopt);
    const QPointer<HubConnection> self(this);
    setState(HubState::Connected);
    if (!self)
        return;
    if (wasReconnecting)
        emit reconnected();
    else if (starting)
        starting->settle({});
}

void HubConnection::dispatch(const signalr::HubMessageView& message) {
    if (const auto* invocation = std::get_if<signalr::BasicInvocation<JsonNode>>(&message))
        invoked(*invocation);
    else if (const auto* completion = std::get_if<signalr::BasicCompletion<JsonNode>>(&message))
        completed(*completion);
    else if (const auto* close = std::get_if<signalr::Close>(&message))
        closedByServer(*close);
    // Pings only prove the server is there; streams are not used, and unknown types are ignored.
}

void HubConnection::invoked(const signalr::BasicInvocation<JsonNode>& invocation) {
    // Handlers are copied out before any is called, so subscribing or unsubscribing inside a
    // handler does not disturb this loop.
    QVarLengthArray<std::shared_ptr<const Handler>, 4> handlers;
    for (const auto& [id, registered] : *m_handlers) {
        // Names match ignoring case, so "ReceiveMessage" and "receivemessage" both match; the size
        // check rules out most others first.
        if (registered.target.size() == invocation.target.size() &&
            registered.target.compare(invocation.target, Qt::CaseInsensitive) == 0)
            handlers.push_back(registered.handler);
    }
    if (handlers.empty())
        m_options.logger.warn(
            QStringLiteral("No client method with the name '%1' found.").arg(invocation.target));
    const QPointer<HubConnection> self(this);
    const quint64 generation = m_generation;
    for (const auto& handler : handlers) {
        // A handler that throws is logged, and the remaining handlers still run.
        try {
            (*handler)(invocation.arguments);
        } catch (...) {
            if (self)
                m_options.logger.error(
                    QStringLiteral("A callback for the method '%1' threw an error.").arg(invocation.target));
        }
        // A handler that deleted the connection or made it lose or stop ends the loop, and no
        // completion is sent.
        if (!self || generation != m_generation)
            return;
    }
    // Handlers return nothing, so a call that waits for a result gets the official refusal.
    if (invocation.invocationId)
        sendMessage(signalr::Completion{*invocation.invocationId, std::nullopt, hubtext::noResult()});
}

void HubConnection::completed(const signalr::BasicCompletion<JsonNode>& completion) {
    // A completion with an unknown id is ignored.
    const auto found = m_pending.find(completion.invocationId);
    if (found == m_pending.end())
        return;
    const Deferred<QJsonValue> reply = found->second;
    // Erased before settling, since the resumed caller may invoke again.
    m_pending.erase(found);
    if (completion.error)
        reply.settle(std::unexpected(hubFailure(*completion.error)));
    else
        reply.settle(completion.result ? completion.result->toQt() : QJsonValue(QJsonValue::Null));
}

void HubConnection::closedByServer(const signalr::Close& close) {
    const std::optional<AppError> error =
        close.error ? std::optional(hubFailure(hubtext::closeError(*close.error))) : std::nullopt;
    // When the server allows it, the loss may lead to reconnecting; otherwise a Close is sent back
    // first and the connection ends without reconnecting.
    if (close.allowReconnect) {
        lose(error, true);
        return;
    }
    sendMessage(signalr::Close{});
    lose(error, false);
}

void HubConnection::transportClosed(const std::optional<AppError>& error) {
    // A close before the handshake fails the attempt, with a default message when the transport
    // gave no error.
    if (!m_handshakeDone) {
        attemptFailed(error.value_or(hubFailure(hubtext::closedDuringStart())));
        return;
    }
    lose(error, true);
}

void HubConnection::lose(const std::optional<AppError>& error, bool mayReconnect) {
    // Only a Connected connection can be lost; later calls after the state moved on do nothing.
    if (m_state != HubState::Connected)
        return;
    m_heartbeat.stop();
    cancelAttempt();
    m_connectionId.clear();
    // Reconnecting also needs at least one configured delay; with none, every loss ends in Closed.
    const bool reconnect = mayReconnect && !m_options.reconnectDelays.empty();
    m_options.logger.warn(error ? QStringLiteral("Connection lost: %1").arg(error->message)
                                : QStringLiteral("Connection ended by the server."));
    const QPointer<HubConnection> self(this);
    // The state changes before pending invocations fail and before any signal, so slots and
    // resumed callers all see the new state.
    setState(reconnect ? HubState::Reconnecting : HubState::Closed);
    failPending(hubFailure(hubtext::invocationCanceled()));
    if (!self)
        return;
    if (!reconnect) {
        emit closed(error);
        return;
    }
    emit reconnecting(error);
    // A slot on reconnecting may have stopped or deleted the connection, so the next try is
    // scheduled only if it is still reconnecting.
    if (self && m_state == HubState::Reconnecting)
        scheduleReconnect();
}

void HubConnection::scheduleReconnect() {
    // schedule returns false when the policy has no delay left; then the connection closes without
    // an error.
    if (m_reconnection.schedule([this] {
            if (m_state == HubState::Reconnecting)
                beginAttempt();
        }))
        return;
    m_options.logger.warn(
        QStringLiteral("Reconnection gave up after %1 failed attempts.").arg(m_reconnection.attempt() - 1));
    const QPointer<HubConnection> self(this);
    setState(HubState::Closed);
    if (self)
        emit closed(std::nullopt);
}

void HubConnection::failPending(const AppError& error) {
    // Settling resumes the callers, who may invoke again or even let go of this connection.
    const auto pending = std::exchange(m_pending, {});
    for (const auto& [id, reply] : pending)
        reply.settle(std::unexpected(error));
}

bool HubConnection::sendMessage(const signalr::HubMessage& message) {
    // With no transport the message is dropped and false is returned.
    if (!m_transport)
        return false;
    m_transport->send(signalr::encodeMessage(message));
    // Tells the heartbeat that something was sent.
    m_heartbeat.sent();
    return true;
}

// stateChanged is emitted only on a real change; callers hold a QPointer across this call because
// its slots may stop or delete the connection.
void HubConnection::setState(HubState state) {
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

} // namespace tarnwick
