// SPDX-License-Identifier: MIT
#include "LogCapture.h"
#include "ManualScheduler.h"
#include "TestHttpServer.h"
#include "foundation/account/AccountSession.h"
#include "foundation/account/LiveChannel.h"
#include "foundation/account/LiveChannelGate.h"
#include "foundation/context/WindowContext.h"
#include "foundation/i18n/Translator.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace tarnwick;
using namespace std::chrono_literals;
using test::ScriptedReply;

namespace {

// A complete user record. avatarUrl and bio are null, and "ONLINE" decodes to
// AccountPresence::Online in the restore test.
QJsonObject userJson() {
    return QJsonObject{{"id", "u1"},
                       {"username", "sam"},
                       {"displayName", "Sam"},
                       {"avatarUrl", QJsonValue::Null},
                       {"presence", "ONLINE"},
                       {"email", "s@x.io"},
                       {"bio", QJsonValue::Null},
                       {"roles", QJsonArray{"USER"}},
                       {"createdAt", "2024-05-01T10:00:00Z"}};
}

// expiresIn is in seconds. On the fixture's clock it gives an expiry of 1000000 + 900 × 1000 =
// 1900000 ms.
QJsonObject tokensJson(const QString& access, const QString& refresh) {
    return QJsonObject{{"accessToken", access}, {"refreshToken", refresh}, {"expiresIn", 900}};
}

// The error envelope puts a code under "error". The code picks the translated text, as in
// INVALID_CREDENTIALS giving "The login details are incorrect."
ScriptedReply errorReply(int status, const QString& code) {
    return ScriptedReply::json(status,
                               QJsonObject{{"error", QJsonObject{{"code", code}}}, {"requestId", "q"}});
}

/// A session against its own server, on a clock standing at 1 000 000 ms.
struct Fixture {
    // Members are built in declaration order: the client needs server, tokens, scheduler and
    // translator, and the session needs the client. Reordering them would hand out references to
    // unbuilt objects.
    test::TestHttpServer server;
    test::ManualScheduler scheduler;
    Translator translator{Translations::builtIn()};
    TokenStore tokens{SecureStorage{KeyValueAdapter::inMemory(QStringLiteral("tarnwick.secure")), false}};
    HttpClient client{HttpClientConfig{server.baseUrl(), 15000ms}, tokens, scheduler, translator};
    AccountSession session{client, tokens, scheduler, translator};
    QStringList statuses;

    // English is chosen so that messages compare as written. The clock is moved to 1000000 ms so
    // the expiry arithmetic has a non-zero base. registerHandlers wires the session into the
    // client's refresh and sign-out handling before any request runs.
    Fixture() {
        translator.setLanguage(Language::En);
        scheduler.advance(1000000ms);
        session.registerHandlers();
        QObject::connect(&session, &AccountSession::statusChanged,
                         [this](SessionStatus status) { statuses << sessionStatusName(status); });
    }

    // A 200 login gives tokens a1 and r1, which later tests expect in headers and bodies.
    void signIn() {
        server.answer(
            QStringLiteral("POST /auth/login"),
            ScriptedReply::json(200, QJsonObject{{"user", userJson()}, {"tokens", tokensJson("a1", "r1")}}));
        QVERIFY(QCoro::waitFor(session.login({QStringLiteral("sam"), QStringLiteral("secret")})).has_value());
    }
};

} // namespace

class AccountSessionTest : public QObject {
    Q_OBJECT

private slots:
    // With no refresh token, the restore settles as unauthenticated without any request. The
    // initial Initializing status is not reported as a change.
    void startsInitializingAndWithoutRefreshTokenSettlesWithoutRequest() {
        Fixture f;
        QCOMPARE(f.session.status(), SessionStatus::Initializing);
        QVERIFY(f.session.isInitializing());
        QCoro::waitFor(f.session.restoreSession());
        QCOMPARE(f.statuses, QStringList{"unauthenticated"});
        QVERIFY(f.server.requests().empty());
    }

