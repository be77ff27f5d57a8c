// SPDX-License-Identifier: MIT
#include "Figures.h"

#include <QFile>
#include <QString>
#include <algorithm>
#include <cmath>

namespace tarnwick::bench {

double percentile(std::vector<double> values, double share) {
    if (values.empty())
        return 0;
    std::ranges::sort(values);
    const auto n = static_cast<double>(values.size());
    const auto rank = static_cast<std::size_t>(std::ceil(std::clamp(share, 0.0, 1.0) * n));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

Spread spreadOf(std::vector<double> values) {
    if (values.empty())
        return {};
    std::ranges::sort(values);
    return Spread{.count = static_cast<int>(values.size()),
                  .min = values.front(),
                  .median = percentile(values, 0.5),
                  .p95 = percentile(values, 0.95),
                  .max = values.back()};
}

int countAbove(const std::vector<double>& values, double limit) {
    return static_cast<int>(std::ranges::count_if(values, [limit](double v) { return v > limit; }));
}

qint64 pssFromRollup(QByteArrayView rollup) {
    // "Pss:                1234 kB", one line among others; the other Pss_* lines do not count.
    qsizetype at = 0;
    while (at < rollup.size()) {
        qsizetype end = rollup.indexOf('\n', at);
        if (end < 0)
            end = rollup.size();
        const QByteArrayView line = rollup.sliced(at, end - at);
        if (line.startsWith("Pss:")) {
            const QByteArrayView value = line.sliced(4).trimmed();
            const qsizetype space = value.indexOf(' ');
            bool ok = false;
            const qint64 kib = (space < 0 ? value : value.first(space)).toLongLong(&ok);
            return ok ? kib : 0;
        }
        at = end + 1;
    }
    return 0;
}

qint64 pssKibOf(int pid) {
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    return rollup.open(QIODevice::ReadOnly) ? pssFromRollup(rollup.readAll()) : 0;
}

qint64 ownPssKib() {
    QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
    return rollup.open(QIODevice::ReadOnly) ? pssFromRollup(rollup.readAll()) : 0;
}

} // namespace tarnwick::bench
