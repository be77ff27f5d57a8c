// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/http/Backoff.h"
#include "foundation/timing/Timer.h"

#include <chrono>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace tarnwick {

/// How long a connection waits before each reconnection attempt, and when it gives up.
class ReconnectPolicy {
public:
    /// Never reconnects.
    ReconnectPolicy() = default;

    /// Full-jitter exponential back-off (see `backoff`): attempt n waits up to
    /// min(max, base × 2^(n − 1)); without `maxAttempts` it never gives up.
    static ReconnectPolicy jittered(std::chrono::milliseconds base, std::chrono::milliseconds max,
                                    RandomSource random = systemRandom(),
                                    std::optional<int> maxAttempts = std::nullopt);
    /// Attempt n waits the n-th delay; after the last one it gives up. A `spread` adds up to that
    /// much at random to every wait, so clients dropped together do not return in the same instant.
    static ReconnectPolicy delays(std::vector<std::chrono::milliseconds> delays,
                                  std::chrono::milliseconds spread = {},
                                  RandomSource random = systemRandom());

    /// The wait before attempt `attempt` (1 for the first after a loss), or nothing: give up.
    std::optional<std::chrono::milliseconds> delayBefore(int attempt) const;

private:
    struct Jittered {
        std::chrono::milliseconds base;
        std::chrono::milliseconds max;
        std::optional<int> maxAttempts;
    };
    struct DelayList {
        std::vector<std::chrono::milliseconds> delays;
        std::chrono::milliseconds spread;
    };

    std::variant<DelayList, Jittered> m_kind;
    RandomSource m_random;
};

/// The attempts of one connection under a policy: counts them, waits on the scheduler before
/// each and says when to give up. The pending wait is a Timer, so it dies with its owner.
class Reconnection {
public:
    Reconnection(Scheduler& scheduler, ReconnectPolicy policy);

    /// Counts one more attempt and runs `attempt` after its wait. False, with nothing pending,
    /// when the policy gives up.
    bool schedule(std::function<void()> attempt);
    /// Drops a pending wait; the count stays.
    void cancel() { m_wait.reset(); }
    /// After a connection opened (or a fresh start): the next loss counts from the first attempt.
    void reset();

    /// Attempts counted since the last reset; 0 before any.
    int attempt() const { return m_attempt; }
    bool pending() const { return m_wait.armed(); }

private:
    Scheduler& m_scheduler;
    ReconnectPolicy m_policy;
    int m_attempt = 0;
    Timer m_wait;
};

} // namespace tarnwick
