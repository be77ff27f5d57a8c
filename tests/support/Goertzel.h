// SPDX-License-Identifier: MIT
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>
#include <vector>

namespace tarnwick::test {

/// The amplitude, in full-scale units (int16 32768 = 1), of the `hz` component of `samples`, by a
/// Goertzel filter over the whole span. A sine of amplitude a at `hz` reads about a; other
/// frequencies read near 0 once the span holds many of their periods.
inline double toneAmplitude(std::span<const std::int16_t> samples, double hz, int sampleRate = 48000) {
    if (samples.empty())
        return 0.0;
    const double omega = 2.0 * std::numbers::pi * hz / sampleRate;
    const double coefficient = 2.0 * std::cos(omega);
    double previous = 0.0;
    double beforePrevious = 0.0;
    for (const std::int16_t sample : samples) {
        const double current = sample / 32768.0 + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    const double real = previous - beforePrevious * std::cos(omega);
    const double imaginary = beforePrevious * std::sin(omega);
    return 2.0 * std::hypot(real, imaginary) / static_cast<double>(samples.size());
}

/// Root mean square in full-scale units.
inline double rootMeanSquare(std::span<const std::int16_t> samples) {
    if (samples.empty())
        return 0.0;
    double sum = 0.0;
    for (const std::int16_t sample : samples)
        sum += (sample / 32768.0) * (sample / 32768.0);
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

/// `count` samples of a sine at `hz` with amplitude `amplitude` (full-scale units), starting at
/// sample `offset` of the same endless tone, so consecutive calls join without a click.
inline std::vector<std::int16_t> sine(double hz, double amplitude, std::size_t count, std::size_t offset = 0,
                                      int sampleRate = 48000) {
    std::vector<std::int16_t> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double phase = 2.0 * std::numbers::pi * hz * static_cast<double>(offset + i) / sampleRate;
        samples[i] = static_cast<std::int16_t>(std::lround(amplitude * 32767.0 * std::sin(phase)));
    }
    return samples;
}

} // namespace tarnwick::test
