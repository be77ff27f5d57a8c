// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>
#include <vector>

namespace tarnwick::bench {

/// How a set of timings spreads: the median, the 95th percentile and the extremes, each by nearest
/// rank (the value at rank ceil(p × n) of the sorted set), so every figure is one of the samples.
struct Spread {
    int count = 0;
    double min = 0;
    double median = 0;
    double p95 = 0;
    double max = 0;
};

/// The value at the nearest rank of `share` (0 to 1) in `values`; 0 for an empty set.
double percentile(std::vector<double> values, double share);
Spread spreadOf(std::vector<double> values);
/// How many of `values` are above `limit`.
int countAbove(const std::vector<double>& values, double limit);

/// The proportional set size in KiB from the text of a process's smaps_rollup (its "Pss:" line);
/// 0 when there is none.
qint64 pssFromRollup(QByteArrayView rollup);
/// The proportional set size of a process in KiB, 0 when it cannot be read.
qint64 pssKibOf(int pid);
/// This process's own.
qint64 ownPssKib();

/// The first three fields of /proc/loadavg, "?" when it cannot be read.
QString loadAverage();
/// utime + stime of a process in clock ticks; none when it is gone.
std::optional<qint64> cpuTicks(qint64 pid);
/// Runs the event loop for `ms`.
void pause(int ms);
/// "met" or "NOT met", for a goal's line.
const char* verdict(bool met);

} // namespace tarnwick::bench
