// SPDX-License-Identifier: MIT
#pragma once

#include "host/native/CredentialVault.h"

#include <string>

namespace tarnwick {

/// Credentials in the Windows Credential Manager: one generic credential per key, named
/// "{service}:{key}", with the key as its user name and the secret as UTF-16 text.
class WindowsCredentialVault final : public CredentialVault {
public:
    explicit WindowsCredentialVault(QString service)
        : m_service(std::move(service)) {}

    std::expected<std::optional<QString>, QString> load(const QString& key) override;
    std::expected<void, QString> save(const QString& key, const QString& secret) override;
    std::expected<void, QString> remove(const QString& key) override;

private:
    std::wstring targetName(const QString& key) const;

    QString m_service;
};

} // namespace tarnwick
