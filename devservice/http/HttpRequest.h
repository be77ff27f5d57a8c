// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QUrlQuery>
#include <utility>

namespace tarnwick::devservice::http {

/// One parsed HTTP/1.1 request. Header names are kept in lower case; a repeated header keeps
/// every value in order.
struct HttpRequest {
    QByteArray method;
    QByteArray target;
    QString path;
    QUrlQuery query;
    int minorVersion = 1;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QHostAddress peer;

    /// The first value of a header, or an empty array.
    QByteArray header(QByteArrayView name) const {
        for (const auto& [key, value] : headers) {
            if (key == name)
                return value;
        }
        return {};
    }
    bool hasHeader(QByteArrayView name) const {
        for (const auto& entry : headers) {
            if (entry.first == name)
                return true;
        }
        return false;
    }
    /// Whether the connection may carry another request after this one.
    bool keepAlive() const {
        const QByteArray connection = header("connection").toLower();
        if (minorVersion == 0)
            return connection.contains("keep-alive");
        return !connection.contains("close");
    }
    /// Whether this asks to switch the connection to the WebSocket protocol.
    bool isWebSocketUpgrade() const {
        return method == "GET" && header("upgrade").toLower() == "websocket" &&
               header("connection").toLower().contains("upgrade");
    }
    QString queryValue(const QString& key) const { return query.queryItemValue(key, QUrl::FullyDecoded); }
};

} // namespace tarnwick::devservice::http
