// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/timing/Timer.h"

#include <chrono>
#include <functional>

namespace tarnwick {

/// When a heartbeat gives up on the peer.
enum class HeartbeatWatch {
    /// Each ping must be answered (`heard`) within the time-out.
    Answer,
    /// Something must be heard within the time-out of the last thing heard, pinged or not.
    Silence,
};

struct HeartbeatTiming {
    std::chrono::milliseconds interval; ///< between pings, and after the last `sent`
    std::chrono::milliseconds timeout;
    HeartbeatWatch watch = HeartbeatWatch::Answer;
};

/// Keeps a connection alive and notices a peer that went quiet: pings every interval and fires
/// the time-out when the peer is not heard in time. A time-out stops the heartbeat, since that
/// connection is given up; start it again on the next one. Its timers run on the scheduler.
class Heartbeat {
public:
    Heartbeat(Scheduler& scheduler, HeartbeatTiming timing, std::function<void()> ping,
              std::function<void()> timedOut);

    /// (Re)starts both clocks, as on a freshly opened connection.
    void start();
    /// Cancels every timer.
    void stop();
    /// Something went out: the next ping waits a whole interval from now.
    void sent();
    /// The peer was heard: the answer to a ping, or for the silence watch any message at all.
    void heard();

    bool running() const { return m_running; }

private:
    void armInterval();
    void armTimeout();
    void beat();
    void expire();

    Scheduler& m_scheduler;
    HeartbeatTiming m_timing;
    std::function<void()> m_ping;
    std::function<void()> m_timedOut;
    bool m_running = false;
    Timer m_interval;
    Timer m_timeout;
};

} // namespace tarnwick
