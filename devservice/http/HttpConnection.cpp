// SPDX-License-Identifier: MIT
#include "devservice/http/HttpConnection.h"

#include <QMetaObject>
#include <exception>

namespace tarnwick::devservice::http {

namespace {

// Room for a full head plus some body; the kernel holds the rest, which slows a flooding client.
constexpr qint64 kReadBuffer = 64 * 1024;

// Finds whichever blank line comes first, CRLFCRLF or LFLF, and sets separator to its length so
// the caller can consume end + separator bytes. For "GET / HTTP/1.1\r\n\r\n", crlf is 14 and no
// "\n\n" exists, so it returns 14 with separator 4. With neither present it returns -1.
qsizetype headEnd(QByteArrayView data, qsizetype& separator) {
    const qsizetype crlf = data.indexOf("\r\n\r\n");
    const qsizetype lf = data.indexOf("\n\n");
    if (crlf >= 0 && (lf < 0 || crlf <= lf)) {
        separator = 4;
        return crlf;
    }
    separator = 2;
    return lf;
}

} // namespace

// send forwards to answer, which writes only while this serial is still the pending one. A late or
// repeated send therefore returns false and writes nothing.
Responder::Responder(HttpConnection* connection, quint64 serial)
    : m_connection(connection)
    , m_serial(serial) {
}

bool Responder::send(const HttpResponse& response) const {
    return m_connection && m_connection->answer(m_serial, response);
}

bool Responder::isOpen() const {
    return m_connection && m_connection->awaits(m_serial);
}

// The socket is reparented so it is deleted with the connection. The read buffer is kept at least
// maxHeadBytes + 4 so readHead's peek can see a head of the maximum size plus its separator. The
// queued process at the end handles bytes that arrived before the signals were connected.
HttpConnection::HttpConnection(QTcpSocket* socket, const ConnectionHandlers& handlers, const Limits& limits,
                               Clock& clock, std::chrono::milliseconds idleLimit, QObject* parent)
    : QObject(parent)
    , m_socket(socket)
    , m_handlers(handlers)
    , m_limits(limits)
    , m_clock(clock)
    , m_idleLimit(idleLimit) {
    m_socket->setParent(this);
    m_socket->setReadBufferSize(std::max<qint64>(kReadBuffer, m_limits.maxHeadBytes + 4));
    connect(m_socket, &QTcpSocket::readyRead, this, &HttpConnection::process);
    connect(m_socket, &QTcpSocket::disconnected, this, &HttpConnection::close);
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::RemoteHostClosedError ||
            m_socket->state() != QAbstractSocket::ConnectedState)
            close();
    });
    armIdle();
    scheduleProcess();
}

HttpConnection::~HttpConnection() = default;

// m_scheduled folds repeated requests into one queued run. Queuing also keeps an answer given from
// inside the request handler from re-entering process on the same stack.
void HttpConnection::scheduleProcess() {
    if (m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_scheduled = false;
            process();
        },
        Qt::QueuedConnection);
}

// Each arm replaces the previous timer. Expiry closes the connection unless it is Waiting, so a
// slow handler is never cut off by the idle limit.
void HttpConnection::armIdle() {
    m_idle = Timer(m_clock, m_idleLimit, [this] {
        if (m_phase != Phase::Waiting)
            close();
    });
}

// readHead and readBody return true when they moved to a next phase and false when they must wait
// or stop. Waiting, Closing and Closed end the loop, leaving pipelined bytes in the socket until
// answer schedules another run.
void HttpConnection::process() {
    while (m_socket && m_socket->state() == QAbstractSocket::ConnectedState) {
        if (m_phase == Phase::Head) {
            if (!readHead())
                return;
        } else if (m_phase == Phase::Body) {
            if (!readBody())
                return;
        } else {
            return;
        }
    }
}

bool HttpConnection::readHead() {
    // Stray line breaks between requests are allowed and skipped.
    while (m_socket->bytesAvailable() > 0) {
        char c = 0;
        if (!m_socket->peek(&c, 1) || (c != '\r' && c != '\n'))
            break;
        m_socket->read(&c, 1);
    }
    if (m_socket->bytesAvailable() == 0)
        return false;
    // Peeking leaves the head in the socket until it has been accepted. Taking 4 extra bytes finds
    // the separator after a head of exactly maxHeadBytes. With no separator, more than the limit
    // gives 431; anything less waits for more data.
    const QByteArray peeked = m_socket->peek(m_limits.maxHeadBytes + 4);
    qsizetype separator = 0;
    const qsizetype end = headEnd(peeked, separator);
    if (end < 0) {
        if (peeked.size() > m_limits.maxHeadBytes)
            fail(ParseError{431, "Request head too large"});
        return false;
    }
    auto head = parseHead(QByteArrayView(peeked).first(end), m_limits);
    if (!head) {
        fail(head.error());
        return false;
    }
    head->peer = m_socket->peerAddress();
    // An upgrade is only diverted when both handlers are set; otherwise it is served as an
    // ordinary request.
    if (head->isWebSocketUpgrade() && m_handlers.vetUpgrade && m_handlers.upgrade) {
        if (auto refusal = m_handlers.vetUpgrade(*head)) {
            // A refused upgrade consumes its head, and the connection answers and closes.
            m_socket->read(end + separator);
            m_keepAlive = false;
            write(*refusal, false);
            return false;
        }
        // The WebSocket side reads the upgrade request itself, so it is left in the socket.
        m_idle.reset();
        // Closed makes a later close() do nothing. Unparenting and nulling m_socket keep
        // deleteLater, write and close from touching the handed-over socket, and a read buffer
        // size of 0 lifts the size limit on it.
        m_phase = Phase::Closed;
        QTcpSocket* socket = m_socket;
        disconnect(socket, nullptr, this, nullptr);
        socket->setReadBufferSize(0);
        socket->setParent(nullptr);
        m_socket = nullptr;
        m_handlers.upgrade(socket);
        emit finished();
        deleteLater();
        return false;
    }
    // The head is consumed only now, after any upgrade has been diverted.
    m_socket->read(end + separator);
    auto framing = bodyFraming(*head, m_limits);
    if (!framing) {
        fail(framing.error());
        return false;
    }
    m_request = std::move(*head);
    m_framing = *framing;
    // Each request gets a fresh decoder, limited to maxBodyBytes, only when its body is chunked.
    m_chunks.reset();
    if (m_framing.kind == BodyFraming::Kind::Chunked)
        m_chunks.emplace(m_limits.maxBodyBytes);
    m_pending.clear();
    m_phase = Phase::Body;
    return true;
}

