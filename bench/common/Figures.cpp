// SPDX-License-Identifier: MIT
#include "Figures.h"

#include <QEventLoop>
#include <QFile>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace tarnwick::bench {

// This is a nearest-rank percentile. For values 1 to 10 and share 0.95, the rank is ceil(9.5) =
// 10, giving 10. A share of 0 gives rank 0, which is clamped to 1, giving the minimum.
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
    // percentile sorts its own copy again, so the already-sorted values are passed to it
    // unchanged.
    return Spread{.count = static_cast<int>(values.size()),
                  .min = values.front(),
                  .median = percentile(values, 0.5),
                  .p95 = percentile(values, 0.95),
                  .max = values.back()};
}

int countAbove(const std::vector<double>& values, double limit) {
    // The comparison is strict, so values equal to the limit are not counted.
    return static_cast<int>(std::ranges::count_if(values, [limit](double v) { return v > limit; }));
}

// The result is 0 when there is no "Pss:" line or its value is not a number.
qint64 pssFromRollup(QByteArrayView rollup) {
    // "Pss:                1234 kB", one line among others; the other Pss_* lines do not count.
    qsizetype at = 0;
    while (at < rollup.size()) {
        qsizetype end = rollup.indexOf('\n', at);
        if (end < 0)
            end = rollup.size();
        const QByteArrayView line = rollup.sliced(at, end - at);
        // The colon in the prefix keeps lines such as "Pss_Anon:" from matching.
        if (line.startsWith("Pss:")) {
            const QByteArrayView value = line.sliced(4).trimmed();
            const qsizetype space = value.indexOf(' ');
            bool ok = false;
            // The number is read up to the first space, so "1234 kB" gives 1234.
            const qint64 kib = (space < 0 ? value : value.first(space)).toLongLong(&ok);
            return ok ? kib : 0;
        }
        at = end + 1;
    }
    return 0;
}

qint64 pssKibOf(int pid) {
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    // An unreadable file, for example for a process that ended, gives 0.
    return rollup.open(QIODevice::ReadOnly) ? pssFromRollup(rollup.readAll()) : 0;
}

qint64 ownPssKib() {
    QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
    return rollup.open(QIODevice::ReadOnly) ? pssFromRollup(rollup.readAll()) : 0;
}

QString loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    // The first three fields are the 1, 5 and 15 minute load averages.
    return QString::fromLatin1(file.readAll().split(' ').mid(0, 3).join(' '));
}

std::optional<qint64> cpuTicks(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray stat = file.readAll();
    // The command name may hold spaces; the fields counted from after its closing parenthesis.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    // Counted from the state field, fields 11 and 12 are utime and stime, the user and system CPU
    // time in clock ticks.
    return fields[11].toLongLong() + fields[12].toLongLong();
}

void pause(int ms) {
    // A nested event loop keeps timers, signals and child output being processed while the caller
    // waits.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

const char* verdict(bool met) {
    return met ? "met" : "NOT met";
}

} // namespace tarnwick::bench
