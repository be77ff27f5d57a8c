// SPDX-License-Identifier: MIT
#pragma once

#include "core/Clock.h"

#include <algorithm>
#include <vector>

namespace tarnwick::devservice::test {

/// A clock driven by hand: time stands still until `advance` moves it, and timers that come due
/// run in order of due time, then of creation.
class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2030, 1, 1), QTime(12, 0), Qt::UTC))
        : m_now(std::move(start)) {}

    QDateTime now() const override { return m_now; }

    TimerId after(std::chrono::milliseconds delay, std::function<void()> task) override {
        const TimerId id = ++m_next;
        m_timers.push_back({id, m_now.addMSecs(std::max<qint64>(delay.count(), 0)), std::move(task)});
        return id;
    }

    void cancel(TimerId id) override {
        std::erase_if(m_timers, [id](const Pending& p) { return p.id == id; });
    }

    /// Moves time forward, running each timer that comes due on the way.
    void advance(std::chrono::milliseconds by) {
        const QDateTime target = m_now.addMSecs(by.count());
        for (;;) {
            const auto next = std::ranges::min_element(m_timers, [](const Pending& a, const Pending& b) {
                return a.due != b.due ? a.due < b.due : a.id < b.id;
            });
            if (next == m_timers.end() || next->due > target)
                break;
            m_now = next->due;
            // Out of the list before it runs: the task may cancel or add timers.
            const std::function<void()> task = std::move(next->task);
            m_timers.erase(next);
            task();
        }
        m_now = target;
    }

    std::size_t pending() const { return m_timers.size(); }

private:
    struct Pending {
        TimerId id;
        QDateTime due;
        std::function<void()> task;
    };

    QDateTime m_now;
    TimerId m_next = 0;
    std::vector<Pending> m_timers;
};

} // namespace tarnwick::devservice::test
