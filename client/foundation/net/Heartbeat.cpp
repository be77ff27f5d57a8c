// SPDX-License-Identifier: MIT
#include "foundation/net/Heartbeat.h"

namespace tarnwick {

Heartbeat::Heartbeat(Scheduler& scheduler, HeartbeatTiming timing, std::function<void()> ping,
                     std::function<void()> timedOut)
    : m_scheduler(scheduler)
    , m_timing(timing)
    , m_ping(std::move(ping))
    , m_timedOut(std::move(timedOut)) {
}

void Heartbeat::start() {
    m_running = true;
    m_timeout.reset();
    armInterval();
    if (m_timing.watch == HeartbeatWatch::Silence)
        armTimeout();
}

void Heartbeat::stop() {
    m_running = false;
    m_interval.reset();
    m_timeout.reset();
}

void Heartbeat::sent() {
    if (running())
        armInterval();
}

void Heartbeat::heard() {
    if (!running())
        return;
    if (m_timing.watch == HeartbeatWatch::Answer)
        m_timeout.reset();
    else
        armTimeout();
}

void Heartbeat::armInterval() {
    m_interval.start(m_scheduler, m_timing.interval, [this] { beat(); });
}

void Heartbeat::armTimeout() {
    m_timeout.start(m_scheduler, m_timing.timeout, [this] { expire(); });
}

void Heartbeat::beat() {
    m_ping();
    // Sending the ping may have found the connection gone and stopped us.
    if (!m_running)
        return;
    if (m_timing.watch == HeartbeatWatch::Answer)
        armTimeout();
    armInterval();
}

void Heartbeat::expire() {
    stop();
    // A copy: the handler may well destroy the connection that owns this heartbeat.
    const auto timedOut = m_timedOut;
    timedOut();
}

} // namespace tarnwick
