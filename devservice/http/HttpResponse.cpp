// SPDX-License-Identifier: MIT
#include "devservice/http/HttpResponse.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tarnwick::devservice::http {

// Objects and arrays become compact documents. Any other value is wrapped in a one-element array
// whose brackets are then cut off, so 42 becomes "[42]" and then "42".
HttpResponse HttpResponse::json(int status, const QJsonValue& value) {
    QByteArray body;
    if (value.isObject())
        body = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    else if (value.isArray())
        body = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    else
        body = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    return HttpResponse{status, {{"Content-Type", "application/json; charset=utf-8"}}, body};
}

HttpResponse HttpResponse::text(int status, const QByteArray& text, const QByteArray& type) {
    return HttpResponse{status, {{"Content-Type", type}}, text};
}

HttpResponse HttpResponse::empty(int status) {
    return HttpResponse{status, {}, {}};
}

// chunkSize must be positive, since the loop advances by it. A 40000-byte body with the default
// 16384 gives chunks sized 4000 (hex), 4000 and 1c40 followed by "0\r\n\r\n". An empty body gives
// only the terminator.
HttpResponse HttpResponse::chunked(int status, const QByteArray& body, const QByteArray& type,
                                   qsizetype chunkSize) {
    QByteArray encoded;
    for (qsizetype at = 0; at < body.size(); at += chunkSize) {
        const QByteArray chunk = body.mid(at, chunkSize);
        encoded += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
    }
    encoded += "0\r\n\r\n";
    return HttpResponse{status, {{"Content-Type", type}, {"Transfer-Encoding", "chunked"}}, encoded};
}

// The lookup is case-insensitive, unlike HttpRequest::header, and returns the first match.
QByteArray HttpResponse::header(QByteArrayView name) const {
    for (const auto& [key, value] : headers) {
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// Content-Length is computed from the body unless a Transfer-Encoding header is present, and a
// Connection header is always appended. Statuses below 200, 204 and 304 get neither Content-Length
// nor body, even if one was set.
QByteArray HttpResponse::serialize(bool keepAlive) const {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    for (const auto& [name, value] : headers)
        out += name + ": " + value + "\r\n";
    // 1xx, 204 and 304 answers never carry a body or its length.
    if (status >= 200 && status != 204 && status != 304 && header("Transfer-Encoding").isEmpty())
        out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    out += "\r\n";
    if (status >= 200 && status != 204 && status != 304)
        out += body;
    return out;
}

// Codes not listed here get the phrase "Status".
QByteArray reasonPhrase(int status) {
    switch (status) {
    case 101:
        return "Switching Protocols";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 202:
        return "Accepted";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 411:
        return "Length Required";
    case 413:
        return "Content Too Large";
    case 414:
        return "URI Too Long";
    case 415:
        return "Unsupported Media Type";
    case 422:
        return "Unprocessable Content";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "Status";
    }
}

} // namespace tarnwick::devservice::http
