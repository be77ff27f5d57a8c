// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/update/UpdateHost.h"

#include <optional>

namespace tarnwick {

/// Percent of a download: none while the total is unknown, else min(100, round(received / total × 100)).
std::optional<int> downloadPercent(qint64 received, std::optional<qint64> total);

/// Follows a download's events and says how far it has come.
class DownloadMeter {
public:
    /// Takes the next event; answers the percent, or none while the total is unknown.
    std::optional<int> add(const DownloadEvent& event);

private:
    std::optional<qint64> m_total;
    qint64 m_received = 0;
};

} // namespace tarnwick
