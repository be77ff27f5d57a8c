// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/timing/Scheduler.h"
#include "foundation/timing/Timer.h"

#include <QDateTime>

namespace tarnwick::devservice {

/// Time and timers for the whole service. Everything timed (token expiry, pings, poll limits,
/// scripted members) goes through one of these so tests can drive time by hand. Ids are never
/// reused.
class Clock : public Scheduler {
public:
    /// The current time in UTC.
    virtual QDateTime now() const = 0;
};

/// The real clock: the system time and the client's timer scheduler.
class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    TaskId after(std::chrono::milliseconds delay, std::function<void()> task) override {
        return m_timers.after(delay, std::move(task));
    }
    void cancel(TaskId id) override { m_timers.cancel(id); }

private:
    TimerScheduler m_timers;
};

} // namespace tarnwick::devservice
