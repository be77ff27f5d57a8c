// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

namespace tarnwick {

/// A uniformly random number in [0, 1].
using RandomSource = std::function<double()>;

/// The process-wide generator; tests pass their own source instead.
RandomSource systemRandom();

/// A delay with full jitter: uniformly random between 0 and min(maxMs, baseMs × 2^(attempt − 1)),
/// rounded; `attempt` is 1 for the first retry.
int backoff(int attempt, int baseMs, int maxMs, const RandomSource& random = systemRandom());

} // namespace tarnwick
