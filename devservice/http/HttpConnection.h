// SPDX-License-Identifier: MIT
#pragma once

#include "devservice/core/Clock.h"
#include "devservice/http/HttpRequest.h"
#include "devservice/http/RequestParser.h"
#include "devservice/http/Responder.h"

#include <QObject>
#include <QTcpSocket>
#include <functional>
#include <memory>
#include <optional>

namespace tarnwick::devservice::http {

/// What a connection hands its requests to. Set once by the server.
struct ConnectionHandlers {
    /// Answers a request through the responder, at once or later.
    std::function<void(HttpRequest, Responder)> request;
    /// Vets a WebSocket upgrade: an answer refuses it, no answer lets it through.
    std::function<std::optional<HttpResponse>(const HttpRequest&)> vetUpgrade;
    /// Takes a socket whose upgrade was let through, with the upgrade request still unread.
    std::function<void(QTcpSocket*)> upgrade;
    /// Builds the answer to a request that could not be read.
    std::function<HttpResponse(const ParseError&)> malformed;
};

/// One client connection speaking HTTP/1.1: reads requests within the limits, answers them one at
/// a time in order (keep-alive, pipelining), and hands WebSocket upgrades over untouched.
class HttpConnection final : public QObject {
    Q_OBJECT

public:
    HttpConnection(QTcpSocket* socket, const ConnectionHandlers& handlers, const Limits& limits, Clock& clock,
                   std::chrono::milliseconds idleLimit, QObject* parent = nullptr);
    ~HttpConnection() override;

    /// Used by Responder: writes the answer to request `serial` if it is still the pending one.
    bool answer(quint64 serial, const HttpResponse& response);
    bool awaits(quint64 serial) const;

signals:
    void finished();

private:
    enum class Phase { Head, Body, Waiting, Closing, Closed };

    QTcpSocket* m_socket;
    const ConnectionHandlers& m_handlers;
    Limits m_limits;
    Clock& m_clock;
    std::chrono::milliseconds m_idleLimit;
    Timer m_idle;
    Phase m_phase = Phase::Head;
    HttpRequest m_request;
    BodyFraming m_framing;
    std::optional<ChunkedDecoder> m_chunks;
    QByteArray m_pending;
    quint64 m_serial = 0;
    bool m_keepAlive = true;
    bool m_scheduled = false;

    void process();
    bool readHead();
    bool readBody();
    void dispatch();
    void fail(const ParseError& error);
    void write(const HttpResponse& response, bool keepAlive);
    void armIdle();
    void close();
    void scheduleProcess();
};

} // namespace tarnwick::devservice::http
