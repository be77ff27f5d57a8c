// SPDX-License-Identifier: MIT
#pragma once

#include "devservice/domain/PasswordHash.h"
#include "devservice/domain/ServiceCore.h"

#include <QHash>
#include <QJsonObject>

namespace tarnwick::devservice {

/// A user account of the service (not a room account): signs in with e-mail or user name.
struct User {
    QUuid id;
    QString username;
    QString email;
    QString displayName;
    PasswordHash password;
    QStringList roles{QStringLiteral("USER")};
    QDateTime createdAt;

    QJsonObject toJson(bool online) const;
};

/// User accounts with access and refresh tokens: sign-in, registration, refresh (the refresh
/// token turns over each time), sign-out and the current user.
class UserService {
public:
    static constexpr std::chrono::minutes kAccessLifetime{15};
    static constexpr std::chrono::hours kRefreshLifetime{24 * 30};

    explicit UserService(ServiceCore& core)
        : m_core(core) {}

    /// Adds a user directly (the demo's own).
    const User& add(const QString& username, const QString& email, const QString& password);

    Result<QJsonObject> login(const QJsonObject& body);
    Result<QJsonObject> registerUser(const QJsonObject& body);
    Result<QJsonObject> refresh(const QJsonObject& body);
    Result<void> logout(const QString& accessToken, const QJsonObject& body);
    Result<QJsonObject> me(const QString& accessToken) const;
    /// The user an access token belongs to, while it is valid.
    Result<const User*> userOf(const QString& accessToken) const;

private:
    struct Grant {
        QUuid userId;
        QDateTime expiresAt;
    };

    ServiceCore& m_core;
    std::vector<User> m_users;
    QHash<QString, Grant> m_access;
    QHash<QString, Grant> m_refresh;

    QJsonObject issue(const User& user);
    const User* find(const QUuid& id) const;
};

} // namespace tarnwick::devservice
