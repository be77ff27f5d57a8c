// SPDX-License-Identifier: MIT
#pragma once

#include "host/updater/Installer.h"

#include <QStringList>
#include <chrono>

namespace tarnwick {

/// Runs a Windows Installer package passively: a progress window, no questions, no reboot, and
/// waits for it to end.
class MsiInstaller final : public Installer {
public:
    static constexpr std::chrono::hours kLongestRun{1};

    /// `msiexec` is the program to run; the system's own by default.
    explicit MsiInstaller(QString msiexec = systemMsiexec());

    [[nodiscard]] QCoro::Task<std::expected<void, QString>> install(QString verifiedFile) override;

    /// msiexec.exe in the Windows system folder, so that no other program of that name is run.
    static QString systemMsiexec();
    /// The arguments for installing `package`.
    static QStringList arguments(const QString& package);

private:
    QString m_msiexec;
};

} // namespace tarnwick
