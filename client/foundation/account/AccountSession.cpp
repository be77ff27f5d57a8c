// SPDX-License-Identifier: MIT
#include "foundation/account/AccountSession.h"

#include "foundation/account/AccountApi.h"
#include "foundation/async/Owned.h"
#include "foundation/logging/Logger.h"
#include "foundation/timing/Clock.h"

namespace tarnwick {
namespace {

// Builds the auth child logger once, on first use, and shares it with later calls.
const Logger& authLog() {
    static const Logger logger = Logger::app().child(u"auth");
    return logger;
}

AppError noRefreshToken() {
    return AppError::make(ErrorKind::Auth, QStringLiteral("No refresh token available"));
}

} // namespace

QString sessionStatusName(SessionStatus status) {
    switch (status) {
    case SessionStatus::Initializing:
        return QStringLiteral("initializing");
    case SessionStatus::Authenticated:
        return QStringLiteral("authenticated");
    case SessionStatus::Unauthenticated:
        return QStringLiteral("unauthenticated");
    }
    Q_UNREACHABLE();
    return {};
}

AccountSession::AccountSession(HttpClient& client, TokenStore& tokens, const Clock& clock,
                               const Translator& translator, QObject* parent)
    : QObject(parent)
    , m_client(client)
    , m_tokens(tokens)
    , m_clock(clock)
    , m_translator(translator) {
}

// The HTTP client can now ask this session for new tokens and tell it when the session has
// expired. The lambdas capture this, so the session must outlive the client's use of them.
void AccountSession::registerHandlers() {
    m_client.setSessionHandlers({
        .refresh = [this] { return refreshTokens(); },
        .onSessionExpired = [this] { clearSession(); },
    });
}

// The task is not awaited here. Callers learn the outcome only through statusChanged and
// userChanged.
void AccountSession::startRestore() {
    // Settles on its own: the status changes when it is done.
    startOwned(this, restoreSession());
}

// The form is taken by value so it stays alive across the suspension. An invalid form is
// normalised through the translator and never sent.
AsyncResult<AccountUser> AccountSession::login(LoginForm form) {
    if (const std::optional<SchemaFailure> problems = validate(form))
        co_return std::unexpected(normalize(*problems, m_translator));
    co_return co_await signIn(account_api::login(m_client, form));
}

AsyncResult<AccountUser> AccountSession::registerAccount(RegistrationForm form) {
    if (const std::optional<SchemaFailure> problems = validate(form))
        co_return std::unexpected(normalize(*problems, m_translator));
    co_return co_await signIn(account_api::registerAccount(m_client, form));
}

// Session state changes only on success; on failure the error is passed on and the status stays as
// it was.
AsyncResult<AccountUser> AccountSession::signIn(AsyncResult<SignInAnswer> pending) {
    const Result<SignInAnswer> answer = co_await std::move(pending);
    if (!answer)
        co_return std::unexpected(answer.error());
    setSession(answer->user, answer->tokens);
    co_return answer->user;
}

// The refresh token is read before clearSession so that it can go into the request body. The local
// session is cleared whatever the server answers.
QCoro::Task<void> AccountSession::logout() {
    const Result<QJsonValue> answer = co_await account_api::logout(m_client, m_tokens.refreshToken());
    if (!answer) {
        authLog().warn(QStringLiteral("Server-side logout failed; clearing local session anyway"),
                       answer.error().toLogContext());
    }
    clearSession();
}

// Serves both restore and the client's refresh handler. With no stored refresh token, it fails
// with an Auth error and sends nothing.
AsyncResult<SessionTokens> AccountSession::refreshTokens() {
    const std::optional<QString> refreshToken = m_tokens.refreshToken();
    if (!refreshToken)
        co_return std::unexpected(noRefreshToken());
    const Result<AccountTokens> tokens = co_await account_api::refresh(m_client, *refreshToken);
    if (!tokens)
        co_return std::unexpected(tokens.error());
    co_return storeTokens(*tokens);
}

// With no stored refresh token, the status goes straight to Unauthenticated without a request. A
// failed refresh or /auth/me clears the stored tokens as well.
QCoro::Task<void> AccountSession::restoreSession() {
    if (!m_tokens.refreshToken()) {
        setStatus(SessionStatus::Unauthenticated);
        co_return;
    }
    const Result<AccountUser> user = co_await restoredUser();
    if (!user) {
        authLog().info(QStringLiteral("Could not restore session"), QJsonValue(user.error().message));
        clearSession();
        co_return;
    }
    m_user = *user;
    emit userChanged();
    setStatus(SessionStatus::Authenticated);
}

// The refresh comes first so that /auth/me goes out with a new access token. refreshTokens has
// already stored those tokens, so only its error is used here.
AsyncResult<AccountUser> AccountSession::restoredUser() {
    const Result<SessionTokens> tokens = co_await refreshTokens();
    if (!tokens)
        co_return std::unexpected(tokens.error());
    co_return co_await account_api::currentUser(m_client);
}

// The expiry is absolute, in clock milliseconds. With now at 1,000,000 and expiresIn 900, it is
// 1,000,000 + 900 × 1000 = 1,900,000.
SessionTokens AccountSession::storeTokens(const AccountTokens& tokens) {
    const SessionTokens stored{tokens.accessToken, tokens.refreshToken,
                               m_clock.now().count() + tokens.expiresIn * 1000};
    m_tokens.setTokens(stored);
    return stored;
}

// The tokens are stored before the signals fire, so listeners to userChanged and statusChanged
// already see the new tokens.
void AccountSession::setSession(const AccountUser& user, const AccountTokens& tokens) {
    storeTokens(tokens);
    m_user = user;
    emit userChanged();
    setStatus(SessionStatus::Authenticated);
}

// userChanged fires only when a user was set, and setStatus emits only on a change, so a second
// clear sends no signals.
void AccountSession::clearSession() {
    m_tokens.clear();
    if (m_user) {
        m_user.reset();
        emit userChanged();
    }
    setStatus(SessionStatus::Unauthenticated);
}

void AccountSession::setStatus(SessionStatus status) {
    if (m_status == status)
        return;
    m_status = status;
    emit statusChanged(status);
}

} // namespace tarnwick
