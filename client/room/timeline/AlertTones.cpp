// SPDX-License-Identifier: MIT
#include "room/timeline/AlertTones.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace tarnwick {
namespace {

// Frequencies are in hertz, and start and duration are in seconds from the alert's start.
constexpr Tone sine(double frequency, double start, double duration) {
    return Tone{frequency, start, duration, Waveform::Sine};
}
constexpr Tone square(double frequency, double start, double duration) {
    return Tone{frequency, start, duration, Waveform::Square};
}
constexpr Tone triangle(double frequency, double start, double duration) {
    return Tone{frequency, start, duration, Waveform::Triangle};
}

// Tones may overlap: in kJoin the second tone starts at 0.10 s while the first lasts until 0.12 s
// plus its tail, and renderAlert adds them together.
constexpr std::array kJoin{sine(660, 0, 0.12), sine(880, 0.10, 0.16)};
constexpr std::array kLeave{sine(660, 0, 0.12), sine(440, 0.10, 0.18)};
constexpr std::array kMention{sine(988, 0, 0.10), sine(1319, 0.09, 0.10), sine(988, 0.18, 0.14)};
constexpr std::array kBroadcast{sine(523, 0, 0.18), sine(659, 0.15, 0.18), sine(784, 0.30, 0.30)};
constexpr std::array kMuted{square(220, 0, 0.18), square(180, 0.16, 0.22)};
constexpr std::array kHandRaised{sine(740, 0, 0.10), sine(740, 0.14, 0.10)};
constexpr std::array kMicGranted{sine(587, 0, 0.12), sine(880, 0.10, 0.20)};
constexpr std::array kMicRevoked{square(494, 0, 0.14), square(330, 0.12, 0.20)};
// A triangle thump and a short sine click start together at 0, 0.17 and 0.34 s.
constexpr std::array kKnock{triangle(190, 0, 0.08), sine(760, 0, 0.025),       triangle(190, 0.17, 0.08),
                            sine(760, 0.17, 0.025), triangle(190, 0.34, 0.08), sine(760, 0.34, 0.025)};

// One period's value at phase `cycles` (any real), amplitude 1; square and triangle from their odd
// harmonics below half the sample rate, so they do not alias.
double wave(Waveform waveform, double frequency, double seconds, int sampleRate) {
    // The phase is in radians, and the sine case returns it directly.
    const double phase = 2 * std::numbers::pi * frequency * seconds;
    if (waveform == Waveform::Sine)
        return std::sin(phase);
    double sum = 0;
    const double nyquist = sampleRate / 2.0;
    // Only odd harmonics below half the sample rate are summed. At 220 Hz and 48000 Hz, k runs 1,
    // 3, … 109, because 109 × 220 = 23980 is below 24000 and 111 × 220 is above it.
    for (int k = 1; k * frequency < nyquist; k += 2) {
        if (waveform == Waveform::Square)
            sum += std::sin(k * phase) / k;
        else
            sum += ((k / 2) % 2 == 0 ? 1.0 : -1.0) * std::sin(k * phase) / (double(k) * k);
    }
    // 4/π and 8/π² are the Fourier scale factors of the square and triangle waves, which bring
    // their peaks to about 1.
    return waveform == Waveform::Square ? sum * 4 / std::numbers::pi
                                        : sum * 8 / (std::numbers::pi * std::numbers::pi);
}

} // namespace

// Each span views a static array; a value outside the enumeration gives an empty span, which
// renders as silence.
std::span<const Tone> alertTones(Alert alert) {
    switch (alert) {
    case Alert::Join:
        return kJoin;
    case Alert::Leave:
        return kLeave;
    case Alert::Mention:
        return kMention;
    case Alert::Broadcast:
        return kBroadcast;
    case Alert::Muted:
        return kMuted;
    case Alert::HandRaised:
        return kHandRaised;
    case Alert::MicGranted:
        return kMicGranted;
    case Alert::MicRevoked:
        return kMicRevoked;
    case Alert::Knock:
        return kKnock;
    }
    return {};
}

// The envelope is zero outside the tone and its tail. It ramps linearly during the attack, then
// decays exponentially to kToneFloor by the end of the duration, and holds the floor through the
// tail. Halfway through the decay span it equals the square root of the floor.
double toneEnvelope(const Tone& tone, double seconds) {
    if (seconds < 0 || seconds >= tone.duration + kToneTail)
        return 0;
    if (seconds < kToneAttack)
        return seconds / kToneAttack;
    if (seconds >= tone.duration)
        return kToneFloor;
    // From 1 at the attack's end to the floor at the tone's end, exponentially.
    const double span = tone.duration - kToneAttack;
    return std::pow(kToneFloor, (seconds - kToneAttack) / span);
}

// The length is the latest tone end, tail included, plus the lead-in and the release; for kJoin
// that end is 0.26 s plus the tail. A gain of zero or less still returns the full-length silence.
// Overlapping tones are summed without clamping here; the mixer clamps later.
QList<float> renderAlert(Alert alert, int sampleRate, double gain) {
    const std::span<const Tone> tones = alertTones(alert);
    double end = 0;
    for (const Tone& tone : tones)
        end = std::max(end, tone.start + tone.duration + kToneTail);
    const auto frames = static_cast<qsizetype>(std::ceil((kAlertLeadIn + end + kAlertRelease) * sampleRate));
    QList<float> samples(frames, 0.0f);
    if (gain <= 0)
        return samples;
    for (const Tone& tone : tones) {
        // The first frame is floored and the last is ceiled and capped at the buffer length, so a
        // tone never writes past the end.
        const auto first = static_cast<qsizetype>(std::floor((kAlertLeadIn + tone.start) * sampleRate));
        const auto last =
            std::min(frames, static_cast<qsizetype>(std::ceil(
                                 (kAlertLeadIn + tone.start + tone.duration + kToneTail) * sampleRate)));
        for (qsizetype i = std::max<qsizetype>(first, 0); i < last; ++i) {
            // t is the time since the tone's own start, so the envelope and the wave both begin at
            // zero for each tone.
            const double t = double(i) / sampleRate - kAlertLeadIn - tone.start;
            samples[i] += static_cast<float>(gain * toneEnvelope(tone, t) *
                                             wave(tone.waveform, tone.frequency, t, sampleRate));
        }
    }
    return samples;
}

} // namespace tarnwick
