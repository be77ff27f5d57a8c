// SPDX-License-Identifier: MIT
#include "foundation/account/LiveChannel.h"

#include "foundation/logging/Logger.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QWebSocket>
#include <exception>

namespace tarnwick {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

// Built once on first call and shared by every log line here, under the child name "ws".
const Logger& wsLog() {
    static const Logger logger = Logger::app().child(u"ws");
    return logger;
}

// The frame types the service sends; anything else is ignored.
bool isServiceType(const QString& type) {
    static const QStringList types{
        QStringLiteral("MESSAGE_RECEIVED"), QStringLiteral("MESSAGE_UPDATED"),
        QStringLiteral("USER_ONLINE"),      QStringLiteral("USER_OFFLINE"),
        QStringLiteral("ROOM_JOINED"),      QStringLiteral("ROOM_LEFT"),
        QStringLiteral("ROOM_UPDATED"),     QStringLiteral("NOTIFICATION_RECEIVED"),
        QStringLiteral("GIFT_RECEIVED"),    QStringLiteral("VOICE_ROOM_UPDATED"),
    };
    return types.contains(type);
}

} // namespace

QString liveStatusName(LiveStatus status) {
    switch (status) {
    case LiveStatus::Idle:
        return QStringLiteral("idle");
    case LiveStatus::Connecting:
        return QStringLiteral("connecting");
    case LiveStatus::Open:
        return QStringLiteral("open");
    case LiveStatus::Reconnecting:
        return QStringLiteral("reconnecting");
    case LiveStatus::Closed:
        return QStringLiteral("closed");
    case LiveStatus::Error:
        return QStringLiteral("error");
    }
    Q_UNREACHABLE();
    return {};
}

void LiveChannel::SocketDeleter::operator()(QWebSocket* socket) const {
    // Often inside one of the socket's own signals: cut it off from the channel and let the event
    // loop delete it. Its error line stays, since Qt reports a refused connection after the close.
    QObject::disconnect(socket, nullptr, channel, nullptr);
    socket->deleteLater();
}

// The socket starts empty, with a deleter bound to this channel. Reconnection waits are jittered
// between 1000 and 30000 ms. The heartbeat gets a 25000 ms interval and a 10000 ms time-out; it
// sends PING frames through send, and on time-out it recycles the socket.
LiveChannel::LiveChannel(QUrl address, Scheduler& scheduler, RandomSource random, QObject* parent)
    : QObject(parent)
    , m_address(std::move(address))
    , m_scheduler(scheduler)
    , m_socket(nullptr, SocketDeleter{this})
    // Attempts are unlimited, so there is no point at which the channel settles in error.
    , m_reconnection(scheduler, ReconnectPolicy::jittered(milliseconds(LiveConnectionConstants::baseDelayMs),
                                                          milliseconds(LiveConnectionConstants::maxDelayMs),
                                                          std::move(random)))
    , m_heartbeat(
          scheduler,
          {milliseconds(LiveConnectionConstants::heartbeatIntervalMs),
           milliseconds(LiveConnectionConstants::heartbeatTimeoutMs), HeartbeatWatch::Answer},
          [this] { send(QStringLiteral("PING"), QJsonObject()); },
          [this] {
              wsLog().warn(QStringLiteral("Heartbeat timed out; recycling socket"));
              recycleSocket();
          }) {
}

// Stops the reconnection and heartbeat timers first, since their callbacks capture this channel.
LiveChannel::~LiveChannel() {
    m_reconnection.cancel();
    stopHeartbeat();
}

// The token source is replaced on every call, even while a socket exists, so the next attempt
// reads the new one; clearing the stop flag allows reconnection again after an earlier close.
void LiveChannel::open(TokenSource token) {
    m_token = std::move(token);
    m_stopAsked = false;
    if (m_socket || m_reconnection.pending())
        return;
    // A fresh start counts from attempt 0, so connectSocket reports Connecting rather than
    // Reconnecting.
    m_reconnection.reset();
    connectSocket();
}

// Resetting the socket runs its deleter, which cuts it off from this channel, so handleClosed
// never runs for it; that is why Closed is set here.
void LiveChannel::close() {
    m_stopAsked = true;
    m_reconnection.cancel();
    stopHeartbeat();
    if (m_socket) {
        m_socket->close(QWebSocketProtocol::CloseCodeNormal, QStringLiteral("client disconnect"));
        m_socket.reset();
    }
    setStatus(LiveStatus::Closed);
}

void LiveChannel::send(const QString& type, const QJsonValue& payload) {
    // Frames sent while the socket is still connecting are dropped too; nothing is queued.
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState) {
        wsLog().debug(QStringLiteral("Dropped %1 - socket not open").arg(type));
        return;
    }
    // Compact JSON with sorted keys, e.g. type "PING" with an empty object gives
    // {"payload":{},"type":"PING"}.
    const QJsonObject frame{{"type", type}, {"payload", payload}};
    m_socket->sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
}

// Ids come from one counter shared with status listeners and start at 1. The map keeps ids
// ordered, so handlers run in registration order. The returned function captures this channel, and
// erasing an id twice does nothing.
LiveChannel::Unsubscribe LiveChannel::on(const QString& type, Handler handler) {
    const quint64 id = ++m_nextId;
    m_handlers.emplace(id, std::pair{type, std::move(handler)});
    return [this, id] {
        m_handlers.erase(id);
    };
}

LiveChannel::Unsubscribe LiveChannel::onStatusChange(StatusListener listener) {
    const quint64 id = ++m_nextId;
    m_statusListeners.emplace(id, std::move(listener));
    return [this, id] {
        m_statusListeners.erase(id);
    };
}

