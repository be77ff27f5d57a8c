// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/async/Task.h"

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

namespace tarnwick {

/// An outcome that an object settles later from its own events (a reply that arrives, a connection
/// that opens), awaited as an AsyncResult. Copies share one outcome; the first `settle` wins and
/// resumes the one coroutine that awaits it, right there. An outcome that is never settled leaves
/// its awaiter waiting.
template <class T> class Deferred {
public:
    Deferred()
        : m_state(std::make_shared<State>()) {}

    bool settled() const { return m_state->outcome.has_value(); }

    void settle(Result<T> outcome) const {
        if (m_state->outcome)
            return;
        m_state->outcome = std::move(outcome);
        if (m_state->waiter)
            std::exchange(m_state->waiter, {}).resume();
    }

    /// The outcome, once settled; await it once.
    [[nodiscard]] AsyncResult<T> result() const { return wait(m_state); }

private:
    struct State {
        std::optional<Result<T>> outcome;
        std::coroutine_handle<> waiter;
    };
    struct Awaiter {
        State& state;
        bool await_ready() const noexcept { return state.outcome.has_value(); }
        void await_suspend(std::coroutine_handle<> handle) noexcept { state.waiter = handle; }
        Result<T> await_resume() { return std::move(*state.outcome); }
    };

    // The state travels in the frame, so the awaiter is safe whatever becomes of the settler.
    [[nodiscard]] static AsyncResult<T> wait(std::shared_ptr<State> state) {
        co_return co_await Awaiter{*state};
    }

    std::shared_ptr<State> m_state;
};

} // namespace tarnwick
