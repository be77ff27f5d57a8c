// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/account/AccountRecords.h"
#include "foundation/account/SessionStatus.h"
#include "foundation/async/Task.h"
#include "foundation/http/HttpClient.h"

#include <QObject>

namespace tarnwick {

class Clock;
class Translator;

/// A window's account session: who is signed in, and the sign-in, registration, refresh, restore
/// and sign-out operations over the HTTP client. Starts initializing; `restoreSession` settles it.
class AccountSession : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString status READ statusName NOTIFY statusChanged)
    Q_PROPERTY(bool isAuthenticated READ isAuthenticated NOTIFY statusChanged)
    Q_PROPERTY(bool isInitializing READ isInitializing NOTIFY statusChanged)

public:
    AccountSession(HttpClient& client, TokenStore& tokens, const Clock& clock, const Translator& translator,
                   QObject* parent = nullptr);

    SessionStatus status() const { return m_status; }
    QString statusName() const { return sessionStatusName(m_status); }
    bool isAuthenticated() const { return m_status == SessionStatus::Authenticated; }
    bool isInitializing() const { return m_status == SessionStatus::Initializing; }
    const std::optional<AccountUser>& user() const { return m_user; }

    /// Registers this session's refresh and expiry handlers with the HTTP client.
    void registerHandlers();
    /// Starts restoring the session without waiting for it.
    void startRestore();

    /// Signs in; an invalid form fails with kind validation before any request. Errors leave the
    /// session as it was.
    [[nodiscard]] AsyncResult<AccountUser> login(LoginForm form);
    [[nodiscard]] AsyncResult<AccountUser> registerAccount(RegistrationForm form);
    /// Tells the service, then clears the session whatever it answered.
    [[nodiscard]] QCoro::Task<void> logout();
    /// Without a stored refresh token: unauthenticated at once, no request. Otherwise refresh,
    /// read the current user and sign in; any failure is logged and leaves the session cleared.
    [[nodiscard]] QCoro::Task<void> restoreSession();
    /// New tokens from the stored refresh token, kept in the token store.
    [[nodiscard]] AsyncResult<SessionTokens> refreshTokens();

signals:
    void statusChanged(tarnwick::SessionStatus status);
    void userChanged();

private:
    [[nodiscard]] AsyncResult<AccountUser> signIn(AsyncResult<SignInAnswer> pending);
    [[nodiscard]] AsyncResult<AccountUser> restoredUser();
    SessionTokens storeTokens(const AccountTokens& tokens);
    void setSession(const AccountUser& user, const AccountTokens& tokens);
    void clearSession();
    void setStatus(SessionStatus status);

    HttpClient& m_client;
    TokenStore& m_tokens;
    const Clock& m_clock;
    const Translator& m_translator;
    SessionStatus m_status = SessionStatus::Initializing;
    std::optional<AccountUser> m_user;
};

} // namespace tarnwick