    // The restore first refreshes with r0, sent without an authorization header although an access
    // token is stored. It then loads the user with Bearer a2 and stores the new pair and expiry.
    void restoresFromTheRefreshToken() {
        Fixture f;
        f.tokens.setTokens({QStringLiteral("old"), QStringLiteral("r0")});
        f.server.answer(QStringLiteral("POST /auth/refresh"),
                        ScriptedReply::json(200, tokensJson("a2", "r2")));
        f.server.answer(QStringLiteral("GET /auth/me"),
                        ScriptedReply::json(200, QJsonObject{{"data", userJson()}, {"requestId", "q"}}));
        QCoro::waitFor(f.session.restoreSession());

        QCOMPARE(f.statuses, QStringList{"authenticated"});
        QCOMPARE(f.session.user()->username, QStringLiteral("sam"));
        QCOMPARE(f.session.user()->presence, AccountPresence::Online);
        QCOMPARE(f.tokens.accessToken(), QStringLiteral("a2"));
        QCOMPARE(f.tokens.refreshToken(), QStringLiteral("r2"));
        QCOMPARE(f.tokens.accessTokenExpiry(), 1000000 + 900 * 1000);
        const auto& requests = f.server.requests();
        QCOMPARE(QJsonDocument::fromJson(requests[0].body).object(), (QJsonObject{{"refreshToken", "r0"}}));
        QCOMPARE(requests[0].header("authorization"), QByteArray());
        QCOMPARE(requests[1].header("authorization"), QByteArray("Bearer a2"));
    }

    // The restore fails either because the refresh is refused, or because the refresh succeeds but
    // the user record is invalid (empty id). Both must log, sign out and clear both tokens.
    void failedRestoreIsLoggedAndSignsOut_data() {
        QTest::addColumn<int>("refreshStatus");
        QTest::addColumn<QByteArray>("meBody");
        QTest::newRow("refresh refused") << 401 << QByteArray();
        QTest::newRow("user record invalid") << 200 << QByteArray(R"({"id":""})");
    }

    void failedRestoreIsLoggedAndSignsOut() {
        QFETCH(int, refreshStatus);
        QFETCH(QByteArray, meBody);
        test::LogCapture log;
        Fixture f;
        f.tokens.setTokens({QStringLiteral("old"), QStringLiteral("r0")});
        f.server.answer(QStringLiteral("POST /auth/refresh"),
                        refreshStatus == 200 ? ScriptedReply::json(200, tokensJson("a2", "r2"))
                                             : errorReply(refreshStatus, "TOKEN_EXPIRED"));
        f.server.answer(QStringLiteral("GET /auth/me"), ScriptedReply{200, meBody});
        QCoro::waitFor(f.session.restoreSession());
        QCOMPARE(f.statuses, QStringList{"unauthenticated"});
        QVERIFY(log.contains(LogLevel::Info, QStringLiteral("app:auth"),
                             QStringLiteral("Could not restore session")));
        QCOMPARE(f.tokens.refreshToken(), std::nullopt);
        QCOMPARE(f.tokens.accessToken(), std::nullopt);
    }

    // The stale access token is not sent with the login request, and the body carries rememberMe
    // false when the form does not set it.
    void loginSetsTheSession() {
        Fixture f;
        f.tokens.setAccessToken(QStringLiteral("stale"));
        f.signIn();
        QVERIFY(f.session.isAuthenticated());
        QCOMPARE(f.tokens.accessToken(), QStringLiteral("a1"));
        QCOMPARE(f.tokens.refreshToken(), QStringLiteral("r1"));
        const test::RecordedRequest& request = f.server.requests().front();
        QCOMPARE(request.header("authorization"), QByteArray());
        QCOMPARE(QJsonDocument::fromJson(request.body).object(),
                 (QJsonObject{{"identifier", "sam"}, {"password", "secret"}, {"rememberMe", false}}));
    }

    // A refused login returns the translated error, leaves the status at Initializing and does not
    // try a token refresh on the 401.
    void failedLoginLeavesTheSession() {
        Fixture f;
        f.server.answer(QStringLiteral("POST /auth/login"), errorReply(401, "INVALID_CREDENTIALS"));
        const Result<AccountUser> user =
            QCoro::waitFor(f.session.login({QStringLiteral("sam"), QStringLiteral("bad")}));
        QCOMPARE(user.error().code, QStringLiteral("INVALID_CREDENTIALS"));
        QCOMPARE(user.error().message, QStringLiteral("The login details are incorrect."));
        QCOMPARE(f.session.status(), SessionStatus::Initializing);
        QCOMPARE(f.server.count(QStringLiteral("POST /auth/refresh")), 0);
    }

    // An empty form fails validation before any request, with one message for each missing field.
    void invalidFormSendsNothing() {
        Fixture f;
        const Result<AccountUser> user = QCoro::waitFor(f.session.login({}));
        QCOMPARE(user.error().kind, ErrorKind::Validation);
        QCOMPARE(user.error().fieldErrors.value(QStringLiteral("identifier")),
                 QStringList{"Enter your email or username"});
        QCOMPARE(user.error().fieldErrors.value(QStringLiteral("password")),
                 QStringList{"Enter your password"});
        QVERIFY(f.server.requests().empty());
    }

