// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/timing/Clock.h"
#include "foundation/timing/Scheduler.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace tarnwick::test {

/// A scheduler and clock driven by hand: time stands still until `advance` moves it, and tasks
/// that come due run in order of their due time, then of scheduling.
class ManualScheduler final : public Scheduler, public Clock {
public:
    TaskId after(std::chrono::milliseconds delay, std::function<void()> task) override {
        const TaskId id = ++m_next;
        m_tasks.push_back({id, m_now + delay, std::move(task)});
        return id;
    }
    void cancel(TaskId id) override {
        std::erase_if(m_tasks, [id](const Pending& p) { return p.id == id; });
    }

    /// Moves the clock forward, running each task that comes due on the way.
    void advance(std::chrono::milliseconds by) {
        const auto target = m_now + by;
        for (;;) {
            const auto next = std::ranges::min_element(m_tasks, [](const Pending& a, const Pending& b) {
                return a.due != b.due ? a.due < b.due : a.id < b.id;
            });
            if (next == m_tasks.end() || next->due > target)
                break;
            m_now = next->due;
            const auto task = std::move(next->task);
            m_tasks.erase(next);
            task();
        }
        m_now = target;
    }

    std::size_t pending() const { return m_tasks.size(); }
    /// How long until the earliest task is due; none when nothing waits.
    std::optional<std::chrono::milliseconds> nextDelay() const {
        const auto next = std::ranges::min_element(m_tasks, {}, &Pending::due);
        return next == m_tasks.end() ? std::nullopt : std::optional(next->due - m_now);
    }
    std::chrono::milliseconds now() const override { return m_now; }

private:
    struct Pending {
        TaskId id;
        std::chrono::milliseconds due;
        std::function<void()> task;
    };

    TaskId m_next = 0;
    std::chrono::milliseconds m_now{0};
    std::vector<Pending> m_tasks;
};

} // namespace tarnwick::test
