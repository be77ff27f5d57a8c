// SPDX-License-Identifier: MIT
#include "host/native/WindowsCredentialVault.h"

#include "host/native/windows/WinCredential.h"

namespace tarnwick {

// Builds the Credential Manager target name as service, a colon, then key. For example, service
// "app" and key "k1" give "app:k1". Load, save and remove all go through here, so the same key
// always reaches the same credential.
std::wstring WindowsCredentialVault::targetName(const QString& key) const {
    return (m_service + u':' + key).toStdWString();
}

std::expected<std::optional<QString>, QString> WindowsCredentialVault::load(const QString& key) {
    auto secret = win::readGenericCredential(targetName(key));
    if (!secret)
        return std::unexpected(QString::fromStdWString(secret.error()));
    // An absent credential is an empty optional, not an error. Callers tell "not stored" from
    // "could not read" by the outer expected.
    if (!*secret)
        return std::optional<QString>();
    return std::optional<QString>(QString::fromStdU16String(**secret));
}

std::expected<void, QString> WindowsCredentialVault::save(const QString& key, const QString& secret) {
    const auto written =
        win::writeGenericCredential(targetName(key), key.toStdWString(), secret.toStdU16String());
    if (!written)
        return std::unexpected(QString::fromStdWString(written.error()));
    return {};
}

std::expected<void, QString> WindowsCredentialVault::remove(const QString& key) {
    const auto deleted = win::deleteGenericCredential(targetName(key));
    if (!deleted)
        return std::unexpected(QString::fromStdWString(deleted.error()));
    return {};
}

} // namespace tarnwick