bool HttpConnection::readBody() {
    switch (m_framing.kind) {
    case BodyFraming::Kind::None:
        break;
    case BodyFraming::Kind::Length: {
        // Only the missing bytes are read, so a pipelined next request stays in the socket. For
        // example, with length 10 and 4 bytes held, at most 6 more are read.
        const qint64 missing = m_framing.length - m_request.body.size();
        if (missing > 0)
            m_request.body.append(m_socket->read(missing));
        if (m_request.body.size() < m_framing.length)
            return false;
        break;
    }
    case BodyFraming::Kind::Chunked: {
        m_pending.append(m_socket->read(m_socket->bytesAvailable()));
        const auto state = m_chunks->feed(m_pending, m_request.body);
        if (state == ChunkedDecoder::State::Failed) {
            fail(m_chunks->error());
            return false;
        }
        if (state == ChunkedDecoder::State::NeedMore)
            return false;
        // Bytes after the last chunk belong to the next request, but they are already out of the
        // socket; a pipelining client that mixes chunked bodies is refused rather than misread.
        if (!m_pending.isEmpty()) {
            fail(ParseError{400, "Data after a chunked body"});
            return false;
        }
        break;
    }
    }
    // Returns true only if the handler answered synchronously and kept the connection alive, which
    // sets the phase back to Head and lets the loop read the next request.
    dispatch();
    return m_phase == Phase::Head;
}

// The phase becomes Waiting and the idle timer stops before the handler runs. The incremented
// serial makes responders of earlier requests stale. If the handler throws, a 500 built by
// malformed is sent; if it had already answered, that answer call returns false.
void HttpConnection::dispatch() {
    m_phase = Phase::Waiting;
    m_idle.reset();
    m_keepAlive = m_request.keepAlive();
    const quint64 serial = ++m_serial;
    HttpRequest request = std::move(m_request);
    m_request = {};
    try {
        m_handlers.request(std::move(request), Responder(this, serial));
    } catch (const std::exception&) {
        answer(serial, m_handlers.malformed(ParseError{500, "Internal error"}));
    }
}

bool HttpConnection::awaits(quint64 serial) const {
    return m_phase == Phase::Waiting && serial == m_serial && m_socket &&
           m_socket->state() == QAbstractSocket::ConnectedState;
}

// With keep-alive, the connection returns to Head with a fresh idle timer and queues processing
// for any pipelined bytes. Without it, write has already moved to Closing.
bool HttpConnection::answer(quint64 serial, const HttpResponse& response) {
    if (!awaits(serial))
        return false;
    write(response, m_keepAlive);
    if (m_keepAlive) {
        m_phase = Phase::Head;
        armIdle();
        scheduleProcess();
    }
    return true;
}

// The keep-alive flag is cleared, so the next answer and any later answer call carry Connection:
// close.
void HttpConnection::fail(const ParseError& error) {
    // After a framing error the stream cannot be trusted: answer and close.
    m_keepAlive = false;
    write(m_handlers.malformed(error), false);
}

// A closing write switches to a 10-second timer and calls disconnectFromHost, which flushes
// pending output first. The resulting disconnected signal then runs close.
void HttpConnection::write(const HttpResponse& response, bool keepAlive) {
    if (!m_socket)
        return;
    m_socket->write(response.serialize(keepAlive));
    if (!keepAlive) {
        m_phase = Phase::Closing;
        // A client that never reads its last answer does not keep the connection forever.
        m_idle = Timer(m_clock, std::chrono::seconds{10}, [this] { close(); });
        m_socket->disconnectFromHost();
    }
}

// The Closed check makes this idempotent. abort drops unsent data, and deleteLater defers deletion
// so the object is not destroyed while one of its own slots is on the stack.
void HttpConnection::close() {
    if (m_phase == Phase::Closed)
        return;
    m_phase = Phase::Closed;
    m_idle.reset();
    if (m_socket) {
        disconnect(m_socket, nullptr, this, nullptr);
        m_socket->abort();
    }
    emit finished();
    deleteLater();
}

} // namespace tarnwick::devservice::http
