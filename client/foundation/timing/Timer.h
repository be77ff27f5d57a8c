// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/timing/Scheduler.h"

#include <chrono>
#include <functional>
#include <memory>
#include <utility>

namespace tarnwick {

/// One pending task on a scheduler, owned by whoever holds the handle: destroying, resetting or
/// re-arming the handle cancels the task, so a timed rule can never outlive its object. Every
/// timer of the program is one of these; nobody holds a raw task id.
class [[nodiscard]] Timer {
public:
    Timer() = default;
    Timer(Scheduler& scheduler, std::chrono::milliseconds delay, std::function<void()> task)
        : m_scheduler(&scheduler)
        , m_fired(std::make_shared<bool>(false)) {
        m_id = scheduler.after(delay, [fired = std::weak_ptr<bool>(m_fired), task = std::move(task)] {
            if (const auto flag = fired.lock())
                *flag = true;
            task();
        });
    }
    Timer(Timer&& other) noexcept
        : m_scheduler(std::exchange(other.m_scheduler, nullptr))
        , m_id(std::exchange(other.m_id, 0))
        , m_fired(std::move(other.m_fired)) {}
    Timer& operator=(Timer&& other) noexcept {
        if (this != &other) {
            reset();
            m_scheduler = std::exchange(other.m_scheduler, nullptr);
            m_id = std::exchange(other.m_id, 0);
            m_fired = std::move(other.m_fired);
        }
        return *this;
    }
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    ~Timer() { reset(); }

    /// Replaces whatever was pending with `task`, `delay` from now.
    void start(Scheduler& scheduler, std::chrono::milliseconds delay, std::function<void()> task) {
        *this = Timer(scheduler, delay, std::move(task));
    }

    /// Cancels the task if it has not run yet.
    void reset() {
        if (m_scheduler && !*m_fired)
            m_scheduler->cancel(m_id);
        m_scheduler = nullptr;
        m_id = 0;
        m_fired.reset();
    }

    /// Whether the task is still waiting to run.
    bool armed() const { return m_scheduler && !*m_fired; }

private:
    Scheduler* m_scheduler = nullptr;
    Scheduler::TaskId m_id = 0;
    std::shared_ptr<bool> m_fired;
};

} // namespace tarnwick
