// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace tarnwick::media {

/// The microphone's gain from the personal settings: volume ÷ 60 × boost factor, where boost 10 is
/// neutral, so the defaults (60, 10) give exactly 1. Both settings are clamped to 0…100 and the
/// result to 0…4.
double micGain(double micVolume, double micBoost);

/// Scales 48 kHz samples in place, moving to a new gain along an exponential with a 0.02 s time
/// constant so that a change does not click. Results saturate at the int16 limits.
class GainStage {
public:
    static constexpr double timeConstantSeconds = 0.02;

    explicit GainStage(double gain = 1.0);

    void setTarget(double gain);
    double target() const { return m_target; }
    /// The gain the next sample gets.
    double current() const { return m_current; }
    void process(std::span<std::int16_t> samples);

private:
    double m_current;
    double m_target;
};

/// The level in 0…1 of a root mean square r in full-scale units: −60 dBFS and below read 0,
/// 0 dBFS reads 1, and r = 0 reads 0.
double levelOfRms(double rms);

/// The latest 512 samples and their level. Sums are kept exactly in integers, so a long run does
/// not drift.
class LevelWindow {
public:
    static constexpr int size = 512;

    void push(std::span<const std::int16_t> samples);
    void clear();
    /// Root mean square of the window in full-scale units (int16 32768 = 1); missing samples of a
    /// window not yet full count as silence.
    double rms() const;
    double level() const { return levelOfRms(rms()); }

private:
    std::array<std::int16_t, size> m_samples{};
    int m_next = 0;
    std::int64_t m_sumOfSquares = 0;
};

/// What the level meter shows: it follows a rise at once and falls by 15% per display frame.
struct LevelDisplay {
    static constexpr double decayPerFrame = 0.85;

    double shown = 0.0;

    /// One display frame with the current level; returns the value to draw.
    double advance(double level);
    friend bool operator==(const LevelDisplay&, const LevelDisplay&) = default;
};

} // namespace tarnwick::media
