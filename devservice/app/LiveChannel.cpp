// SPDX-License-Identifier: MIT
#include "devservice/app/LiveChannel.h"

#include "devservice/api/RestApi.h"

#include <QJsonDocument>

namespace tarnwick::devservice {

std::optional<http::HttpResponse> LiveChannel::vetUpgrade(const http::HttpRequest& request) const {
    // The token query parameter is resolved to a user. A failure becomes the error envelope that
    // refuses the upgrade, and nullopt lets the upgrade proceed.
    const auto user = m_users.userOf(request.queryValue(QStringLiteral("token")));
    if (!user)
        return api::RestApi::errorResponse(user.error(), api::RestApi::newRequestId());
    return std::nullopt;
}

void LiveChannel::accept(http::WebSocketPtr socket) {
    // The lambdas capture the raw pointer rather than the owning one, so only m_sockets owns the
    // socket.
    QWebSocket* raw = socket.get();
    connect(raw, &QWebSocket::textMessageReceived, this,
            [this, raw](const QString& text) { received(raw, text); });
    connect(raw, &QWebSocket::disconnected, this, [this, raw] {
        // On disconnect the matching entry is erased, which releases the socket and drops
        // openSockets() by one.
        std::erase_if(m_sockets, [raw](const http::WebSocketPtr& s) { return s.get() == raw; });
    });
    m_sockets.push_back(std::move(socket));
}

void LiveChannel::received(QWebSocket* socket, const QString& text) {
    const QJsonDocument frame = QJsonDocument::fromJson(text.toUtf8());
    // Frames that are not JSON objects are dropped, as the client drops ours.
    if (!frame.isObject())
        return;
    // Only PING gets an answer; objects of any other type are accepted and ignored.
    if (frame.object().value(QStringLiteral("type")).toString() == QLatin1String("PING"))
        socket->sendTextMessage(QStringLiteral("{\"type\":\"PONG\",\"payload\":null}"));
}

} // namespace tarnwick::devservice
