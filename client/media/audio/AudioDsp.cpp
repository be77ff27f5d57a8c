// SPDX-License-Identifier: MIT
#include "media/audio/AudioDsp.h"

#include "media/audio/AudioPorts.h"

#include <algorithm>
#include <cmath>

namespace tarnwick::media {
namespace {

// Per-sample step of the exponential approach: after one time constant 63% of the way is done.
const double kApproach = 1.0 - std::exp(-1.0 / (GainStage::timeConstantSeconds * AudioFormat::sampleRate));
// Closer than this the gain counts as arrived; it is far below one step of an int16 sample.
constexpr double kArrived = 1e-7;

std::int16_t saturate(double value) {
    return static_cast<std::int16_t>(std::clamp(std::lround(value), -32768L, 32767L));
}

} // namespace

double micGain(double micVolume, double micBoost) {
    const double volume = std::clamp(micVolume, 0.0, 100.0);
    const double boost = std::clamp(micBoost, 0.0, 100.0);
    return std::clamp(volume / 60.0 * ((1.0 + boost / 100.0 * 2.0) / 1.2), 0.0, 4.0);
}

GainStage::GainStage(double gain)
    : m_current(gain)
    , m_target(gain) {
}

void GainStage::setTarget(double gain) {
    m_target = std::max(0.0, gain);
}

void GainStage::process(std::span<std::int16_t> samples) {
    for (std::int16_t& sample : samples) {
        if (m_current != m_target) {
            m_current += (m_target - m_current) * kApproach;
            if (std::abs(m_target - m_current) < kArrived)
                m_current = m_target;
        }
        sample = saturate(sample * m_current);
    }
}

double levelOfRms(double rms) {
    if (!(rms > 0.0))
        return 0.0;
    return std::clamp((20.0 * std::log10(rms) + 60.0) / 60.0, 0.0, 1.0);
}

void LevelWindow::push(std::span<const std::int16_t> samples) {
    // Only the newest window's worth can matter.
    if (samples.size() > static_cast<std::size_t>(size))
        samples = samples.last(size);
    for (const std::int16_t sample : samples) {
        const std::int64_t old = m_samples[m_next];
        m_sumOfSquares += std::int64_t{sample} * sample - old * old;
        m_samples[m_next] = sample;
        m_next = (m_next + 1) % size;
    }
}

void LevelWindow::clear() {
    m_samples.fill(0);
    m_next = 0;
    m_sumOfSquares = 0;
}

double LevelWindow::rms() const {
    return std::sqrt(static_cast<double>(m_sumOfSquares) / size) / 32768.0;
}

double LevelDisplay::advance(double level) {
    shown = std::max(level, shown * decayPerFrame);
    return shown;
}

} // namespace tarnwick::media
