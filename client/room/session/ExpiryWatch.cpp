// SPDX-License-Identifier: MIT
#include "room/session/ExpiryWatch.h"

#include "foundation/errors/ErrorCodes.h"
#include "foundation/timing/Clock.h"
#include "room/session/RoomSessionStore.h"

#include <algorithm>

namespace tarnwick {

// Gives zero for an expiry already reached, otherwise the time left capped at kLongestExpiryWait.
// For example, expiresAt 10000 and now 4000 give 6000 ms, while an expiry 30 days away (2592000000
// ms) is cut to the cap.
std::chrono::milliseconds expiryDelay(qint64 expiresAt, qint64 now) {
    if (expiresAt <= now)
        return std::chrono::milliseconds(0);
    // The distance of two signed values always fits unsigned; a signed difference may not.
    const quint64 left = static_cast<quint64>(expiresAt) - static_cast<quint64>(now);
    const auto longest = static_cast<quint64>(kLongestExpiryWait.count());
    return std::chrono::milliseconds(static_cast<qint64>(std::min(left, longest)));
}

ExpiryWatch::ExpiryWatch(RoomSessionStore& store, Scheduler& scheduler, const Clock& clock, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_scheduler(scheduler)
    , m_clock(clock) {
    // Connected before the first rearm, so every later expiry change restarts the wait. The direct
    // call covers an expiry the store already holds.
    connect(&store, &RoomSessionStore::expiresAtChanged, this, &ExpiryWatch::rearm);
    rearm();
}

void ExpiryWatch::rearm() {
    const std::optional<qint64> expiresAt = m_store.expiresAt();
    // With no expiry held, for instance after leaving the room, any pending wait is cancelled.
    if (!expiresAt) {
        m_timer.reset();
        return;
    }
    m_timer.start(m_scheduler, expiryDelay(*expiresAt, m_clock.now().count()),
                  [this] { emit ended(codes::tokenExpired()); });
}

} // namespace tarnwick
