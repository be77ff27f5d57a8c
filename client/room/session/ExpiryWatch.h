// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/timing/Timer.h"

#include <QObject>
#include <chrono>

namespace tarnwick {

class Clock;
class RoomSessionStore;

/// The longest a single wait of the watch may be (a timer counts in signed 32-bit milliseconds).
inline constexpr std::chrono::milliseconds kLongestExpiryWait{2147483647};

/// The delay until `expiresAt` (epoch ms) from `now`: never negative, never beyond the longest wait.
std::chrono::milliseconds expiryDelay(qint64 expiresAt, qint64 now);

/// Ends the session when its token expires: while the store holds an expiry, one timer waits for it,
/// set again whenever the expiry changes and cancelled with the watch. The watch only announces the
/// end; what it means (leave, close, show a message) is up to the window.
class ExpiryWatch : public QObject {
    Q_OBJECT

public:
    ExpiryWatch(RoomSessionStore& store, Scheduler& scheduler, const Clock& clock, QObject* parent = nullptr);

    bool armed() const { return m_timer.armed(); }

signals:
    /// With the code TOKEN_EXPIRED.
    void ended(const QString& code);

private:
    void rearm();

    RoomSessionStore& m_store;
    Scheduler& m_scheduler;
    const Clock& m_clock;
    Timer m_timer;
};

} // namespace tarnwick
