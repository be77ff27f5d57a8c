// SPDX-License-Identifier: MIT
#include "foundation/update/DownloadMeter.h"

#include <cmath>

namespace tarnwick {

// For example, 512 of 2048 bytes gives 25. More bytes than the stated total still answer 100, and
// a zero or negative total answers none.
std::optional<int> downloadPercent(qint64 received, std::optional<qint64> total) {
    if (!total || *total <= 0)
        return std::nullopt;
    const double percent = std::round(static_cast<double>(received) / static_cast<double>(*total) * 100.0);
    return static_cast<int>(std::min(100.0, percent));
}

// A start resets the count, so a restarted download counts from zero. Progress before any start
// has no total and answers none; a finish answers 100 even without a total.
std::optional<int> DownloadMeter::add(const DownloadEvent& event) {
    if (const auto* started = std::get_if<DownloadStarted>(&event)) {
        m_total = started->contentLength;
        m_received = 0;
        return downloadPercent(0, m_total);
    }
    if (const auto* progress = std::get_if<DownloadProgress>(&event)) {
        m_received += progress->chunkLength;
        return downloadPercent(m_received, m_total);
    }
    return 100;
}

} // namespace tarnwick
