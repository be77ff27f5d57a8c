// SPDX-License-Identifier: MIT
#pragma once

#include "devservice/domain/UserService.h"
#include "devservice/http/HttpServer.h"

#include <QObject>
#include <vector>

namespace tarnwick::devservice {

/// The account live channel at `/ws`: a WebSocket for signed-in users, JSON frames of `type`
/// and `payload`. It answers `PING` with `PONG` and takes the subscribe messages; no feature
/// of the client sends it more yet.
class LiveChannel final : public QObject {
    Q_OBJECT

public:
    static constexpr auto kPath = "/ws";

    explicit LiveChannel(UserService& users, QObject* parent = nullptr)
        : QObject(parent)
        , m_users(users) {}

    static bool owns(const QString& path) { return path == QLatin1String(kPath); }
    /// Refuses upgrades without a valid access token in `token`.
    std::optional<http::HttpResponse> vetUpgrade(const http::HttpRequest& request) const;
    void accept(http::WebSocketPtr socket);
    std::size_t openSockets() const { return m_sockets.size(); }

private:
    UserService& m_users;
    std::vector<http::WebSocketPtr> m_sockets;

    void received(QWebSocket* socket, const QString& text);
};

} // namespace tarnwick::devservice
