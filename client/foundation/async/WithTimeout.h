// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/async/Task.h"
#include "foundation/timing/Timer.h"

#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

namespace tarnwick {

namespace detail {

// The first of an operation and its time limit to settle; whoever waits resumes at once, so the
// outcome of a time-out is there as soon as the scheduler has run it.
template <class T> struct Race {
    std::optional<Result<T>> outcome;
    std::coroutine_handle<> waiter;

    void settle(Result<T> result) {
        if (outcome)
            return;
        outcome = std::move(result);
        if (waiter)
            std::exchange(waiter, {}).resume();
    }

    struct Awaiter {
        Race& race;
        bool await_ready() const noexcept { return race.outcome.has_value(); }
        void await_suspend(std::coroutine_handle<> handle) noexcept { race.waiter = handle; }
        Result<T> await_resume() { return std::move(*race.outcome); }
    };
    Awaiter settled() { return Awaiter{*this}; }
};

} // namespace detail

/// The operation's result, or `onTimeout` when `limit` passes on the scheduler first. The operation
/// runs on by itself after a time-out; its late answer is dropped.
template <class T>
[[nodiscard]] AsyncResult<T> withTimeout(Scheduler& scheduler, std::chrono::milliseconds limit,
                                         AsyncResult<T> operation, AppError onTimeout) {
    const auto race = std::make_shared<detail::Race<T>>();
    const Timer deadline(scheduler, limit, [race, onTimeout = std::move(onTimeout)] {
        race->settle(std::unexpected(onTimeout));
    });
    // The operation runs to its end whatever happens here; the race keeps its outcome till then.
    operation.then([race](Result<T> result) { race->settle(std::move(result)); });
    co_return co_await race->settled();
}

} // namespace tarnwick
