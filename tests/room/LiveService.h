// SPDX-License-Identifier: MIT
#pragma once

#include "LiveKitServer.h"
#include "PulseNull.h"
#include "ServiceFixture.h"

#include <QDeadlineTimer>
#include <QTest>
#include <chrono>
#include <functional>
#include <memory>

namespace tarnwick::test {

/// The local service with a LiveKit server of its own and the null sound devices, for room screens
/// that talk and show cameras for real.
struct LiveService {
    static constexpr int mediaWaitMs = 30000;

    std::unique_ptr<LiveKitServer> livekit;
    std::unique_ptr<devservice::test::ServiceFixture> f;

    /// Starts both; an error text when something is missing. The media server checks its tokens
    /// against the real time, and the service's clock starts `behind` it, so that tokens stay valid
    /// while a test moves that clock on.
    QString start(std::chrono::seconds behind) {
        if (const QString pulse = pulse::ensure(); !pulse.isEmpty())
            return pulse;
        livekit = std::make_unique<LiveKitServer>();
        if (!livekit->start())
            return livekit->failure();
        auto options = devservice::test::ServiceFixture::options();
        options.service.media =
            devservice::MediaServer{livekit->url().toString(), livekit->apiKey(), livekit->apiSecret()};
        f = std::make_unique<devservice::test::ServiceFixture>(
            options, QDateTime::currentDateTimeUtc().addSecs(-behind.count()));
        return {};
    }
    void stop() {
        f.reset();
        livekit.reset();
    }

    // Real time passes for the media; the service's clock, which drives the clients' timers (the
    // permission poll, the test pattern), moves along with it.
    bool waitFor(const std::function<bool()>& done, int ms = mediaWaitMs) {
        QDeadlineTimer deadline(ms);
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            step();
        }
        return true;
    }
    void pass(int ms) {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired())
            step();
    }

private:
    void step() {
        using namespace std::chrono_literals;
        f->clock.advance(50ms);
        QTest::qWait(50);
    }
};

} // namespace tarnwick::test
