// SPDX-License-Identifier: MIT
#include "LogCapture.h"
#include "ManualScheduler.h"
#include "TestHttpServer.h"
#include "foundation/http/Endpoints.h"
#include "foundation/http/HttpClient.h"
#include "foundation/i18n/Translator.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QTest>

using namespace tarnwick;
using namespace std::chrono_literals;
using test::ScriptedReply;

namespace {

// Wraps the text in brackets so a bare scalar such as 42 parses as well. The single array element
// is then taken out.
QJsonValue fromText(const QByteArray& text) {
    return QJsonDocument::fromJson("[" + text + "]").array().first();
}

// Builds a 401 TOKEN_EXPIRED reply. Its requestId comes back as the error's traceId, which lets
// tests tell which attempt's error they got.
ScriptedReply unauthorized(const QString& requestId) {
    return ScriptedReply::json(
        401, QJsonObject{{"error", QJsonObject{{"code", "TOKEN_EXPIRED"}}}, {"requestId", requestId}});
}

/// One client against its own server, with a hand-driven clock and the English texts.
struct Fixture {
    test::TestHttpServer server;
    test::ManualScheduler scheduler;
    Translator translator{Translations::builtIn()};
    TokenStore tokens{SecureStorage{KeyValueAdapter::inMemory(QStringLiteral("tarnwick.secure")), false}};
    HttpClient client;
    // Counts refreshOverHttp calls, so tests can check how many refreshes ran.
    int refreshRuns = 0;
    // Counts onSessionExpired calls.
    int expiries = 0;

    // An optional base URL replaces the test server's, so a test can point the client at a refused
    // address. The 15000 ms timeout runs on the manual scheduler.
    explicit Fixture(std::optional<QUrl> base = std::nullopt)
        : client(HttpClientConfig{base.value_or(server.baseUrl()), 15000ms}, tokens, scheduler, translator) {
        // English texts let tests compare translated error messages word for word.
        translator.setLanguage(Language::En);
    }

    /// Handlers that refresh through POST /auth/refresh, as the account session does.
    void registerRefreshOverHttp() {
        client.setSessionHandlers({
            .refresh = [this] { return refreshOverHttp(); },
            .onSessionExpired = [this] { ++expiries; },
        });
    }

    // Counts the run, then posts the refresh with Authorization::None, so the refresh request
    // carries no access token.
    AsyncResult<SessionTokens> refreshOverHttp() {
        ++refreshRuns;
        return tokensFrom(client.post(apiPath(u"auth.refresh"), QJsonObject{{"refreshToken", "r1"}},
                                      optionsFor(Authorization::None)));
    }

    // Passes a failed answer's error through unchanged and turns a successful answer into tokens.
    static AsyncResult<SessionTokens> tokensFrom(AsyncResult<QJsonValue> pending) {
        const Result<QJsonValue> answer = co_await std::move(pending);
        if (!answer)
            co_return std::unexpected(answer.error());
        co_return tokensOf(*answer);
    }

    // Takes accessToken from the answer object and always uses "r2" as the refresh token. A
    // missing key gives an empty access token.
    static SessionTokens tokensOf(const QJsonValue& answer) {
        return SessionTokens{answer.toObject().value("accessToken").toString(), QStringLiteral("r2")};
    }
};

// Blocks by running the event loop until the coroutine finishes, so results can be checked in
// order.
template <class T> Result<T> await(AsyncResult<T> task) {
    return QCoro::waitFor(std::move(task));
}

} // namespace

class HttpClientTest : public QObject {
    Q_OBJECT

private slots:
    // The data envelope is unwrapped only when both data and requestId are present. Any other body
    // comes back as sent, and an empty body gives Undefined.
    void unwrapsTheSuccessEnvelope_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("expected"); // JSON text; empty for no value

