// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tarnwick::bench {

/// Starts a measured process with its media token in the environment variable `tokenVariable`
/// (which other users cannot read, unlike its arguments) and its errors forwarded; false when it
/// did not start.
bool startWithToken(QProcess& child, const QString& program, const QStringList& arguments,
                    const char* tokenVariable, const QString& token);

/// Reads the child's lines until it says "subscribed N" with N at least `count`, ends, or
/// `timeoutMs` pass; every line is also kept in `said` and handed to `onLine`. Answers the last N.
int waitForSubscribed(QProcess& child, int count, int timeoutMs, QByteArray& said,
                      const std::function<void(const QByteArray&)>& onLine = {});

/// A process's CPU share of one core over a window, and its PSS at the window's end.
struct Usage {
    double cpuPercent = 0;
    double pssMib = 0;
};
/// Measures a process over `ms`; none when it went away meanwhile.
std::optional<Usage> measureUsage(qint64 pid, int ms);

/// Asks the child to end (killing it when it does not); how it ended unless cleanly, else empty.
QString endChild(QProcess& child);

/// In a measured process: SIGTERM and SIGINT end the event loop (through a socket pair, the one
/// thing a signal handler may do), so the engine leaves its room cleanly. Call once, from main's
/// thread; false when the pair could not be made.
bool quitOnTermination();

} // namespace tarnwick::bench
