// SPDX-License-Identifier: MIT
#include "Browser.h"

#include "Figures.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStandardPaths>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tarnwick::bench {
namespace {

// The browser is looked up by this name on PATH.
const QString kBrowser = QStringLiteral("chromium");

#ifdef Q_OS_LINUX
// Parent of every process now, by process id.
QHash<int, int> parents() {
    // Only numeric /proc entries are processes. An entry whose stat can no longer be opened, for
    // example because the process ended after the listing, is skipped.
    QHash<int, int> parentOf;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isPid = false;
        const int pid = entry.toInt(&isPid);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!isPid || !stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid …", where the name may hold spaces and parentheses.
        const QByteArray text = stat.readAll();
        // Fields are counted from two bytes past the last ')'. For "12 (a) b) S 1 …", that leaves
        // "S 1 …", where fields[1] is the parent id 1.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            parentOf.insert(pid, fields[1].toInt());
    }
    return parentOf;
}

// These are the direct children of this process, including orphans it adopted.
QSet<int> childrenOfSelf() {
    QSet<int> children;
    const auto parentOf = parents();
    for (auto it = parentOf.constBegin(); it != parentOf.constEnd(); ++it) {
        if (it.value() == getpid())
            children.insert(it.key());
    }
    return children;
}
#endif

} // namespace

bool browserAvailable() {
#ifdef Q_OS_LINUX
    return !QStandardPaths::findExecutable(kBrowser).isEmpty();
#else
    return false;
#endif
}

// As a child subreaper, this process becomes the parent of orphaned descendants instead of init,
// so processes() and stop() can still find them.
void adoptOrphans() {
#ifdef Q_OS_LINUX
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
#endif
}

Browser::Browser() {
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setStandardErrorFile(QProcess::nullDevice());
}

Browser::~Browser() {
    stop();
}

bool Browser::start(const QUrl& page, QSize window) {
    if (!m_profile.isValid())
        return false;
#ifdef Q_OS_LINUX
    // This snapshot excludes every child that existed before the browser, so stop() neither kills
    // nor reaps them.
    m_before = childrenOfSelf();
#endif
    // start does not wait for the launch, so true only means the profile directory exists.
    m_process.start(kBrowser,
                    {
                        QStringLiteral("--headless=new"),
                        QStringLiteral("--disable-gpu"),
                        QStringLiteral("--no-sandbox"),
                        QStringLiteral("--user-data-dir=") + m_profile.path(),
                        QStringLiteral("--no-first-run"),
                        QStringLiteral("--no-default-browser-check"),
                        QStringLiteral("--disable-extensions"),
                        QStringLiteral("--disable-component-update"),
                        QStringLiteral("--disable-background-networking"),
                        QStringLiteral("--disable-sync"),
                        QStringLiteral("--disable-default-apps"),
                        QStringLiteral("--password-store=basic"),
                        QStringLiteral("--window-size=%1,%2").arg(window.width()).arg(window.height()),
                        page.toString(),
                    });
    return true;
}

QList<int> Browser::processes() const {
#ifdef Q_OS_LINUX
    const int browser = static_cast<int>(m_process.processId());
    // processId() is 0 when the browser is not running.
    if (browser <= 0)
        return {};
    const auto parentOf = parents();
    QList<int> found{browser};
    for (auto it = parentOf.constBegin(); it != parentOf.constEnd(); ++it) {
        // Direct children that appeared since start, other than the browser itself, are helpers
        // adopted through the subreaper.
        if (it.value() == getpid() && it.key() != browser && !m_before.contains(it.key()))
            found << it.key();
    }
    // This is a breadth-first walk. found grows during it, so it is indexed rather than iterated,
    // and each added process's children are picked up in turn.
    for (qsizetype next = 0; next < found.size(); ++next) {
        for (auto it = parentOf.constBegin(); it != parentOf.constEnd(); ++it) {
            if (it.value() == found[next] && !found.contains(it.key()))
                found << it.key();
        }
    }
    return found;
#else
    return {};
#endif
}

std::pair<qint64, int> Browser::pssKib() const {
    qint64 total = 0;
    int count = 0;
    // A process that ended after the listing adds 0 KiB but is still included in the count.
    for (const int pid : processes()) {
        total += pssKibOf(pid);
        ++count;
    }
    return {total, count};
}

void Browser::stop() {
#ifdef Q_OS_LINUX
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Every process in the tree is killed at once, adopted helpers included.
    for (const int pid : processes())
        ::kill(pid, SIGKILL);
    m_process.waitForFinished(10000);
    // Helpers whose parent died first are ours now: reap them.
    for (const int pid : childrenOfSelf()) {
        if (!m_before.contains(pid))
            ::waitpid(pid, nullptr, 0);
    }
#endif
}

} // namespace tarnwick::bench