void LiveChannel::connectSocket() {
    // Cancels any pending attempt, so a direct call never leaves a second timer that would open
    // another socket.
    m_reconnection.cancel();
    QUrl url = m_address;
    // The token is read again for each attempt and replaces the address's query; an absent or
    // empty token leaves the address as it is.
    if (const std::optional<QString> token = m_token ? m_token() : std::nullopt; token && !token->isEmpty()) {
        url.setQuery(QStringLiteral("token=") + QString::fromLatin1(QUrl::toPercentEncoding(*token)));
    }
    setStatus(m_reconnection.attempt() == 0 ? LiveStatus::Connecting : LiveStatus::Reconnecting);
    // A bad address, or a scheme other than ws or wss, fails without a socket and still schedules
    // another attempt.
    if (!url.isValid() || (url.scheme() != u"ws" && url.scheme() != u"wss")) {
        failOpening(QStringLiteral("invalid address"));
        return;
    }
    m_socket.reset(new QWebSocket());
    QWebSocket& socket = *m_socket;
    QObject::connect(&socket, &QWebSocket::connected, this, &LiveChannel::handleOpened);
    QObject::connect(&socket, &QWebSocket::textMessageReceived, this, &LiveChannel::handleFrame);
    // The socket itself is the context, not the channel, so this connection survives the deleter's
    // disconnect and dies with the socket, which keeps the captured reference valid.
    QObject::connect(
        &socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), &socket,
        [&socket] { wsLog().warn(QStringLiteral("socket error"), QJsonValue(socket.errorString())); });
    QObject::connect(&socket, &QWebSocket::disconnected, this, &LiveChannel::handleClosed);
    socket.open(url);
}

void LiveChannel::handleOpened() {
    // A successful open resets the attempt count; the heartbeat runs only while the socket is
    // open.
    m_reconnection.reset();
    setStatus(LiveStatus::Open);
    m_heartbeat.start();
}

void LiveChannel::handleFrame(const QString& text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        wsLog().warn(QStringLiteral("Dropped unparseable frame"));
        return;
    }
    const QString type = document.object().value(QLatin1String("type")).toString();
    // PONG is handled before the type filter, since it is not a service type.
    if (type == u"PONG") {
        m_heartbeat.heard();
        return;
    }
    if (!isServiceType(type)) {
        wsLog().debug(QStringLiteral("Ignoring unknown event: %1").arg(type));
        return;
    }
    const QJsonValue payload = document.object().value(QLatin1String("payload"));
    // A copy: a handler may unregister itself or others while the frame is handed out.
    const auto handlers = m_handlers;
    // Handlers run in registration order; a handler that throws is logged, and the rest still run.
    for (const auto& [id, entry] : handlers) {
        if (entry.first != type)
            continue;
        try {
            entry.second(payload);
        } catch (...) {
            wsLog().error(QStringLiteral("Handler for %1 threw").arg(type));
        }
    }
}

void LiveChannel::handleClosed() {
    stopHeartbeat();
    // Code and reason are read before the reset hands the socket to deleteLater; with no socket
    // the code is 0.
    const int code = m_socket ? m_socket->closeCode() : 0;
    const QString reason = m_socket ? m_socket->closeReason() : QString();
    m_socket.reset();
    if (m_stopAsked) {
        setStatus(LiveStatus::Closed);
        return;
    }
    wsLog().warn(QStringLiteral("socket closed (%1)").arg(code), QJsonValue(reason));
    scheduleReconnection();
}

void LiveChannel::failOpening(const QString& reason) {
    // Listeners first see Error with this cause, then Reconnecting once the retry is scheduled.
    AppError error = AppError::make(ErrorKind::Websocket, QStringLiteral("Live connection failed"));
    error.cause = reason;
    setStatus(LiveStatus::Error, error);
    scheduleReconnection();
}

void LiveChannel::scheduleReconnection() {
    if (m_stopAsked)
        return;
    // If the reconnection refuses to schedule, the status becomes Error with no error value.
    if (!m_reconnection.schedule([this] { connectSocket(); })) {
        setStatus(LiveStatus::Error);
        return;
    }
    setStatus(LiveStatus::Reconnecting);
}

void LiveChannel::recycleSocket() {
    if (!m_socket)
        return;
    // The QPointer turns null once the socket is deleted. If close already led handleClosed to
    // drop this socket, no timer starts; otherwise the socket is aborted after 2000 ms if it is
    // still the current one.
    const QPointer<QWebSocket> closing(m_socket.get());
    closing->close();
    // A peer that has gone quiet may never answer the close; then the connection is dropped.
    if (m_socket.get() == closing)
        m_closeGrace.start(m_scheduler, kCloseGrace, [this, closing] {
            if (closing && m_socket.get() == closing)
                closing->abort();
        });
}

void LiveChannel::stopHeartbeat() {
    m_heartbeat.stop();
    // The close-grace timer is reset as well, so no abort fires after a close, a drop or
    // destruction.
    m_closeGrace.reset();
}

void LiveChannel::setStatus(LiveStatus status, std::optional<AppError> error) {
    // An unchanged status notifies nobody, and any error passed with it is dropped. Listeners are
    // copied so that one may unsubscribe while it is being called.
    if (m_status == status)
        return;
    m_status = status;
    wsLog().debug(QStringLiteral("status -> %1").arg(liveStatusName(status)));
    const auto listeners = m_statusListeners;
    for (const auto& [id, listener] : listeners)
        listener(status, error);
}

} // namespace tarnwick
