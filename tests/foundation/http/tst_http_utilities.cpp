// SPDX-License-Identifier: MIT
#include "foundation/errors/Normalize.h"
#include "foundation/http/Backoff.h"
#include "foundation/http/Endpoints.h"
#include "foundation/http/SingleFlight.h"
#include "foundation/http/TokenStore.h"

#include <QCoroSignal>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace tarnwick;

namespace {

// An operation that settles when `gate` is cancelled, answering how many runs had started by then.
AsyncResult<QString> waitForGate(CancelState& gate, const int& runs) {
    // Takes runs by reference and reads it only after resuming, so a shared run answers 1 only if
    // no caller started a run of its own in the meantime.
    co_await qCoro(&gate, &CancelState::canceled);
    co_return QString::number(runs);
}

} // namespace

class HttpUtilitiesTest : public QObject {
    Q_OBJECT

private slots:
    // Each row's cap is the largest delay for that attempt. The base doubles per attempt after the
    // first (1000, 2000, up to 16000 at attempt 5) until the 30000 ceiling, which attempt 6
    // (32000) already passes. Attempt 0 is treated like attempt 1, and a huge attempt must still
    // land on the ceiling.
    void backoffStaysWithinItsCap_data() {
        QTest::addColumn<int>("attempt");
        QTest::addColumn<int>("cap");
        QTest::newRow("first retry") << 1 << 1000;
        QTest::newRow("second retry") << 2 << 2000;
        QTest::newRow("fifth retry") << 5 << 16000;
        QTest::newRow("capped") << 6 << 30000;
        QTest::newRow("tenth retry") << 10 << 30000;
        QTest::newRow("huge attempt") << 5000 << 30000;
        QTest::newRow("attempt zero") << 0 << 1000;
    }

    void backoffStaysWithinItsCap() {
        QFETCH(int, attempt);
        QFETCH(int, cap);
        // The last argument supplies the random fraction. 0 gives no wait, 1 the full cap and 0.5
        // half of it, so the delay is the cap scaled by that fraction.
        QCOMPARE(backoff(attempt, 1000, 30000, [] { return 0.0; }), 0);
        QCOMPARE(backoff(attempt, 1000, 30000, [] { return 1.0; }), cap);
        QCOMPARE(backoff(attempt, 1000, 30000, [] { return 0.5; }), cap / 2);
        // With the default random source every sample must stay between zero and the cap, and a
        // failing delay is printed.
        for (int i = 0; i < 200; ++i) {
            const int delay = backoff(attempt, 1000, 30000);
            QVERIFY2(delay >= 0 && delay <= cap, qPrintable(QString::number(delay)));
        }
    }

    void catalogueKeysAreUniqueAndPathsRelative() {
        QSet<QString> keys;
        // Every key must be new, every path must begin with a slash, and every entry must allow at
        // least one method.
        for (const Endpoint& endpoint : endpointCatalogue()) {
            QVERIFY2(!keys.contains(endpoint.key.toString()), qPrintable(endpoint.key.toString()));
            keys.insert(endpoint.key.toString());
            QVERIFY(endpoint.path.startsWith(u'/'));
            QVERIFY(endpoint.methods != 0);
        }
        // Each listed prefix must start at least one key, so a group that disappears from the
        // catalogue fails here by name.
        for (const char* group : {"auth.", "zones.", "rooms.", "users.", "profile.", "chat.",
                                  "notifications.", "wallet.", "moderation."}) {
            QVERIFY2(std::ranges::any_of(
                         keys, [group](const QString& key) { return key.startsWith(QLatin1String(group)); }),
                     group);
        }
    }

    void catalogueEntries_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("methods");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("authorization");

