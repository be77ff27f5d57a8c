// SPDX-License-Identifier: MIT
#pragma once

#include "host/native/CredentialVault.h"

namespace tarnwick {

/// Credentials in the freedesktop Secret Service (gnome-keyring, KWallet) through libsecret's
/// blocking calls. An entry is the item whose `service` attribute is the service name and whose
/// `username` attribute is the key, in the default collection.
class SecretServiceVault final : public CredentialVault {
public:
    explicit SecretServiceVault(QString service)
        : m_service(std::move(service)) {}

    std::expected<std::optional<QString>, QString> load(const QString& key) override;
    std::expected<void, QString> save(const QString& key, const QString& secret) override;
    std::expected<void, QString> remove(const QString& key) override;

    const QString& service() const { return m_service; }

private:
    QString m_service;
};

} // namespace tarnwick
