// SPDX-License-Identifier: MIT
#include "timing/Scheduler.h"

#include <QTimer>

namespace tarnwick {

TimerScheduler::TimerScheduler() = default;
TimerScheduler::~TimerScheduler() = default;

Scheduler::TaskId TimerScheduler::after(std::chrono::milliseconds delay, std::function<void()> task) {
    const TaskId id = ++m_next;
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    timer->setInterval(delay);
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [this, id, task = std::move(task)] {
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

void TimerScheduler::cancel(TaskId id) {
    m_timers.erase(id);
}

} // namespace tarnwick
