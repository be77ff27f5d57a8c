// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <chrono>
#include <functional>
#include <memory>
#include <unordered_map>

class QTimer;

namespace tarnwick::devservice {

/// Time and timers for the whole service. Everything timed (token expiry, pings, poll limits,
/// scripted members) goes through one of these so tests can drive time by hand.
class Clock {
public:
    using TimerId = quint64;

    Clock() = default;
    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;
    virtual ~Clock() = default;

    /// The current time in UTC.
    virtual QDateTime now() const = 0;
    /// Runs `task` once after `delay`; the id cancels it. Ids are never reused.
    virtual TimerId after(std::chrono::milliseconds delay, std::function<void()> task) = 0;
    /// Forgets a pending task; unknown or finished ids are ignored.
    virtual void cancel(TimerId id) = 0;
};

/// The real clock: the system time and one single-shot QTimer per pending task.
class SystemClock final : public Clock {
public:
    SystemClock();
    ~SystemClock() override;

    QDateTime now() const override;
    TimerId after(std::chrono::milliseconds delay, std::function<void()> task) override;
    void cancel(TimerId id) override;

private:
    TimerId m_next = 0;
    std::unordered_map<TimerId, std::unique_ptr<QTimer>> m_timers;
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
