// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QProcess>
#include <QSet>
#include <QSize>
#include <QTemporaryDir>
#include <QUrl>

namespace tarnwick::bench {

/// Whether Debian's browser is installed.
bool browserAvailable();

/// Makes this process adopt the browser's orphaned helpers, so that their memory is counted and
/// they are stopped with the rest.
void adoptOrphans();

/// Debian's headless Chromium on one page, with a fresh profile: no GPU, nothing that would fetch
/// or set up anything besides the page, the given window size. As root it only runs unsandboxed.
/// Stopped, with every process it started, when this goes.
class Browser {
public:
    Browser();
    ~Browser();
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

    /// Starts it on `page`; false when the profile could not be made.
    bool start(const QUrl& page, QSize window);
    bool running() const { return m_process.state() == QProcess::Running; }
    QProcess& process() { return m_process; }

    /// The browser and everything below it, with the helpers it left to this process (orphans
    /// adopted), but none of the processes this one had before it started.
    QList<int> processes() const;
    /// The PSS of all of them, in KiB, and how many there are.
    std::pair<qint64, int> pssKib() const;
    /// Kills them all and reaps the helpers.
    void stop();

private:
    QTemporaryDir m_profile;
    QProcess m_process;
    QSet<int> m_before;
};

} // namespace tarnwick::bench
