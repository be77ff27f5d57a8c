// SPDX-License-Identifier: MIT
#pragma once

#include <QCoroTask>
#include <QString>
#include <expected>
#include <memory>

namespace tarnwick {

/// Puts a downloaded release in place. It is only ever given a file whose signature was verified.
class Installer {
public:
    Installer() = default;
    Installer(const Installer&) = delete;
    Installer& operator=(const Installer&) = delete;
    virtual ~Installer() = default;

    /// Installs from `verifiedFile`; the file is deleted once this has finished.
    [[nodiscard]] virtual QCoro::Task<std::expected<void, QString>> install(QString verifiedFile) = 0;
};

/// This platform's installer: the MSI package run passively on Windows; on Linux the running
/// AppImage replaced by the new one.
std::unique_ptr<Installer> platformInstaller();

} // namespace tarnwick
