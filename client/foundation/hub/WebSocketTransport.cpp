// SPDX-License-Identifier: MIT
#include "foundation/hub/WebSocketTransport.h"

#include "foundation/hub/HubFailure.h"
#include "foundation/hub/Negotiation.h"

#include <QUrlQuery>
#include <QWebSocket>

namespace tarnwick {
namespace {

// How long a closing socket may wait for the peer's close reply before it is aborted.
constexpr std::chrono::milliseconds kCloseGrace{2000};

} // namespace

WebSocketTransport::WebSocketTransport(Scheduler& scheduler, std::chrono::milliseconds openLimit,
                                       QObject& keeper, HubTransportEvents events)
    : HubTransport(std::move(events))
    , m_scheduler(scheduler)
    , m_openLimit(openLimit)
    , m_keeper(&keeper) {
}

// Stopping here means a still-open socket is either handed to the keeper to finish its close or
// aborted.
WebSocketTransport::~WebSocketTransport() {
    stop();
}

QUrl WebSocketTransport::socketUrl(const QUrl& url, const QString& accessToken) {
    QUrl socketUrl = url;
    socketUrl.setScheme(url.scheme() == u"https" ? QStringLiteral("wss") : QStringLiteral("ws"));
    if (!accessToken.isEmpty()) {
        QUrlQuery query(socketUrl);
        query.removeAllQueryItems(QStringLiteral("access_token"));
        query.addQueryItem(QStringLiteral("access_token"),
                           QString::fromLatin1(QUrl::toPercentEncoding(accessToken)));
        socketUrl.setQuery(query);
    }
    return socketUrl;
}

void WebSocketTransport::open(const QUrl& url, const QString& accessToken, Opened opened) {
    m_opened = std::move(opened);
    // Browsers can only send the token in the query and other clients send a header; servers
    // read either, so both go.
    m_socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // A successful connect stops the open timer. `opened` is emptied by the exchange, so it runs
    // at most once, whether from here or from failOpening.
    connect(m_socket, &QWebSocket::connected, this, [this] {
        m_openTimer.reset();
        m_open = true;
        if (auto opened = std::exchange(m_opened, {}))
            opened(std::nullopt);
    });
    // Text frames are turned back into UTF-8 bytes, so the events see the same kind of data as
    // from binary frames.
    connect(m_socket, &QWebSocket::textMessageReceived, this,
            [this](const QString& text) { m_events.received(text.toUtf8()); });
    connect(m_socket, &QWebSocket::binaryMessageReceived, this,
            [this](const QByteArray& data) { m_events.received(data); });
    // A connection that breaks without a close frame reads like a clean close (code 1000), but
    // reports a socket error first.
    connect(m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this] { m_socketError = m_socket->errorString(); });
    connect(m_socket, &QWebSocket::disconnected, this, &WebSocketTransport::ended);
    // The socket must be connected within m_openLimit, or the opening fails.
    m_openTimer.start(m_scheduler, m_openLimit, [this] { failOpening(QStringLiteral("no answer in time")); });
    m_socket->open(hubRequest(socketUrl(url, accessToken), accessToken));
}

// Records sent before the socket opens, or after it stopped, are dropped without notice.
void WebSocketTransport::send(const QByteArray& records) {
    if (m_open && !m_stopped)
        m_socket->sendTextMessage(QString::fromUtf8(records));
}

// m_stopped makes this run once. Signals are disconnected before abort() so that the resulting
// disconnected signal cannot reach ended().
void WebSocketTransport::failOpening(const QString& reason) {
    if (m_stopped)
        return;
    m_stopped = true;
    m_openTimer.reset();
    if (m_socket) {
        disconnect(m_socket, nullptr, this, nullptr);
        m_socket->abort();
    }
    if (auto opened = std::exchange(m_opened, {}))
        opened(hubFailure(QStringLiteral("WebSocket failed to connect: %1").arg(reason)));
}

void WebSocketTransport::ended() {
    if (m_stopped)
        return;
    // A disconnect before `connected` is an opening failure, reported through `opened` and not
    // through `closed`.
    if (!m_open) {
        failOpening(m_socket->errorString());
        return;
    }
    m_stopped = true;
    const auto code = m_socket->closeCode();
    std::optional<AppError> error;
    // A socket error wins over the close code. A normal close (1000) with no error reports
    // closed(std::nullopt).
    if (!m_socketError.isEmpty()) {
        error = hubFailure(QStringLiteral("WebSocket closed: %1").arg(m_socketError));
    } else if (code != QWebSocketProtocol::CloseCodeNormal) {
        const QString reason = m_socket->closeReason();
        error = hubFailure(
            reason.isEmpty()
                ? QStringLiteral("WebSocket closed with status code: %1.").arg(int(code))
                : QStringLiteral("WebSocket closed with status code: %1 (%2).").arg(int(code)).arg(reason));
    }
    if (m_events.closed)
        m_events.closed(error);
}

void WebSocketTransport::stop() {
    // Clearing `opened` first means that stopping during the opening never calls it back.
    m_opened = {};
    m_openTimer.reset();
    // True only when connected and not already ended or failed.
    const bool wasOpen = m_open && !m_stopped;
    m_stopped = true;
    if (!m_socket)
        return;
    QWebSocket* socket = std::exchange(m_socket, nullptr);
    disconnect(socket, nullptr, this, nullptr);
    // A socket that never opened or already ended, or one with no keeper left, is aborted and
    // deleted at once.
    if (!wasOpen || !m_keeper) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // The close handshake outlives the transport: the keeper holds the socket till it is done,
    // and a peer that never answers it is cut off after a grace.
    socket->setParent(m_keeper);
    // The grace timer is shared with the disconnected handler. If the peer stays silent for 2 s it
    // aborts the socket, and the disconnected signal that follows deletes the socket.
    auto grace = std::make_shared<Timer>(m_scheduler, kCloseGrace, [socket = QPointer<QWebSocket>(socket)] {
        if (socket)
            socket->abort();
    });
    // The socket is the context object, so this connection goes away with the socket.
    connect(socket, &QWebSocket::disconnected, socket, [socket, grace] {
        grace->reset();
        socket->deleteLater();
    });
    socket->close(QWebSocketProtocol::CloseCodeNormal);
}

} // namespace tarnwick
