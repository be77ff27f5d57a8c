// SPDX-License-Identifier: MIT
#include "foundation/net/ReconnectPolicy.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace tarnwick {

using std::chrono::milliseconds;

ReconnectPolicy ReconnectPolicy::jittered(milliseconds base, milliseconds max, RandomSource random,
                                          std::optional<int> maxAttempts) {
    ReconnectPolicy policy;
    policy.m_kind = Jittered{base, max, maxAttempts};
    policy.m_random = std::move(random);
    return policy;
}

ReconnectPolicy ReconnectPolicy::delays(std::vector<milliseconds> delays, milliseconds spread,
                                        RandomSource random) {
    ReconnectPolicy policy;
    policy.m_kind = DelayList{std::move(delays), spread};
    policy.m_random = std::move(random);
    return policy;
}

std::optional<milliseconds> ReconnectPolicy::delayBefore(int attempt) const {
    // Attempts count from 1, so zero or a negative number gives up at once.
    if (attempt < 1)
        return std::nullopt;
    // A default-built policy holds an empty DelayList, so each attempt finds no delay and gives
    // up: it never reconnects.
    if (const auto* list = std::get_if<DelayList>(&m_kind)) {
        if (static_cast<std::size_t>(attempt) > list->delays.size())
            return std::nullopt;
        // Example: delays {1000, 5000} ms give 5000 ms for attempt 2 and none for attempt 3.
        milliseconds wait = list->delays[static_cast<std::size_t>(attempt - 1)];
        if (list->spread.count() > 0 && m_random) {
            // The random share is clamped to [0, 1], so the added time never exceeds the spread.
            // Example: a spread of 2000 ms and a share of 0.25 add 500 ms.
            const double share = std::clamp(m_random(), 0.0, 1.0);
            wait += milliseconds(std::llround(share * static_cast<double>(list->spread.count())));
        }
        return wait;
    }
    const auto& jittered = std::get<Jittered>(m_kind);
    if (jittered.maxAttempts && attempt > *jittered.maxAttempts)
        return std::nullopt;
    // backoff takes int milliseconds, so durations are clamped into 0..INT_MAX before the call.
    const auto clampMs = [](milliseconds value) {
        return static_cast<int>(std::clamp<milliseconds::rep>(value.count(), 0, INT_MAX));
    };
    return milliseconds(backoff(attempt, clampMs(jittered.base), clampMs(jittered.max),
                                m_random ? m_random : systemRandom()));
}

Reconnection::Reconnection(Scheduler& scheduler, ReconnectPolicy policy)
    : m_scheduler(scheduler)
    , m_policy(std::move(policy)) {
}

bool Reconnection::schedule(std::function<void()> attempt) {
    // A pending wait is dropped first, so at most one attempt is ever waiting.
    m_wait.reset();
    // The count goes up even when the policy then gives up, so attempt() includes the refused
    // attempt.
    ++m_attempt;
    const std::optional<milliseconds> wait = m_policy.delayBefore(m_attempt);
    if (!wait)
        return false;
    m_wait.start(m_scheduler, *wait, std::move(attempt));
    return true;
}

void Reconnection::reset() {
    m_wait.reset();
    m_attempt = 0;
}

} // namespace tarnwick
