// SPDX-License-Identifier: MIT
#pragma once

#include "devservice/http/HttpResponse.h"

#include <QPointer>

namespace tarnwick::devservice::http {

class HttpConnection;

/// Answers one request, now or later (a long poll answers when it has something to say).
/// Copies share the one answer: the first `send` wins, later ones are refused.
class Responder {
public:
    Responder() = default;
    Responder(HttpConnection* connection, quint64 serial);

    /// Writes the answer; false when the client has gone or the request was answered already.
    bool send(const HttpResponse& response) const;
    /// Whether the request still waits for its answer on an open connection.
    bool isOpen() const;

private:
    QPointer<HttpConnection> m_connection;
    quint64 m_serial = 0;
};

} // namespace tarnwick::devservice::http
