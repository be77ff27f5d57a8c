// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <utility>

namespace tarnwick::devservice::http {

/// One HTTP answer; the connection adds the framing headers when it writes it.
struct HttpResponse {
    int status = 200;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    static HttpResponse json(int status, const QJsonValue& value);
    static HttpResponse text(int status, const QByteArray& text,
                             const QByteArray& type = "text/plain; charset=utf-8");
    static HttpResponse empty(int status);
    /// The body sent in chunks of `chunkSize` bytes, so that the answer carries no Content-Length.
    static HttpResponse chunked(int status, const QByteArray& body, const QByteArray& type,
                                qsizetype chunkSize = 16 * 1024);

    HttpResponse& withHeader(const QByteArray& name, const QByteArray& value) {
        headers.append({name, value});
        return *this;
    }
    QByteArray header(QByteArrayView name) const;
    /// The bytes on the wire: status line, headers, Content-Length (unless chunked), Connection, body.
    QByteArray serialize(bool keepAlive) const;
};

/// The standard reason phrase of a status.
QByteArray reasonPhrase(int status);

} // namespace tarnwick::devservice::http
