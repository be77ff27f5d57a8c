// SPDX-License-Identifier: MIT
#include "core/Clock.h"

#include <QTimer>
#include <algorithm>
#include <climits>

namespace tarnwick::devservice {

SystemClock::SystemClock() = default;
SystemClock::~SystemClock() = default;

QDateTime SystemClock::now() const {
    return QDateTime::currentDateTimeUtc();
}

// Ids come from a counter that only grows, so a cancelled or fired id is never handed out again;
// the deadline is fixed now as an absolute time, with a negative delay treated as zero.
Clock::TimerId SystemClock::after(std::chrono::milliseconds delay, std::function<void()> task) {
    using std::chrono::milliseconds;
    const TimerId id = ++m_next;
    const QDateTime due = now().addMSecs(std::max<qint64>(delay.count(), 0));
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    // QTimer counts in int milliseconds; a longer delay (a long token lifetime) runs in laps.
    const auto lap = [](milliseconds left) {
        return std::clamp(left, milliseconds{0}, milliseconds{INT_MAX});
    };
    timer->setInterval(lap(delay));
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(),
                     [this, id, due, lap, task = std::move(task)] {
                         // The wall clock decides, not the lap: a 30-day delay first runs one full
                         // INT_MAX lap (about 24.8 days), then finds about five days left and
                         // restarts with that.
                         const auto left = milliseconds{now().msecsTo(due)};
                         if (left.count() > 0) {
                             if (const auto it = m_timers.find(id); it != m_timers.end())
                                 it->second->start(lap(left));
                             return;
                         }
                         // Taking the entry out before the task runs means cancel(id) from inside
                         // the task, or later, finds nothing, and a task that schedules again gets
                         // a new id.
                         auto node = m_timers.extract(id);
                         if (node.empty())
                             return;
                         // Still inside the timer's own signal: let the event loop delete it.
                         node.mapped().release()->deleteLater();
                         task();
                     });
    timer->start();
    m_timers.emplace(id, std::move(timer));
    return id;
}

// Erasing destroys the QTimer, which stops it before it fires; an unknown or already fired id is
// ignored.
void SystemClock::cancel(TimerId id) {
    m_timers.erase(id);
}

} // namespace tarnwick::devservice
