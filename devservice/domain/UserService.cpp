// SPDX-License-Identifier: MIT
#include "devservice/domain/UserService.h"

#include "devservice/core/Time.h"
#include "devservice/domain/JsonCheck.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace tarnwick::devservice {

// Keeps service user accounts in memory along with bearer grants. login and registerUser validate
// the body through JsonCheck, and then issue creates a fresh access token and refresh token, each
// stored as a Grant of user id and expiry in its own hash. userOf turns an access token back into
// a User and backs both logout and me. refresh spends its token and issues a new pair. toJson
// renders a user for the client, with presence taken from the caller and avatar and bio always
// null.
QJsonObject User::toJson(bool online) const {
    return QJsonObject{
        {QStringLiteral("id"), idText(id)},
        {QStringLiteral("username"), username},
        {QStringLiteral("displayName"), displayName},
        {QStringLiteral("avatarUrl"), QJsonValue::Null},
        {QStringLiteral("presence"), online ? QStringLiteral("ONLINE") : QStringLiteral("OFFLINE")},
        {QStringLiteral("email"), email},
        {QStringLiteral("bio"), QJsonValue::Null},
        {QStringLiteral("roles"), QJsonArray::fromStringList(roles)},
        {QStringLiteral("createdAt"), isoTime(createdAt)}};
}

const User& UserService::add(const QString& username, const QString& email, const QString& password) {
    User user;
    user.id = m_core.random.uuid();
    user.username = username;
    user.email = email;
    user.displayName = username;
    user.password = PasswordHash::of(password, m_core.random);
    user.createdAt = m_core.now();
    m_users.push_back(std::move(user));
    // The reference points into m_users and stays valid only until the next add makes the vector
    // grow.
    return m_users.back();
}

const User* UserService::find(const QUuid& id) const {
    for (const User& user : m_users) {
        if (user.id == id)
            return &user;
    }
    return nullptr;
}

QJsonObject UserService::issue(const User& user) {
    const QString access = Random::token();
    const QString refresh = Random::token();
    const QDateTime now = m_core.now();
    // Both expiries count from the same now: with 15 minutes and 720 hours, the access grant ends
    // 900 s later and the refresh grant ends 2,592,000 s later.
    m_access.insert(access, Grant{user.id, now.addSecs(std::chrono::seconds(kAccessLifetime).count())});
    m_refresh.insert(refresh, Grant{user.id, now.addSecs(std::chrono::seconds(kRefreshLifetime).count())});
    return QJsonObject{
        {QStringLiteral("accessToken"), access},
        {QStringLiteral("refreshToken"), refresh},
        {QStringLiteral("expiresIn"), static_cast<int>(std::chrono::seconds(kAccessLifetime).count())}};
}

Result<QJsonObject> UserService::login(const QJsonObject& body) {
    JsonCheck check(body);
    const QString identifier = check.string(QStringLiteral("identifier"), {.min = 1, .max = 254});
    const QString password = check.string(QStringLiteral("password"), {.min = 1, .max = 256, .trim = false});
    // rememberMe is validated as a boolean, but its value does not change the tokens issued.
    check.boolean(QStringLiteral("rememberMe"), false);
    if (!check.ok())
        return std::unexpected(check.error());
    // The identifier may match either the username or the email, ignoring case. A match with a
    // wrong password keeps the search going, and the first user matching on both counts wins.
    for (const User& user : m_users) {
        const bool named = user.username.compare(identifier, Qt::CaseInsensitive) == 0 ||
                           user.email.compare(identifier, Qt::CaseInsensitive) == 0;
        if (named && user.password.matches(password))
            return QJsonObject{{QStringLiteral("user"), user.toJson(true)},
                               {QStringLiteral("tokens"), issue(user)}};
    }
    return fail(QStringLiteral("INVALID_CREDENTIALS"));
}

Result<QJsonObject> UserService::registerUser(const QJsonObject& body) {
    JsonCheck check(body);
    const QString email = check.string(QStringLiteral("email"), {.min = 3, .max = 254});
    const QString username = check.string(QStringLiteral("username"), {.min = 3, .max = 24});
    const QString password = check.string(QStringLiteral("password"), {.min = 8, .max = 128, .trim = false});
    static const QRegularExpression emailShape(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    static const QRegularExpression nameShape(QStringLiteral("^[A-Za-z0-9_.]+$"));
    // Shape checks are skipped for an empty value, so these patterns never add a second problem to
    // an empty field.
    if (!email.isEmpty() && !emailShape.match(email).hasMatch())
        check.problem(QStringLiteral("email"), QStringLiteral("Enter a valid email address"));
    if (!username.isEmpty() && !nameShape.match(username).hasMatch())
        check.problem(QStringLiteral("username"),
                      QStringLiteral("Use letters, numbers, underscores and dots only"));
    if (!check.ok())
        return std::unexpected(check.error());
    // The username is compared before the email, so a body that clashes on both answers
    // USERNAME_TAKEN.
    for (const User& user : m_users) {
        if (user.username.compare(username, Qt::CaseInsensitive) == 0)
            return fail(QStringLiteral("USERNAME_TAKEN"));
        if (user.email.compare(email, Qt::CaseInsensitive) == 0)
            return std::unexpected(ServiceError{QStringLiteral("EMAIL_TAKEN"), 409, {}});
    }
    const User& user = add(username, email, password);
    return QJsonObject{{QStringLiteral("user"), user.toJson(true)}, {QStringLiteral("tokens"), issue(user)}};
}

Result<QJsonObject> UserService::refresh(const QJsonObject& body) {
    JsonCheck check(body);
    const QString token = check.string(QStringLiteral("refreshToken"), {.min = 1, .max = 200, .trim = false});
    if (!check.ok())
        return std::unexpected(check.error());
    const auto grant = m_refresh.find(token);
    if (grant == m_refresh.end() || grant->expiresAt <= m_core.now())
        return fail(QStringLiteral("TOKEN_EXPIRED"));
    const User* user = find(grant->userId);
    // The token is erased before the user is checked, so it is spent even when its user no longer
    // exists. Once used, a refresh token can never be presented again.
    m_refresh.erase(grant);
    if (!user)
        return fail(QStringLiteral("TOKEN_EXPIRED"));
    return issue(*user);
}

Result<void> UserService::logout(const QString& accessToken, const QJsonObject& body) {
    // A valid access token is required. A string refreshToken in the body is dropped as well;
    // anything else there is ignored.
    TW_TRY(user, userOf(accessToken));
    const QJsonValue refresh = body.value(QStringLiteral("refreshToken"));
    if (refresh.isString())
        m_refresh.remove(refresh.toString());
    m_access.remove(accessToken);
    return {};
}

Result<const User*> UserService::userOf(const QString& accessToken) const {
    const auto grant = m_access.find(accessToken);
    if (grant == m_access.end())
        return fail(QStringLiteral("SESSION_ENDED"));
    // An unknown token answers SESSION_ENDED, while an expired one answers TOKEN_EXPIRED. Expired
    // grants stay in the hash, because this method is const.
    if (grant->expiresAt <= m_core.now())
        return fail(QStringLiteral("TOKEN_EXPIRED"));
    const User* user = find(grant->userId);
    if (!user)
        return fail(QStringLiteral("SESSION_ENDED"));
    return user;
}

Result<QJsonObject> UserService::me(const QString& accessToken) const {
    TW_TRY(user, userOf(accessToken));
    return (*user)->toJson(true);
}

} // namespace tarnwick::devservice
