// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <utility>

namespace tarnwick {

/// Stops listening when it goes away or is reset; an empty one does nothing.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> stop)
        : m_stop(std::move(stop)) {}
    Subscription(Subscription&& other) noexcept
        : m_stop(std::exchange(other.m_stop, {})) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            reset();
            m_stop = std::exchange(other.m_stop, {});
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }

    void reset() {
        if (auto stop = std::exchange(m_stop, {}))
            stop();
    }
    bool active() const { return static_cast<bool>(m_stop); }

private:
    std::function<void()> m_stop;
};

} // namespace tarnwick
