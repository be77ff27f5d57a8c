// SPDX-License-Identifier: MIT
#include "host/updater/AppImageInstaller.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tarnwick {
namespace {

// Copies `source` over `target` through a QSaveFile, so the target is replaced only at `commit()`.
// Any error before that returns early, and the QSaveFile is then destroyed without a commit, which
// discards the partial copy and leaves the old AppImage untouched.
std::expected<void, QString> replace(const QString& target, const QString& source) {
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly))
        return std::unexpected(QStringLiteral("the download cannot be read: ") + input.errorString());
    // QSaveFile writes beside the target and renames over it on commit.
    QSaveFile output(target);
    if (!output.open(QIODevice::WriteOnly))
        return std::unexpected(QStringLiteral("the AppImage cannot be replaced: ") + output.errorString());
    QByteArray chunk;
    // Reads 64 KiB at a time (1 << 16 = 65536 bytes). An empty read ends the loop both at end of
    // file and on a read error, which is why the input's error is checked after the loop.
    while (!(chunk = input.read(1 << 16)).isEmpty()) {
        if (output.write(chunk) != chunk.size())
            return std::unexpected(QStringLiteral("the new AppImage cannot be written: ") +
                                   output.errorString());
    }
    if (input.error() != QFileDevice::NoError)
        return std::unexpected(QStringLiteral("the download cannot be read: ") + input.errorString());
    // The owner may read, write and run the file; group and others may read and run it. This is
    // set before `commit()` so the file is already executable the moment it takes the target's
    // name.
    const auto executable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                            QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                            QFileDevice::ExeOther;
    if (!output.setPermissions(executable))
        return std::unexpected(QStringLiteral("the new AppImage cannot be made executable"));
    if (!output.commit())
        return std::unexpected(QStringLiteral("the AppImage cannot be replaced: ") + output.errorString());
    return {};
}

} // namespace

AppImageInstaller::AppImageInstaller(std::optional<QString> appImage)
    : m_appImage(std::move(appImage)) {
}

// An unset or empty APPIMAGE both give nullopt.
std::optional<QString> AppImageInstaller::runningAppImage() {
    const QString path = qEnvironmentVariable("APPIMAGE");
    return path.isEmpty() ? std::nullopt : std::optional(path);
}

QCoro::Task<std::expected<void, QString>> AppImageInstaller::install(QString verifiedFile) {
    if (!m_appImage)
        co_return std::unexpected(
            QStringLiteral("updates install only into an AppImage, and this copy does not run from one"));
    // Refuses a path that is missing or names a directory before any copying starts.
    if (!QFileInfo(*m_appImage).isFile())
        co_return std::unexpected(QStringLiteral("the running AppImage is not a file: ") + *m_appImage);
    co_return replace(*m_appImage, verifiedFile);
}

} // namespace tarnwick
