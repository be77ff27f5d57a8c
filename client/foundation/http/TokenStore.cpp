// SPDX-License-Identifier: MIT
#include "foundation/http/TokenStore.h"

namespace tarnwick {
namespace {

// The secure-storage key that all three methods below read, write or remove.
const QString refreshTokenKey = QStringLiteral("auth.refreshToken");

} // namespace

std::optional<QString> TokenStore::refreshToken() const {
    std::optional<QString> token = m_storage.store.get(refreshTokenKey);
    // A stored empty string reads as no token, the same as an absent entry.
    if (token && token->isEmpty())
        return std::nullopt;
    return token;
}

void TokenStore::setTokens(const SessionTokens& tokens) {
    setAccessToken(tokens.accessToken, tokens.expiresAt);
    // Only the refresh token is persisted; the access token and expiry stay in memory.
    m_storage.store.set(refreshTokenKey, tokens.refreshToken);
}

void TokenStore::setAccessToken(QString token, std::optional<qint64> expiresAt) {
    m_accessToken = std::move(token);
    m_expiresAt = expiresAt;
}

void TokenStore::clear() {
    m_accessToken.reset();
    m_expiresAt.reset();
    // The stored entry is removed rather than overwritten.
    m_storage.store.remove(refreshTokenKey);
}

} // namespace tarnwick