        QTest::newRow("refresh") << "auth.refresh" << QStringList{"POST"} << "/auth/refresh"
                                 << int(Authorization::None);
        QTest::newRow("logout") << "auth.logout" << QStringList{"POST"} << "/auth/logout"
                                << int(Authorization::AccountWithoutRefresh);
        QTest::newRow("me") << "auth.me" << QStringList{"GET"} << "/auth/me" << int(Authorization::Account);
        QTest::newRow("join") << "rooms.join" << QStringList{"POST"} << "/rooms/{roomId}/join"
                              << int(Authorization::None);
        QTest::newRow("mute") << "rooms.mute" << QStringList{"POST", "DELETE"}
                              << "/rooms/{roomId}/participants/{participantId}/mute"
                              << int(Authorization::Room);
        QTest::newRow("lock") << "rooms.lock" << QStringList{"GET", "PUT"} << "/rooms/{roomId}/lock"
                              << int(Authorization::Room);
        QTest::newRow("reports") << "rooms.moderatorReports" << QStringList{"GET"}
                                 << "/rooms/{roomId}/moderators/reports" << int(Authorization::Room);
        QTest::newRow("notification read")
            << "notifications.markRead" << QStringList{"POST"} << "/notifications/{notificationId}/read"
            << int(Authorization::Account);
    }

    void catalogueEntries() {
        QFETCH(QString, key);
        QFETCH(QStringList, methods);
        QFETCH(QString, path);
        QFETCH(int, authorization);
        const Endpoint* endpoint = findEndpoint(key);
        QVERIFY(endpoint);
        QStringList allowed;
        // Walking the verbs in this fixed order lets the allowed list match a row's list, such as
        // POST before DELETE, without sorting.
        for (const HttpMethod method :
             {HttpMethod::Get, HttpMethod::Post, HttpMethod::Put, HttpMethod::Patch, HttpMethod::Delete}) {
            if (endpoint->allows(method))
                allowed << QString::fromLatin1(methodVerb(method));
        }
        QCOMPARE(allowed, methods);
        QCOMPARE(endpoint->path.toString(), path);
        QCOMPARE(int(endpoint->authorization), authorization);
    }

    void pathSegmentsArePercentEncoded() {
        // Segments are supplied by name in any order. Each value is percent-encoded whole: a space
        // becomes %20, a slash %2F, a question mark %3F and a literal percent %25, so "k 1/2?"
        // stays inside one segment.
        const ApiPath path = apiPath(u"rooms.knockStatus", {{"knockId", "k 1/2?"}, {"roomId", "r%1"}});
        QVERIFY(path.has_value());
        QCOMPARE(*path, QStringLiteral("/rooms/r%251/knocks/k%201%2F2%3F/status"));
    }

    void pathProblems_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("field");
        QTest::newRow("missing segment") << "rooms.participantInfo"
                                         << "participantId";
        QTest::newRow("unknown key") << "rooms.nothing"
                                     << "endpoint";
    }

    void pathProblems() {
        QFETCH(QString, key);
        QFETCH(QString, field);
        // Both rows share these segments. The empty participantId counts as missing, and an
        // unknown key is reported under the field "endpoint"; only the first problem is compared.
        const ApiPath path = apiPath(key, {{"roomId", "r1"}, {"participantId", ""}});
        QVERIFY(!path.has_value());
        QCOMPARE(fieldKey(path.error().problems.front().path), field);
    }

    void optionsFollowTheAuthorisationKind() {
        // None skips both authentication and refresh and carries no bearer. AccountWithoutRefresh
        // authenticates but never refreshes, and a token passed for Room becomes the bearer.
        const RequestOptions none = optionsFor(Authorization::None);
        QVERIFY(none.skipAuth && none.skipRefresh && !none.bearerToken);
        const RequestOptions logout = optionsFor(Authorization::AccountWithoutRefresh);
        QVERIFY(!logout.skipAuth && logout.skipRefresh);
        QCOMPARE(optionsFor(Authorization::Room, QStringLiteral("t")).bearerToken, QStringLiteral("t"));
    }

    void singleFlightSharesOneRunAtATime() {
        SingleFlight<QString> flight;
        CancelState gate;
        int runs = 0;
        // Each run bumps runs, so the count shows how many runs the flight really started.
        const auto operation = [&] {
            ++runs;
            return waitForGate(gate, runs);
        };
        std::vector<AsyncResult<QString>> callers;
        // All three calls arrive while the first run still waits on the gate, so the later two
        // join it instead of starting their own.
        for (int i = 0; i < 3; ++i)
            callers.push_back(flight.run(operation));
        QVERIFY(flight.isRunning());
        // Cancelling emits canceled, which resumes the one shared run; every caller then gets its
        // "1".
        gate.cancel();
        for (auto& caller : callers)
            QCOMPARE(QCoro::waitFor(std::move(caller)), Result<QString>(QStringLiteral("1")));
        QVERIFY(!flight.isRunning());

        // Settled: the next call starts afresh, also when the operation fails at once.
        const auto failing = [&]() -> AsyncResult<QString> {
            ++runs;
            co_return std::unexpected(AppError::make(ErrorKind::Server, QStringLiteral("x")));
        };
        // Two failing calls run twice, taking runs from 1 to 3. A failure that settles at once
        // does not leave the flight marked running.
        QCOMPARE(QCoro::waitFor(flight.run(failing)).error().kind, ErrorKind::Server);
        QCOMPARE(QCoro::waitFor(flight.run(failing)).error().kind, ErrorKind::Server);
        QCOMPARE(runs, 3);
    }

    void tokenStoreKeepsOnlyTheRefreshTokenInSecureStorage() {
        const QTemporaryDir dir;
        LocalStorage storage(dir.filePath(QStringLiteral("storage.json")));
        // The false flag is what isSecure reports at the end. The adapter prefixes each stored key
        // with its name and a colon.
        TokenStore tokens(SecureStorage{KeyValueAdapter(&storage, QStringLiteral("tarnwick.secure")), false});
        QCOMPARE(tokens.refreshToken(), std::nullopt);

        // The access token and its expiry stay in memory; only the refresh token reaches storage,
        // as the single key checked below.
        tokens.setTokens({QStringLiteral("access"), QStringLiteral("refresh"), 1234});
        QCOMPARE(tokens.accessToken(), QStringLiteral("access"));
        QCOMPARE(tokens.accessTokenExpiry(), 1234);
        QCOMPARE(tokens.refreshToken(), QStringLiteral("refresh"));
        QCOMPARE(storage.keys(), QStringList{"tarnwick.secure:auth.refreshToken"});

        // Replacing only the access token drops the old expiry but keeps the refresh token.
        tokens.setAccessToken(QStringLiteral("access2"));
        QCOMPARE(tokens.accessTokenExpiry(), std::nullopt);
        QCOMPARE(tokens.refreshToken(), QStringLiteral("refresh"));

        // Clearing removes the stored refresh key as well as the in-memory tokens.
        tokens.clear();
        QCOMPARE(tokens.accessToken(), std::nullopt);
        QCOMPARE(tokens.refreshToken(), std::nullopt);
        QVERIFY(storage.keys().isEmpty());
        QVERIFY(!tokens.isSecure());
    }
};

QTEST_GUILESS_MAIN(HttpUtilitiesTest)
#include "tst_http_utilities.moc"
