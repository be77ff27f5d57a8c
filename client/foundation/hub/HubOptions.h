// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/http/Backoff.h"
#include "foundation/logging/Logger.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace tarnwick {

/// The transports a hub connection may use, in the server's names.
enum class HubTransportType { WebSockets, LongPolling };

/// "WebSockets", "LongPolling"
QString hubTransportName(HubTransportType type);
std::optional<HubTransportType> hubTransportFromName(QStringView name);

/// How a hub connection reaches its hub and keeps itself alive.
struct HubConnectionOptions {
    /// The hub's address (http or https); negotiate and the transports hang off it.
    QUrl url;
    /// The token of the moment, asked for at every attempt (and again after a long poll's 401);
    /// empty: no token.
    std::function<QString()> accessToken;
    /// Tried in this order, as far as the server offers them.
    QList<HubTransportType> transports{HubTransportType::WebSockets, HubTransportType::LongPolling};
    /// The wait before each reconnection attempt after a loss; empty: never reconnect.
    std::vector<std::chrono::milliseconds> reconnectDelays;
    /// Up to this much is added at random to each wait, so that the clients a server restart
    /// dropped together do not all come back in the same instant.
    std::chrono::milliseconds reconnectSpread{0};
    RandomSource random = systemRandom();
    /// Over WebSockets the client pings when it has sent nothing for this long.
    std::chrono::milliseconds keepAliveInterval{15000};
    /// Over WebSockets the connection counts as lost when nothing arrives for this long.
    std::chrono::milliseconds serverTimeout{30000};
    /// Opening a transport and the handshake each get this long.
    std::chrono::milliseconds handshakeTimeout{15000};
    /// Negotiate, the long-polling sends and stops.
    std::chrono::milliseconds requestTimeout{15000};
    /// A long poll that gets no answer in this time is simply made again.
    std::chrono::milliseconds pollTimeout{100000};
    /// Warnings and errors only; never a token.
    Logger logger = Logger::roomHub();
};

/// The realtime room hub at `origin` + "/hub/rooms": WebSockets, then long polling; reconnection
/// after 0, 2000, 5000, 10000, 15000 and 30000 ms, then closed; keep-alive 15 s, time-out 30 s.
HubConnectionOptions roomHubOptions(QUrl hubUrl, std::function<QString()> accessToken);

} // namespace tarnwick
