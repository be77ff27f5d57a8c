// SPDX-License-Identifier: MIT
#include "host/updater/MsiInstaller.h"

#include <QCoroProcess>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace tarnwick {
namespace {

// Windows Installer's own exit codes for a finished install.
constexpr int kSuccess = 0;
constexpr int kSuccessRebootRequired = 3010;

} // namespace

MsiInstaller::MsiInstaller(QString msiexec)
    : m_msiexec(std::move(msiexec)) {
}

QString MsiInstaller::systemMsiexec() {
    const QString systemRoot = qEnvironmentVariable("SystemRoot", QStringLiteral("C:\\Windows"));
    return QDir::toNativeSeparators(QDir(systemRoot).filePath(QStringLiteral("System32/msiexec.exe")));
}

QStringList MsiInstaller::arguments(const QString& package) {
    return {QStringLiteral("/i"), QDir::toNativeSeparators(package), QStringLiteral("/passive"),
            QStringLiteral("/norestart")};
}

QCoro::Task<std::expected<void, QString>> MsiInstaller::install(QString verifiedFile) {
    // An argument list, never a command line: no shell ever reads the path.
    // A program that cannot start would only be noticed when the start times out.
    if (!QFileInfo(m_msiexec).isExecutable())
        co_return std::unexpected(QStringLiteral("the installer did not start: ") + m_msiexec +
                                  QStringLiteral(" cannot be run"));
    QProcess process;
    process.setProgram(m_msiexec);
    process.setArguments(arguments(verifiedFile));
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    if (!co_await qCoro(process).start())
        co_return std::unexpected(QStringLiteral("the installer did not start: ") + process.errorString());
    if (process.state() != QProcess::NotRunning &&
        !co_await qCoro(process).waitForFinished(
            std::chrono::duration_cast<std::chrono::milliseconds>(kLongestRun))) {
        process.kill();
        co_return std::unexpected(QStringLiteral("the installer did not finish"));
    }
    if (process.exitStatus() != QProcess::NormalExit)
        co_return std::unexpected(QStringLiteral("the installer crashed"));
    if (const int code = process.exitCode(); code != kSuccess && code != kSuccessRebootRequired)
        co_return std::unexpected(QStringLiteral("the installer ended with code %1").arg(code));
    co_return {};
}

} // namespace tarnwick
