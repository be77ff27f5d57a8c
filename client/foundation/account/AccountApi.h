// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/account/AccountRecords.h"
#include "foundation/http/HttpClient.h"

namespace tarnwick::account_api {

// The account endpoints, each with its catalogue authorisation.

/// POST /auth/login, without the access token.
[[nodiscard]] AsyncResult<SignInAnswer> login(HttpClient& client, const LoginForm& form);
/// POST /auth/register, without the access token.
[[nodiscard]] AsyncResult<SignInAnswer> registerAccount(HttpClient& client, const RegistrationForm& form);
/// POST /auth/refresh, without the access token and never refreshed itself.
[[nodiscard]] AsyncResult<AccountTokens> refresh(HttpClient& client, const QString& refreshToken);
/// POST /auth/logout with the access token but no refresh; the body's token is null when none is kept.
[[nodiscard]] AsyncResult<QJsonValue> logout(HttpClient& client, const std::optional<QString>& refreshToken);
/// GET /auth/me with the access token.
[[nodiscard]] AsyncResult<AccountUser> currentUser(HttpClient& client);

} // namespace tarnwick::account_api
