// SPDX-License-Identifier: MIT
#include "common/Children.h"

#include "common/Figures.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace tarnwick::bench {

namespace {

// The signal handler writes to end 1, and the event loop watches end 0.
int g_signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    // write is the only call made here, because the handler may only do what is async-signal-safe.
    // Its result is ignored.
    [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &byte, 1);
}

} // namespace

bool startWithToken(QProcess& child, const QString& program, const QStringList& arguments,
                    const char* tokenVariable, const QString& token) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child inherits this process's environment plus the token.
    environment.insert(QString::fromLatin1(tokenVariable), token);
    child.setProcessEnvironment(environment);
    // The child's stderr goes straight to this process's stderr. Only stdout is read as lines.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, arguments);
    return child.waitForStarted(10000);
}

int waitForSubscribed(QProcess& child, int count, int timeoutMs, QByteArray& said,
                      const std::function<void(const QByteArray&)>& onLine) {
    int subscribed = 0;
    const QDeadlineTimer deadline(timeoutMs);
    // The wait stops once enough cameras are reported, the deadline passes, or the child is no
    // longer running. Each round waits at most 200 ms for output.
    while (subscribed < count && !deadline.hasExpired() && child.state() == QProcess::Running) {
        child.waitForReadyRead(200);
        while (child.canReadLine()) {
            const QByteArray line = child.readLine().trimmed();
            said += line + ' ';
            if (line.startsWith("subscribed "))
                subscribed = line.mid(11).toInt();
            else if (onLine)
                onLine(line);
        }
    }
    return subscribed;
}

std::optional<Usage> measureUsage(qint64 pid, int ms) {
    const auto before = cpuTicks(pid);
    QElapsedTimer wall;
    wall.start();
    pause(ms);
    const auto after = cpuTicks(pid);
    const double seconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    // A PSS of 0, which means unreadable, is taken to mean the process went away.
    const qint64 pss = pssKibOf(static_cast<int>(pid));
    if (!before || !after || pss == 0)
        return std::nullopt;
    // Ticks divided by the tick rate give CPU seconds. For example, 200 ticks at 100 a second over
    // 10 s is 20 % of one core.
    return Usage{.cpuPercent = 100.0 * static_cast<double>(*after - *before) /
                               static_cast<double>(::sysconf(_SC_CLK_TCK)) / seconds,
                 .pssMib = static_cast<double>(pss) / 1024.0};
}

QString endChild(QProcess& child) {
    child.terminate();
    // terminate sends SIGTERM. The child then gets 8 s before it is killed.
    if (!child.waitForFinished(8000)) {
        child.kill();
        child.waitForFinished(2000);
        return QStringLiteral("did not end when asked, killed");
    }
    if (child.exitStatus() == QProcess::CrashExit)
        return QStringLiteral("crashed while leaving");
    if (child.exitCode() != 0)
        return QStringLiteral("left with exit code %1").arg(child.exitCode());
    return {};
}

bool quitOnTermination() {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return false;
    // Lives as long as the process.
    auto* notifier =
        new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] { QCoreApplication::quit(); });
    // SIGTERM and SIGINT both only write a byte, and the notifier turns that byte into quit(), so
    // exec returns 0.
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    return true;
}

} // namespace tarnwick::bench
