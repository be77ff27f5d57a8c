// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <vector>

namespace tarnwick::bench {

/// Mouth to ear on loopback, for each burst (ms): `raw` from the moment the burst was handed to
/// the player to its onset in B's speaker; `path` the same player and recorder straight through a
/// sink (the measuring tools' own share); `calibrated` the difference, burst by burst.
struct LatencyFigures {
    std::vector<double> raw;
    std::vector<double> path;
    std::vector<double> calibrated;
    /// B's playout alone: the same bursts pushed in 10 ms frames, in real time, straight into a
    /// Qt speakers port on the null speaker B, to the onset in its monitor.
    std::vector<double> playout;
    int bursts = 0;
    QString failure; ///< why nothing was measured
};

/// Two voice clients in one room of `url`: A publishes its microphone (the null microphone A), B
/// plays to the null speaker B. `tokenA` may speak, `tokenB` only listens. Call after the null
/// devices are up.
/// Also fills `playout`, with a port of its own before the two clients start.
LatencyFigures measureLatency(const QString& url, const QString& tokenA, const QString& tokenB, int bursts);

} // namespace tarnwick::bench
