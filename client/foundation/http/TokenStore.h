// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/storage/SecureStorage.h"

#include <QString>
#include <optional>

namespace tarnwick {

/// The account tokens a refresh or sign-in yields; `expiresAt` in milliseconds since the epoch.
struct SessionTokens {
    QString accessToken;
    QString refreshToken;
    std::optional<qint64> expiresAt = std::nullopt;
};

/// A window's account tokens: the access token and its expiry in memory, the refresh token in
/// secure storage under "auth.refreshToken". Never logs a token.
class TokenStore {
public:
    explicit TokenStore(SecureStorage storage)
        : m_storage(std::move(storage)) {}

    const std::optional<QString>& accessToken() const { return m_accessToken; }
    std::optional<qint64> accessTokenExpiry() const { return m_expiresAt; }
    std::optional<QString> refreshToken() const;

    /// Both tokens; the expiry becomes none when not given.
    void setTokens(const SessionTokens& tokens);
    /// The access token only, in memory.
    void setAccessToken(QString token, std::optional<qint64> expiresAt = std::nullopt);
    /// Forgets both tokens, the stored refresh token included.
    void clear();
    /// Whether the refresh token sits in a real vault.
    bool isSecure() const { return m_storage.isSecure; }

private:
    SecureStorage m_storage;
    std::optional<QString> m_accessToken;
    std::optional<qint64> m_expiresAt;
};

} // namespace tarnwick
