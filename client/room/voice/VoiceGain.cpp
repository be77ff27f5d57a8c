// SPDX-License-Identifier: MIT
#include "room/voice/VoiceGain.h"

#include <algorithm>

namespace tarnwick {

double micGain(double micVolume, double micBoost) {
    const double volume = std::clamp(micVolume, 0.0, 100.0);
    const double boost = std::clamp(micBoost, 0.0, 100.0);
    // Inputs are clamped to 0–100 first; volume 100 with boost 100 gives 100/60 × 3/1.2 ≈ 4.17,
    // which is cut to 4.
    return std::clamp(volume / 60.0 * ((1.0 + boost / 100.0 * 2.0) / 1.2), 0.0, 4.0);
}

double nextMeter(double shown, double level) { return std::max(level, shown * 0.85); }

} // namespace tarnwick
