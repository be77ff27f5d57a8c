// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/native/NativeBridge.h"
#include "host/native/CredentialVault.h"

#include <memory>
#include <optional>

namespace tarnwick {

/// What the commands need from the host's configuration.
struct NativeHostInfo {
    QString productName;
    std::optional<QString> publisher; ///< the installer's publisher; unset means no installer language
};

/// The host's own commands: installer_language, load_credential, save_credential,
/// delete_credential and get_app_info. Arguments and answers are JSON; every failure, including bad
/// arguments and unknown commands, is answered as an error text and never escapes.
class NativeCommands final : public NativeBridge {
public:
    /// The native host's own version, distinct from the product's.
    static constexpr auto kVersion = "0.1.0";

    NativeCommands(std::unique_ptr<CredentialVault> vault, NativeHostInfo host);

    std::expected<QJsonValue, QString> invoke(const QString& command, const QJsonObject& args) override;

private:
    std::expected<QJsonValue, QString> loadCredential(const QJsonObject& args);
    std::expected<QJsonValue, QString> saveCredential(const QJsonObject& args);
    std::expected<QJsonValue, QString> deleteCredential(const QJsonObject& args);

    std::unique_ptr<CredentialVault> m_vault;
    NativeHostInfo m_host;
};

} // namespace tarnwick
