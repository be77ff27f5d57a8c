// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>
#include <chrono>
#include <functional>
#include <memory>
#include <unordered_map>

class QTimer;

namespace tarnwick {

/// Runs tasks once after a delay. Timed behaviour goes through this so tests can advance a
/// manual clock instead of waiting.
class Scheduler {
public:
    using TaskId = quint64;

    Scheduler() = default;
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;
    virtual ~Scheduler() = default;

    /// Runs `task` once, `delay` from now, on this thread; the id cancels it.
    virtual TaskId after(std::chrono::milliseconds delay, std::function<void()> task) = 0;
    /// Forgets a pending task; an unknown or finished id is ignored.
    virtual void cancel(TaskId id) = 0;
};

/// The next interval of a QTimer for a task `left` away: QTimer counts in int milliseconds, so a
/// longer delay (a long token lifetime) runs in laps of at most INT_MAX.
std::chrono::milliseconds timerLap(std::chrono::milliseconds left);

/// The real scheduler: one single-shot QTimer per pending task, all owned here.
class TimerScheduler final : public Scheduler {
public:
    TimerScheduler();
    ~TimerScheduler() override;

    TaskId after(std::chrono::milliseconds delay, std::function<void()> task) override;
    void cancel(TaskId id) override;
    std::size_t pending() const { return m_timers.size(); }

private:
    TaskId m_next = 0;
    std::unordered_map<TaskId, std::unique_ptr<QTimer>> m_timers;
};

} // namespace tarnwick
