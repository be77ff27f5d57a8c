// SPDX-License-Identifier: MIT
#pragma once

#include "devservice/core/Clock.h"
#include "devservice/core/Random.h"
#include "devservice/domain/Directory.h"
#include "devservice/domain/EventBus.h"
#include "devservice/domain/Sessions.h"

#include <QString>
#include <chrono>
#include <optional>

namespace tarnwick::devservice {

/// A LiveKit server that voice tokens point at; without one, voice is unavailable.
struct MediaServer {
    QString url;
    QString apiKey;
    QString apiSecret;
};

/// How long someone stays listed after their last hub connection went away. A client that lost
/// its connection waits 0, 2, 5, 10, 15 and 30 s before its six attempts (62 s, plus the time the
/// attempts themselves take); its last attempt must still find it in the room.
inline constexpr std::chrono::seconds kPresenceGrace{90};

/// Settings of a service run.
struct ServiceOptions {
    std::chrono::milliseconds sessionLifetime = std::chrono::hours{8};
    std::chrono::milliseconds presenceGrace = kPresenceGrace;
    /// The country every local client is taken to come from (for country blocks and info).
    QString localCountry = QStringLiteral("SA");
    std::optional<MediaServer> media;
};

/// What every part of the room logic shares: time, chance, the directory, sessions and events.
struct ServiceCore {
    Clock& clock;
    Random& random;
    ServiceOptions options;
    Directory directory;
    Sessions sessions;
    EventBus events;

    ServiceCore(Clock& clock, Random& random, ServiceOptions options)
        : clock(clock)
        , random(random)
        , options(std::move(options))
        , sessions(clock) {}

    QDateTime now() const { return clock.now(); }
};

} // namespace tarnwick::devservice