    void registrationRules_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("problems");

        QTest::newRow("valid") << "a@b.io"
                               << "Sam_1.x"
                               << "12345678" << QStringList{};
        QTest::newRow("longest username") << "a@b.io" << QString(24, u'a') << "12345678" << QStringList{};
        QTest::newRow("username of 2")
            << "a@b.io"
            << "ab"
            << "12345678" << QStringList{"username: Usernames are at least 3 characters"};
        QTest::newRow("username of 25") << "a@b.io" << QString(25, u'a') << "12345678"
                                        << QStringList{"username: Usernames are at most 24 characters"};
        QTest::newRow("username with a space")
            << "a@b.io"
            << "sam x"
            << "12345678" << QStringList{"username: Use letters, numbers, underscores and dots only"};
        QTest::newRow("bad email") << "a@b"
                                   << "sam"
                                   << "12345678" << QStringList{"email: Enter a valid email address"};
        QTest::newRow("short password") << "a@b.io"
                                        << "sam"
                                        << "1234567" << QStringList{"password: Use at least 8 characters"};
        QTest::newRow("long password")
            << "a@b.io"
            << "sam" << QString(129, u'x') << QStringList{"password: That password is too long"};
    }

    // Each problem becomes "field: message" through fieldKey. A form that passes gives an empty
    // list through value_or, matching the valid rows.
    void registrationRules() {
        QFETCH(QString, email);
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(QStringList, problems);
        const std::optional<SchemaFailure> failure = validate(RegistrationForm{email, username, password});
        QStringList lines;
        for (const SchemaProblem& problem : failure.value_or(SchemaFailure{}).problems)
            lines << fieldKey(problem.path) + QStringLiteral(": ") + problem.message;
        QCOMPARE(lines, problems);
    }

    // A 401 from the logout service still ends the local session and clears the tokens. The
    // request carries Bearer a1 and names r1 in its body.
    void logoutClearsEvenWhenTheServiceFails() {
        test::LogCapture log;
        Fixture f;
        f.signIn();
        f.server.answer(QStringLiteral("POST /auth/logout"), errorReply(401, "TOKEN_EXPIRED"));
        QCoro::waitFor(f.session.logout());
        QCOMPARE(f.statuses, (QStringList{"authenticated", "unauthenticated"}));
        QCOMPARE(f.session.user(), std::nullopt);
        QCOMPARE(f.tokens.refreshToken(), std::nullopt);
        QVERIFY(log.contains(LogLevel::Warn, QStringLiteral("app:auth"),
                             QStringLiteral("Server-side logout failed; clearing local session anyway")));
        // Logout never refreshes; its body names the refresh token it ends.
        QCOMPARE(f.server.count(QStringLiteral("POST /auth/refresh")), 0);
        const test::RecordedRequest& logout = f.server.requests().back();
        QCOMPARE(logout.header("authorization"), QByteArray("Bearer a1"));
        QCOMPARE(QJsonDocument::fromJson(logout.body).object(), (QJsonObject{{"refreshToken", "r1"}}));
    }

    // The queued 401 answers the first GET. The client then refreshes through the session's
    // handlers and retries with a2, while the session stays authenticated.
    void expiredAccessTokenIsRefreshedThroughTheSession() {
        Fixture f;
        f.signIn();
        f.server.enqueue(QStringLiteral("GET /auth/me"), errorReply(401, "TOKEN_EXPIRED"));
        f.server.answer(QStringLiteral("GET /auth/me"), ScriptedReply::json(200, userJson()));
        f.server.answer(QStringLiteral("POST /auth/refresh"),
                        ScriptedReply::json(200, tokensJson("a2", "r2")));
        QVERIFY(QCoro::waitFor(f.client.get(apiPath(u"auth.me"))).has_value());
        QCOMPARE(f.server.requests().back().header("authorization"), QByteArray("Bearer a2"));
        QCOMPARE(f.tokens.refreshToken(), QStringLiteral("r2"));
        QVERIFY(f.session.isAuthenticated());
    }

    // A refused refresh turns the request's failure into an Auth error, signs the session out and
    // clears the access token.
    void failedRefreshEndsTheSession() {
        Fixture f;
        f.signIn();
        f.server.answer(QStringLiteral("GET /auth/me"), errorReply(401, "TOKEN_EXPIRED"));
        f.server.answer(QStringLiteral("POST /auth/refresh"), errorReply(401, "TOKEN_EXPIRED"));
        QCOMPARE(QCoro::waitFor(f.client.get(apiPath(u"auth.me"))).error().kind, ErrorKind::Auth);
        QCOMPARE(f.statuses, (QStringList{"authenticated", "unauthenticated"}));
        QCOMPARE(f.tokens.accessToken(), std::nullopt);
    }

    // With nothing stored, boot settles as Unauthenticated without waiting and without any
    // request.
    void windowStartsSignedOutWithoutRequests() {
        test::TestHttpServer server;
        AppEnvironment environment;
        environment.settings.apiBaseUrl = server.baseUrl();
        environment.settings.wsUrl = server.wsUrl().toString();
        WindowContext window(environment, QStringLiteral("main"), QStringLiteral("/"));
        QCOMPARE(window.account().status(), SessionStatus::Initializing);
        window.boot();
        QCOMPARE(window.account().status(), SessionStatus::Unauthenticated);
        QVERIFY(server.requests().empty());

        // The start registered the session's handlers: a failing refresh ends the session.
        window.tokens().setTokens({QStringLiteral("a1"), QStringLiteral("r1")});
        server.answer(QStringLiteral("GET /auth/me"), errorReply(401, "TOKEN_EXPIRED"));
        server.answer(QStringLiteral("POST /auth/refresh"), errorReply(401, "TOKEN_EXPIRED"));
        QCOMPARE(QCoro::waitFor(window.http().get(apiPath(u"auth.me"))).error().kind, ErrorKind::Auth);
        // Exactly one refresh is tried before the request fails, and the stored refresh token is
        // then cleared.
        QCOMPARE(server.count(QStringLiteral("POST /auth/refresh")), 1);
        QCOMPARE(window.tokens().refreshToken(), std::nullopt);
    }

    // The window's boot: handlers first, then the announcement, then the restore and the language.
    void bootRegistersTheSessionHandlersBeforeAnnouncingItself() {
        // The log sink runs inside boot. When the "Application bootstrapped" record passes, it
        // notes whether the HTTP client already has the session's handlers.
        test::TestHttpServer server;
        AppEnvironment environment;
        environment.settings.apiBaseUrl = server.baseUrl();
        environment.settings.wsUrl = server.wsUrl().toString();
        environment.systemLanguage = QStringLiteral("ar-EG");
        WindowContext window(environment, QStringLiteral("main"), QStringLiteral("/"));
        std::optional<bool> handlersWhenAnnounced;
        logging::setSink([&](const LogRecord& record) {
            if (record.message == u"Application bootstrapped")
                handlersWhenAnnounced = window.http().hasSessionHandlers();
        });
        window.boot();
        // The sink captures the window by reference, so it is removed before the window is
        // destroyed at the end of the test.
        logging::setSink({});
        QCOMPARE(handlersWhenAnnounced, std::optional(true));
        QCOMPARE(window.account().status(), SessionStatus::Unauthenticated);
        // The system language "ar-EG" selects Arabic during boot.
        QCOMPARE(window.translator().language(), Language::Ar);
    }

    // The gate builds the channel through the factory only once the session is authenticated. It
    // opens the channel with the current access token and closes it on logout.
    void gateConnectsTheChannelWhileSignedIn() {
        Fixture f;
        LiveChannel channel(f.server.wsUrl(), f.scheduler);
        int made = 0;
        // The factory returns a reference, so the channel stays owned by the test and outlives the
        // gate's use of it.
        const LiveChannelGate gate(f.session, f.tokens, [&]() -> LiveChannel& {
            ++made;
            return channel;
        });
        QCoro::waitFor(f.session.restoreSession());
        // A restore that ends unauthenticated must not create a channel.
        QCOMPARE(made, 0);
        f.signIn();
        QTRY_COMPARE(channel.status(), LiveStatus::Open);
        QCOMPARE(f.server.wsRequests().front().query(), QStringLiteral("token=a1"));
        // A 204 with no body lets logout succeed, so the close comes from the status change alone.
        f.server.answer(QStringLiteral("POST /auth/logout"), ScriptedReply{204});
        QCoro::waitFor(f.session.logout());
        QCOMPARE(channel.status(), LiveStatus::Closed);
        QTRY_COMPARE(f.server.wsClientCount(), 0);
    }
};

// The session and channel tests need a QCoreApplication event loop for HTTP, sockets and QTRY
// polling.
QTEST_GUILESS_MAIN(AccountSessionTest)
#include "tst_account_session.moc"
