// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <expected>
#include <memory>
#include <optional>

namespace tarnwick {

/// The operating system's store for secrets, one entry per key under the product's service name.
/// Every failure is the system's own error text; a missing entry is not a failure.
class CredentialVault {
public:
    virtual ~CredentialVault() = default;

    /// The stored secret, or none when there is no entry for `key`.
    virtual std::expected<std::optional<QString>, QString> load(const QString& key) = 0;
    /// Creates the entry or replaces its secret.
    virtual std::expected<void, QString> save(const QString& key, const QString& secret) = 0;
    /// Deletes the entry; succeeds when there is none.
    virtual std::expected<void, QString> remove(const QString& key) = 0;
};

/// The vault of the platform this program was built for: Credential Manager on Windows,
/// the Secret Service elsewhere.
std::unique_ptr<CredentialVault> makePlatformVault(QString service);

} // namespace tarnwick