        QTest::newRow("data with requestId")
            << QByteArray(R"({"data":[1,2],"requestId":"q"})") << QByteArray("[1,2]");
        QTest::newRow("data without requestId")
            << QByteArray(R"({"data":[1,2]})") << QByteArray(R"({"data":[1,2]})");
        QTest::newRow("plain list") << QByteArray("[3]") << QByteArray("[3]");
        QTest::newRow("plain number") << QByteArray("42") << QByteArray("42");
        QTest::newRow("empty body") << QByteArray() << QByteArray();
    }

    void unwrapsTheSuccessEnvelope() {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, expected);
        Fixture f;
        f.server.answer(QStringLiteral("GET /zones"), ScriptedReply{200, body});
        const Result<QJsonValue> value = await(f.client.get(QStringLiteral("/zones")));
        QVERIFY(value.has_value());
        QCOMPARE(*value, expected.isEmpty() ? QJsonValue(QJsonValue::Undefined) : fromText(expected));
    }

    void answerThatIsNotJsonIsValidation() {
        Fixture f;
        // A 200 whose body is not JSON is a Validation error, not a Network one.
        f.server.answer(QStringLiteral("GET /zones"), ScriptedReply{200, "<html>"});
        const Result<QJsonValue> value = await(f.client.get(QStringLiteral("/zones")));
        QVERIFY(!value.has_value());
        QCOMPARE(value.error().kind, ErrorKind::Validation);
    }

    void failingAnswerBecomesItsErrorRecord() {
        Fixture f;
        f.server.answer(
            QStringLiteral("GET /rooms/r1"),
            ScriptedReply::json(404, QJsonObject{{"error", QJsonObject{{"code", "ROOM_NOT_FOUND"}}},
                                                 {"requestId", "req-7"}}));
        // apiPath fills roomId into rooms.byId to give /rooms/r1. The 404 maps to NotFound, keeps
        // its code and status, gets the English message, and turns requestId into traceId.
        const Result<QJsonValue> value = await(f.client.get(apiPath(u"rooms.byId", {{"roomId", "r1"}})));
        QVERIFY(!value.has_value());
        QCOMPARE(value.error().kind, ErrorKind::NotFound);
        QCOMPARE(value.error().code, QStringLiteral("ROOM_NOT_FOUND"));
        QCOMPARE(value.error().message, QStringLiteral("The room doesn't exist."));
        QCOMPARE(value.error().traceId, QStringLiteral("req-7"));
        QCOMPARE(value.error().status, 404);
    }

    void timesOutOnTheWindowClock() {
        Fixture f;
        // Holding every route leaves the request unanswered, so only the timeout can end it.
        f.server.hold(QStringLiteral("*"));
        auto pending = f.client.get(QStringLiteral("/zones"));
        QTRY_COMPARE(f.server.count(QStringLiteral("GET /zones")), 1);
        // At 14999 ms the request is still open. One more millisecond reaches the 15000 ms limit,
        // the request times out, and no timer is left behind.
        f.scheduler.advance(14999ms);
        QVERIFY(!pending.isReady());
        f.scheduler.advance(1ms);
        const Result<QJsonValue> value = await(std::move(pending));
        QVERIFY(!value.has_value());
        QCOMPARE(value.error().kind, ErrorKind::Timeout);
        QCOMPARE(f.scheduler.pending(), 0u);
    }

    void noAnswerIsNetwork_data() {
        QTest::addColumn<bool>("refused");
        QTest::newRow("connection refused") << true;
        QTest::newRow("connection dropped") << false;
    }

    void noAnswerIsNetwork() {
        QFETCH(bool, refused);
        // Either nothing accepts the connection or the server drops it. Both cases must give a
        // retryable Network error and clear the timeout timer.
        Fixture f(refused ? std::optional(test::TestHttpServer::refusedUrl()) : std::nullopt);
        f.server.drop(QStringLiteral("GET /zones"));
        const Result<QJsonValue> value = await(f.client.get(QStringLiteral("/zones")));
        QVERIFY(!value.has_value());
        QCOMPARE(value.error().kind, ErrorKind::Network);
        QVERIFY(value.error().retryable);
        QCOMPARE(f.scheduler.pending(), 0u);
    }

    void cancellingAbortsTheRequest() {
        Fixture f;
        f.server.hold(QStringLiteral("*"));
        const CancelToken signal;
        auto pending = f.client.get(QStringLiteral("/zones"), {.signal = signal});
        QTRY_COMPARE(f.server.count(QStringLiteral("GET /zones")), 1);
        // Cancelling after the server has the request aborts it with Canceled.
        signal.cancel();
        const Result<QJsonValue> value = await(std::move(pending));
        QVERIFY(!value.has_value());
        QCOMPARE(value.error().kind, ErrorKind::Canceled);
    }

    void cancelledBeforeStartSendsNothing() {
        Fixture f;
        const CancelToken signal;
        // A token cancelled before the call means no request reaches the server.
        signal.cancel();
        const Result<QJsonValue> value = await(f.client.get(QStringLiteral("/zones"), {.signal = signal}));
        QCOMPARE(value.error().kind, ErrorKind::Canceled);
        QCOMPARE(f.server.requests().size(), 0u);
    }

    void sendsParamsHeadersAndJsonBody() {
        Fixture f;
        f.tokens.setAccessToken(QStringLiteral("acc-1"));
        f.server.answer(QStringLiteral("POST /rooms"), ScriptedReply{204});
        // The nullopt parameter is left out, and the others keep their order. Reserved characters
        // and UTF-8 are percent-encoded, for example é becomes %C3%A9 and + becomes %2B.
        const QueryParams params{{"q", "a b&c=d+é"}, {"absent", std::nullopt}, {"page", "2"}};
        const Result<QJsonValue> value =
            await(f.client.post(QStringLiteral("/rooms"), QJsonObject{{"name", "Lobby"}},
                                {.params = params, .headers = {{"X-Extra", "yes"}}}));
        QVERIFY(value.has_value());
        const test::RecordedRequest& request = f.server.requests().front();
        QCOMPARE(request.query, QByteArray("q=a%20b%26c%3Dd%2B%C3%A9&page=2"));
        QCOMPARE(request.header("content-type"), QByteArray("application/json"));
        QCOMPARE(request.header("authorization"), QByteArray("Bearer acc-1"));
        QCOMPARE(request.header("x-extra"), QByteArray("yes"));
        // No cookie header is sent.
        QCOMPARE(request.header("cookie"), QByteArray());
        QCOMPARE(QJsonDocument::fromJson(request.body).object(), (QJsonObject{{"name", "Lobby"}}));
    }

    void skipAuthSendsNoAccessToken() {
        Fixture f;
        f.tokens.setAccessToken(QStringLiteral("acc-1"));
        f.server.answer(QStringLiteral("GET /zones"), ScriptedReply{200, "[]"});
        QVERIFY(await(f.client.get(QStringLiteral("/zones"), optionsFor(Authorization::None))).has_value());
        QCOMPARE(f.server.requests().front().header("authorization"), QByteArray());
    }

    void roomTokenIsNeverRefreshed() {
        Fixture f;
        f.tokens.setAccessToken(QStringLiteral("acc-1"));
        f.registerRefreshOverHttp();
        f.server.answer(QStringLiteral("GET /rooms/r1/participants"), unauthorized(QStringLiteral("q1")));
        // Room authorization sends the given room token, not the stored access token. Its 401 is
        // final: the error is Auth, no refresh runs, and only one request is made.
        const Result<QJsonValue> value =
            await(f.client.get(apiPath(u"rooms.participants", {{"roomId", "r1"}}),
                               optionsFor(Authorization::Room, QStringLiteral("room-token"))));
        QCOMPARE(value.error().kind, ErrorKind::Auth);
        QCOMPARE(f.server.requests().front().header("authorization"), QByteArray("Bearer room-token"));
        QCOMPARE(f.refreshRuns, 0);
        QCOMPARE(f.server.requests().size(), 1u);
    }

    void concurrentUnauthorizedShareOneRefresh() {
        Fixture f;
        f.tokens.setAccessToken(QStringLiteral("old"));
        f.registerRefreshOverHttp();
        const QString route = QStringLiteral("GET /auth/me");
        // Queued replies are used first, so the first three GETs get 401s and later ones get the
        // 200 set by answer().
        for (int i = 0; i < 3; ++i)
            f.server.enqueue(route, unauthorized(QStringLiteral("q%1").arg(i)));
        f.server.answer(route, ScriptedReply::json(200, QJsonObject{{"ok", true}}));
        f.server.answer(QStringLiteral("POST /auth/refresh"),
                        ScriptedReply::json(200, QJsonObject{{"accessToken", "new"}}));
        int finishedReplies = 0;
        // Counts finished network replies to know when all three 401s have reached the client.
        connect(&f.client.network(), &QNetworkAccessManager::finished, this,
                [&finishedReplies] { ++finishedReplies; });

        // The three 401s all reach the client before the refresh answer does.
        f.server.hold(QStringLiteral("*"));
        std::vector<AsyncResult<QJsonValue>> calls;
        for (int i = 0; i < 3; ++i)
            calls.push_back(f.client.get(apiPath(u"auth.me")));
        QTRY_COMPARE(f.server.count(route), 3);
        // Releases the held GETs but holds the refresh, so its answer waits until all three 401s
        // are in.
        f.server.release();
        f.server.hold(QStringLiteral("POST /auth/refresh"));
        QTRY_COMPARE(finishedReplies, 3);
        QTRY_COMPARE(f.server.count(QStringLiteral("POST /auth/refresh")), 1);
        f.server.release();

        for (auto& call : calls) {
            const Result<QJsonValue> value = await(std::move(call));
            QVERIFY(value.has_value());
        }
        QCOMPARE(f.refreshRuns, 1);
        QCOMPARE(f.server.count(QStringLiteral("POST /auth/refresh")), 1);
        // Six GETs in total: three that failed with 401 and three retries after the one shared
        // refresh.
        QCOMPARE(f.server.count(route), 6);
        const auto& requests = f.server.requests();
        // The last three requests are the retries, and each carries the new token.
        for (std::size_t i = requests.size() - 3; i < requests.size(); ++i)
            QCOMPARE(requests[i].header("authorization"), QByteArray("Bearer new"));
        // Request 3 is the refresh itself, sent without an authorization header.
        QCOMPARE(f.server.requests()[3].header("authorization"), QByteArray());
        QCOMPARE(f.expiries, 0);
    }

    void failedRefreshEndsTheSession() {
        test::LogCapture log;
        Fixture f;
        f.tokens.setAccessToken(QStringLiteral("old"));
        f.registerRefreshOverHttp();
        f.server.answer(QStringLiteral("GET /auth/me"), unauthorized(QStringLiteral("first")));
        // The refresh request's own 401 must not start another refresh.
        f.server.answer(QStringLiteral("POST /auth/refresh"), unauthorized(QStringLiteral("refresh")));
        const Result<QJsonValue> value = await(f.client.get(apiPath(u"auth.me")));
        QCOMPARE(value.error().kind, ErrorKind::Auth);
        // The caller gets the original GET's error (traceId "first"), the GET is not retried, and
        // the session expires once with a warning.
        QCOMPARE(value.error().traceId, QStringLiteral("first"));
        QCOMPARE(f.refreshRuns, 1);
        QCOMPARE(f.server.count(QStringLiteral("POST /auth/refresh")), 1);
        QCOMPARE(f.server.count(QStringLiteral("GET /auth/me")), 1);
        QCOMPARE(f.expiries, 1);
        QVERIFY(log.contains(LogLevel::Warn, QStringLiteral("app:http"),
                             QStringLiteral("Token refresh failed; ending session")));
    }

    void refreshWithoutHandlersFails() {
        test::LogCapture log;
        Fixture f;
        f.server.answer(QStringLiteral("GET /auth/me"), unauthorized(QStringLiteral("first")));
        // Without session handlers the 401 still ends in a failed refresh. The warning's context
        // says no handlers were registered.
        const Result<QJsonValue> value = await(f.client.get(apiPath(u"auth.me")));
        QCOMPARE(value.error().kind, ErrorKind::Auth);
        QCOMPARE(value.error().traceId, QStringLiteral("first"));
        const auto warned =
            std::ranges::find_if(log.records(), [](const LogRecord& r) { return r.level == LogLevel::Warn; });
        QVERIFY(warned != log.records().end());
        QCOMPARE(warned->message, QStringLiteral("Token refresh failed; ending session"));
        QVERIFY(
            QJsonDocument(warned->context->toObject()).toJson().contains("No session handlers registered"));
    }

    void secondUnauthorizedAfterRefreshIsFinal() {
        Fixture f;
        f.registerRefreshOverHttp();
        f.server.enqueue(QStringLiteral("GET /auth/me"), unauthorized(QStringLiteral("first")));
        f.server.answer(QStringLiteral("GET /auth/me"), unauthorized(QStringLiteral("second")));
        f.server.answer(QStringLiteral("POST /auth/refresh"),
                        ScriptedReply::json(200, QJsonObject{{"accessToken", "new"}}));
        // The 401 on the retry after a successful refresh is final: it reports traceId "second",
        // with one refresh and two GETs.
        const Result<QJsonValue> value = await(f.client.get(apiPath(u"auth.me")));
        QCOMPARE(value.error().traceId, QStringLiteral("second"));
        QCOMPARE(f.refreshRuns, 1);
        QCOMPARE(f.server.count(QStringLiteral("GET /auth/me")), 2);
    }

    void answerFailingItsDecoderIsValidation() {
        Fixture f;
        f.server.answer(
            QStringLiteral("GET /rooms"),
            ScriptedReply::json(
                200, QJsonObject{{"data", QJsonObject{{"items", QJsonArray{QJsonObject{{"title", 4}}}}}},
                                 {"requestId", "q"}}));
        // The decoder reads data after the envelope is unwrapped. A number where text is expected
        // fails, and the path of the bad field is given as items.0.title.
        const auto decodeTitles = [](const JsonReader& r) {
            return r.list(u"items", [](const JsonReader& item) { return item.text(u"title"); });
        };
        const auto value = await(f.client.get(QStringLiteral("/rooms"), decodeTitles));
        QVERIFY(!value.has_value());
        QCOMPARE(value.error().kind, ErrorKind::Validation);
        QCOMPARE(value.error().fieldErrors.keys(), QStringList{"items.0.title"});
    }

    void decodedAnswerIsTheRecord() {
        Fixture f;
        f.server.answer(
            QStringLiteral("GET /rooms"),
            ScriptedReply::json(200, QJsonObject{{"data", QJsonObject{{"total", 3}}}, {"requestId", "q"}}));
        // A decoder's value becomes the call's result, here 3 as a qint64.
        const auto value = await(
            f.client.get(QStringLiteral("/rooms"), [](const JsonReader& r) { return r.integer(u"total"); }));
        QCOMPARE(value, Result<qint64>(3));
    }

    void pathWithoutItsSegmentSendsNothing() {
        Fixture f;
        // A path missing its roomId segment fails Validation naming roomId, and no request is
        // sent.
        const Result<QJsonValue> value = await(f.client.get(apiPath(u"rooms.byId")));
        QCOMPARE(value.error().kind, ErrorKind::Validation);
        QCOMPARE(value.error().fieldErrors.keys(), QStringList{"roomId"});
        QCOMPARE(f.server.requests().size(), 0u);
    }
};

QTEST_GUILESS_MAIN(HttpClientTest)
#include "tst_http_client.moc"
