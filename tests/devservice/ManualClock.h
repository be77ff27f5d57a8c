// SPDX-License-Identifier: MIT
#pragma once

#include "ManualScheduler.h"
#include "devservice/core/Clock.h"

#include <algorithm>
#include <vector>

namespace tarnwick::devservice::test {

/// A clock driven by hand: time stands still until `advance` moves it, and timers that come due
/// run in order of due time, then of creation.
class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2030, 1, 1), QTime(12, 0), Qt::UTC))
        : m_start(std::move(start)) {}

    QDateTime now() const override { return m_start.addMSecs(m_timers.now().count()); }
    TaskId after(std::chrono::milliseconds delay, std::function<void()> task) override {
        return m_timers.after(std::max(delay, std::chrono::milliseconds{0}), std::move(task));
    }
    void cancel(TaskId id) override { m_timers.cancel(id); }

    /// Moves time forward, running each timer that comes due on the way.
    void advance(std::chrono::milliseconds by) { m_timers.advance(by); }
    std::size_t pending() const { return m_timers.pending(); }

private:
    QDateTime m_start;
    tarnwick::test::ManualScheduler m_timers;
};

} // namespace tarnwick::devservice::test
