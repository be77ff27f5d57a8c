// SPDX-License-Identifier: MIT
#include "SyntheticSpeakers.h"

#include <QDeadlineTimer>
#include <QFileInfo>

#ifndef TARNWICK_SPEAKERS_PYTHON
// Both paths fall back to empty strings, which make available() false when the build gives none.
#define TARNWICK_SPEAKERS_PYTHON ""
#endif
#ifndef TARNWICK_SPEAKERS_SCRIPT
#define TARNWICK_SPEAKERS_SCRIPT ""
#endif

namespace tarnwick::test {

SyntheticSpeakers::~SyntheticSpeakers() {
    stop();
}

QString SyntheticSpeakers::python() {
    // The environment variable wins over the path the build gave.
    const QString fromEnv = qEnvironmentVariable("TARNWICK_SPEAKERS_PYTHON");
    return fromEnv.isEmpty() ? QStringLiteral(TARNWICK_SPEAKERS_PYTHON) : fromEnv;
}

bool SyntheticSpeakers::available() {
    const QFileInfo interpreter(python());
    return !python().isEmpty() && interpreter.isExecutable() &&
           QFileInfo(QStringLiteral(TARNWICK_SPEAKERS_SCRIPT)).isFile();
}

QString SyntheticSpeakers::missingMessage() {
    return QStringLiteral(
               "no speakers' Python environment at '%1': make it with "
               "`source scripts/lib.sh; ensure_demo_speakers_venv` or set TARNWICK_SPEAKERS_PYTHON")
        .arg(python());
}

// Stops any earlier run and clears its output first, so output() and the waits see this run only;
// false when the environment is missing or the program has not started within 5 seconds.
bool SyntheticSpeakers::start(const QUrl& url, const QStringList& tokens, bool tone,
                              const QStringList& extra) {
    stop();
    m_output.clear();
    if (!available())
        return false;
    QStringList arguments{QStringLiteral(TARNWICK_SPEAKERS_SCRIPT), QStringLiteral("--url"), url.toString()};
    for (const QString& token : tokens)
        arguments << QStringLiteral("--token") << token;
    if (tone)
        arguments << QStringLiteral("--tone");
    arguments << extra;
    m_process = std::make_unique<QProcess>();
    // Merged channels put the program's error lines into `m_output` as well, where the waits can
    // match them.
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->start(python(), arguments);
    return m_process->waitForStarted(5000);
}

// Checks `done` between reads of at most 200 ms each, so a 20000 ms timeout means up to about 100
// reads; false without a process or once the deadline passes with `done` still false.
bool SyntheticSpeakers::waitFor(const std::function<bool()>& done, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (!m_process || deadline.hasExpired())
            return false;
        // A finished program says nothing more; whatever it said is already read.
        if (m_process->state() == QProcess::NotRunning) {
            m_output += m_process->readAll();
            return done();
        }
        if (m_process->waitForReadyRead(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 200))))
            m_output += m_process->readAll();
    }
    return true;
}

bool SyntheticSpeakers::waitForSpeaking(int count, int timeoutMs) {
    // Counts lines ending in ": speaking", so with two tokens, count 2 waits until both speakers
    // report.
    return waitFor([this, count] { return m_output.count(": speaking\n") >= count; }, timeoutMs);
}

bool SyntheticSpeakers::waitForLine(const QString& text, int timeoutMs) {
    const QByteArray wanted = text.toUtf8();
    return waitFor([this, &wanted] { return m_output.contains(wanted); }, timeoutMs);
}

// Asks the program to end, waiting up to 8 seconds, then kills it and waits 2 more; the output
// read so far stays available afterwards.
void SyntheticSpeakers::stop() {
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(8000)) {
            m_process->kill();
            m_process->waitForFinished(2000);
        }
    }
    m_output += m_process->readAll();
    m_process.reset();
}

} // namespace tarnwick::test
