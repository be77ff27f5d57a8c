// SPDX-License-Identifier: MIT
#pragma once

namespace tarnwick {

/// The microphone's gain from the personal settings' volume and boost (each 0 to 100): volume 60
/// with boost 10 gives exactly 1, and nothing goes past 4.
double micGain(double micVolume, double micBoost);

/// The level meter's next bar from the last one and the level now: it jumps up and falls back
/// by 15 % a frame.
double nextMeter(double shown, double level);

} // namespace tarnwick
