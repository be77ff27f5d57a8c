// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/errors/Failure.h"
#include "foundation/json/JsonReader.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace tarnwick {

enum class AccountPresence { Online, Idle, Offline };
enum class AccountRole { User, Moderator, Admin };

/// A signed-in account, as /auth/me and the sign-in answers give it.
struct AccountUser {
    QString id;
    QString username;
    QString displayName;
    std::optional<QString> avatarUrl;
    AccountPresence presence = AccountPresence::Offline;
    std::optional<QString> email;
    std::optional<QString> bio;
    QList<AccountRole> roles;
    QString createdAt; ///< ISO 8601, as sent

    friend bool operator==(const AccountUser&, const AccountUser&) = default;
};

/// The token record of /auth/refresh and of the sign-in answers; `expiresIn` in seconds.
struct AccountTokens {
    QString accessToken;
    QString refreshToken;
    qint64 expiresIn = 0;
};

struct SignInAnswer {
    AccountUser user;
    AccountTokens tokens;
};

AccountUser decodeAccountUser(const JsonReader& reader);
AccountTokens decodeAccountTokens(const JsonReader& reader);
SignInAnswer decodeSignInAnswer(const JsonReader& reader);

/// The body of /auth/login.
struct LoginForm {
    QString identifier;
    QString password;
    bool rememberMe = false;

    QJsonObject toJson() const;
};

/// The body of /auth/register.
struct RegistrationForm {
    QString email;
    QString username;
    QString password;

    QJsonObject toJson() const;
};

/// Every problem of the form, with the messages the sign-in screen shows; none when it is valid.
std::optional<SchemaFailure> validate(const LoginForm& form);
std::optional<SchemaFailure> validate(const RegistrationForm& form);

} // namespace tarnwick
