// SPDX-License-Identifier: MIT
#pragma once

#include "room/personal/PersonalSettings.h"

#include <QList>
#include <span>

namespace tarnwick {

enum class Waveform { Sine, Square, Triangle };

/// One tone of an alert: times in seconds from the alert's start.
struct Tone {
    double frequency;
    double start;
    double duration;
    Waveform waveform = Waveform::Sine;
};

/// The tones of each alert, as the room's alert table gives them.
std::span<const Tone> alertTones(Alert alert);

/// Timing of the sound around the tones, in seconds.
inline constexpr double kAlertLeadIn = 0.010;  ///< the alert starts this long after "now"
inline constexpr double kToneAttack = 0.010;   ///< linear rise from 0 to 1
inline constexpr double kToneFloor = 0.001;    ///< the exponential fall ends here, at the tone's end
inline constexpr double kToneTail = 0.020;     ///< the tone stops this long after its end
inline constexpr double kAlertRelease = 0.100; ///< the overall gain goes this long after the last stop

/// The envelope of one tone `seconds` after its start: 0 rising linearly to 1 within the attack,
/// then falling exponentially to the floor at its end, holding the floor until it stops.
double toneEnvelope(const Tone& tone, double seconds);

/// The alert as mono samples at `sampleRate`, each tone's envelope times its wave, summed, times
/// `gain` (see alertGain): from "now" (the lead-in is silence) to the last tone's stop plus the
/// release. Band-limited square and triangle waves, as a browser's oscillator makes them.
QList<float> renderAlert(Alert alert, int sampleRate, double gain);

} // namespace tarnwick
