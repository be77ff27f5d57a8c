// SPDX-License-Identifier: MIT
#include "foundation/timing/Scheduler.h"

#include <QDeadlineTimer>
#include <QTimer>
#include <algorithm>
#include <climits>

namespace tarnwick {
// Negative delays become 0, so the timer fires on the next event-loop pass. Delays above INT_MAX
// ms (2147483647) are cut to one lap, and the rest is run as further laps.
std::chrono::milliseconds timerLap(std::chrono::milliseconds left) {
    return std::clamp(left, std::chrono::milliseconds{0}, std::chrono::milliseconds{INT_MAX});
}

TimerScheduler::TimerScheduler() = default;
TimerScheduler::~TimerScheduler() = default;

Scheduler::TaskId TimerScheduler::after(std::chrono::milliseconds delay, std::function<void()> task) {
    const TaskId id = ++m_next;
    // The deadline is fixed once here, so each later lap is measured against it rather than by
    // adding up intervals; a negative delay counts as already due.
    const QDeadlineTimer due(std::max<qint64>(delay.count(), 0));
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    timer->setInterval(timerLap(delay));
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [this, id, due, task = std::move(task)] {
        // A lap ended before the deadline, as happens for delays over INT_MAX: the same timer
        // restarts with what is left, capped again by timerLap.
        if (const auto left = std::chrono::milliseconds{due.remainingTime()}; left.count() > 0) {
            if (const auto it = m_timers.find(id); it != m_timers.end())
                it->second->start(timerLap(left));
            return;
        }
        // The id leaves the map before the task runs, so pending() no longer counts it and a
        // cancel of it from inside the task does nothing.
        auto node = m_timers.extract(id);
        if (node.empty())
            return;
        // The timer is inside its own signal: let the event loop delete it.
        node.mapped().release()->deleteLater();
        task();
    });
    timer->start();
    m_timers.emplace(id, std::move(timer));
    return id;
}

// Erasing destroys the QTimer, which stops it and drops its connection, so the task never runs.
void TimerScheduler::cancel(TaskId id) {
    m_timers.erase(id);
}

} // namespace tarnwick
