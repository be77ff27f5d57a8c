// SPDX-License-Identifier: MIT
#pragma once

#include "timing/Scheduler.h"

#include <QDateTime>

namespace tarnwick::devservice {

/// Time and timers for the whole service. Everything timed (token expiry, pings, poll limits,
/// scripted members) goes through one of these so tests can drive time by hand. Ids are never
/// reused.
class Clock : public Scheduler {
public:
    using TimerId = TaskId;

    /// The current time in UTC.
    virtual QDateTime now() const = 0;
};

/// The real clock: the system time and the client's timer scheduler.
class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    TimerId after(std::chrono::milliseconds delay, std::function<void()> task) override {
        return m_timers.after(delay, std::move(task));
    }
    void cancel(TimerId id) override { m_timers.cancel(id); }

private:
    TimerScheduler m_timers;
};

/// A pending task that is cancelled when the handle goes away or is reset.
class Timer {
public:
    Timer() = default;
    Timer(Clock& clock, std::chrono::milliseconds delay, std::function<void()> task)
        : m_clock(&clock)
        , m_id(clock.after(delay, std::move(task))) {}
    Timer(Timer&& other) noexcept
        : m_clock(std::exchange(other.m_clock, nullptr))
        , m_id(std::exchange(other.m_id, 0)) {}
    Timer& operator=(Timer&& other) noexcept {
        if (this != &other) {
            reset();
            m_clock = std::exchange(other.m_clock, nullptr);
            m_id = std::exchange(other.m_id, 0);
        }
        return *this;
    }
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    ~Timer() { reset(); }

    void reset() {
        if (m_clock)
            m_clock->cancel(m_id);
        m_clock = nullptr;
        m_id = 0;
    }
    bool armed() const { return m_clock != nullptr; }

private:
    Clock* m_clock = nullptr;
    Clock::TimerId m_id = 0;
};

} // namespace tarnwick::devservice
