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
    int bursts = 0;
    QString failure; ///< why nothing was measured
};

/// Two voice clients in one room of `url`: A publishes its microphone (the null microphone A), B
/// plays to the null speaker B. `tokenA` may speak, `tokenB` only listens. Call after the null
/// devices are up.
LatencyFigures measureLatency(const QString& url, const QString& tokenA, const QString& tokenB, int bursts);

} // namespace tarnwick::bench
