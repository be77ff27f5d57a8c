// SPDX-License-Identifier: MIT
#include "foundation/http/Backoff.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cmath>

namespace tarnwick {

RandomSource systemRandom() {
    return [] {
        return QRandomGenerator::global()->generateDouble();
    };
}

int backoff(int attempt, int baseMs, int maxMs, const RandomSource& random) {
    // In doubles, so a large attempt number cannot overflow before the cap applies.
    const double growth = std::pow(2.0, std::max(0, attempt - 1));
    const double cap = std::min(static_cast<double>(maxMs), baseMs * growth);
    const double share = std::clamp(random(), 0.0, 1.0);
    return static_cast<int>(std::lround(share * cap));
}

} // namespace tarnwick
