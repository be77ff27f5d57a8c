// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <chrono>

namespace tarnwick {

/// The current time in milliseconds since the epoch. Code that measures ages reads it through
/// this so tests can move time by hand together with the Scheduler.
class Clock {
public:
    Clock() = default;
    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;
    virtual ~Clock() = default;

    virtual std::chrono::milliseconds now() const = 0;
};

/// The system's wall clock.
class SystemClock final : public Clock {
public:
    std::chrono::milliseconds now() const override {
        return std::chrono::milliseconds(QDateTime::currentMSecsSinceEpoch());
    }
};

} // namespace tarnwick
