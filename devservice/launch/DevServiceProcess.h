// SPDX-License-Identifier: MIT
#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

namespace tarnwick::devservice {

/// tarnwick-devservice as a separate process on a free port, for tests and benchmarks that talk
/// to it over the network. Stopped when this goes.
class DevServiceProcess {
public:
    static constexpr int kStartWaitMs = 15000;

    /// Starts it quiet on a free port, with `options` added, and waits until it listens.
    explicit DevServiceProcess(const QStringList& options = {}) {
        m_process.setProgram(QStringLiteral(TARNWICK_DEVSERVICE));
        m_process.setArguments(
            QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--quiet")} + options);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        // It prints its address once it listens; port 0 means only it knows the port.
        static const QRegularExpression listening(
            QStringLiteral(R"(listening on (http://127\.0\.0\.1:\d+))"));
        QByteArray output;
        const QDeadlineTimer deadline(kStartWaitMs);
        while (!deadline.hasExpired() &&
               m_process.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            output += m_process.readAllStandardOutput();
            if (const auto match = listening.match(QString::fromUtf8(output)); match.hasMatch()) {
                m_origin = match.captured(1);
                return;
            }
        }
    }
    ~DevServiceProcess() {
        m_process.terminate();
        if (!m_process.waitForFinished(kStartWaitMs))
            m_process.kill();
    }
    DevServiceProcess(const DevServiceProcess&) = delete;
    DevServiceProcess& operator=(const DevServiceProcess&) = delete;

    /// "http://127.0.0.1:port" once it listens; empty when it did not start in time.
    const QString& origin() const { return m_origin; }

private:
    QProcess m_process;
    QString m_origin;
};

} // namespace tarnwick::devservice
