// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace tarnwick {

/// Facts about the product shown in the about dialog and used for storage keys.
struct AppConstants {
    QString name = QStringLiteral("Tarnwick");
    QString tagline = QStringLiteral("Audio and Video Chat Rooms");
    QString version; ///< the project version, filled in by the host
    QString publicWebUrl;
    QString supportEmail;
    QString storageNamespace = QStringLiteral("tarnwick");
};

/// Defaults of the query cache.
struct QueryDefaults {
    static constexpr int staleTimeMs = 30000;
    static constexpr int gcTimeMs = 300000;
    static constexpr int retryCount = 2;
};

/// Timing of the account live channel; reconnection attempts are unlimited.
struct LiveConnectionConstants {
    static constexpr int baseDelayMs = 1000;
    static constexpr int maxDelayMs = 30000;
    static constexpr int heartbeatIntervalMs = 25000;
    static constexpr int heartbeatTimeoutMs = 10000;
};

} // namespace tarnwick
