// SPDX-License-Identifier: MIT
#include "foundation/hub/HubOptions.h"

namespace tarnwick {

using std::chrono::milliseconds;

// The switch names both enumerators, so control never reaches past it for a valid value.
QString hubTransportName(HubTransportType type) {
    switch (type) {
    case HubTransportType::WebSockets:
        return QStringLiteral("WebSockets");
    case HubTransportType::LongPolling:
        return QStringLiteral("LongPolling");
    }
    Q_UNREACHABLE();
    return {};
}

// Matching is exact and case-sensitive: "WebSockets" maps, while "websockets" or "SSE" give
// nullopt.
std::optional<HubTransportType> hubTransportFromName(QStringView name) {
    if (name == u"WebSockets")
        return HubTransportType::WebSockets;
    if (name == u"LongPolling")
        return HubTransportType::LongPolling;
    return std::nullopt;
}

HubConnectionOptions roomHubOptions(QUrl hubUrl, std::function<QString()> accessToken) {
    HubConnectionOptions options;
    options.url = std::move(hubUrl);
    options.accessToken = std::move(accessToken);
    // Six delays allow six reconnection attempts after a loss, the first at once, and none after
    // the sixth. reconnectSpread and random keep their defaults, so no random amount is added.
    options.reconnectDelays = {milliseconds(0),     milliseconds(2000),  milliseconds(5000),
                               milliseconds(10000), milliseconds(15000), milliseconds(30000)};
    // The room's waits are fixed, to the millisecond; no spread is added.
    options.keepAliveInterval = milliseconds(15000);
    options.serverTimeout = milliseconds(30000);
    options.handshakeTimeout = milliseconds(15000);
    // Any logger set by a caller is replaced by the room hub's.
    options.logger = Logger::roomHub();
    return options;
}

} // namespace tarnwick
