// SPDX-License-Identifier: MIT
// The hub connection's edges against a scripted server on a manual clock.
#include "HubTestSupport.h"
#include "LogCapture.h"
#include "ScriptedHub.h"
#include "foundation/hub/HubFailure.h"

#include <QWebSocket>

using namespace tarnwick;
using namespace tarnwick::test;
using namespace std::chrono_literals;

namespace {

// Encodes one message as a single protocol record, so a test can concatenate several into one
// socket message or cut one at any byte.
QByteArray record(const QJsonObject& message) {
    return signalr::encodeRecord(message);
}

// An invocation whose lower-case target still reaches the fixture's "Notify" handler, so each
// delivery adds one to calls.
const QJsonObject kNotify{{"type", 1}, {"target", "notify"}, {"arguments", QJsonArray{1}}};

/// A scripted hub and a connection to it whose token is "token-1", "token-2"… per request for one.
struct Fixture {
    // Declared before client because the client's initialiser reads hub.url() and hub.clock.
    ScriptedHub hub;
    // Counts tokens handed out. It is declared before client so it is already zero when the client
    // asks for its first token, and tests compare it with the number of negotiations or reconnect
    // attempts.
    int issued = 0;
    HubClient client;
    // Number of "Notify" deliveries. Framing rows each carry exactly two, so the expected value is
    // 2.
    int calls = 0;
    // Held for the fixture's whole life so the handler stays registered while a test runs.
    Subscription notify;

    // With no arguments the connection may use both transports, WebSockets first. The long-polling
    // tests pass a single transport instead.
    explicit Fixture(QList<HubTransportType> transports = {HubTransportType::WebSockets,
                                                           HubTransportType::LongPolling},
                     const std::function<void(HubConnectionOptions&)>& adjust = {})
        : client(options(std::move(transports), adjust), hub.clock) {
        notify = client->on(QStringLiteral("Notify"), [this](const JsonNode&) { ++calls; });
    }

    HubConnectionOptions options(QList<HubTransportType> transports,
                                 const std::function<void(HubConnectionOptions&)>& adjust) {
        HubConnectionOptions options = hubOptions(hub.url(), {}, std::move(transports));
        // Each request for a token increments issued first, so the first request gets "token-1". A
        // test can tell which request supplied a header by its number.
        options.accessToken = [this] {
            return QStringLiteral("token-%1").arg(++issued);
        };
        // Runs after the defaults are set, so a test can override any option, including the token
        // factory.
        if (adjust)
            adjust(options);
        return options;
    }

    std::optional<Result<void>> start() { return settled(client->start()); }
    // True only when an outcome arrived and it holds no error. A timed-out or failed start both
    // give false.
    bool started() {
        const auto outcome = start();
        return outcome && outcome->has_value();
    }
    /// Waits until the server has read `count` records after the handshake.
    bool serverRead(qsizetype count) {
        // qWaitFor returns false once kHubNetworkWaitMs has passed, so callers wrap this in
        // QVERIFY and fail rather than hang.
        return QTest::qWaitFor([&] { return hub.received().size() >= count; }, kHubNetworkWaitMs);
    }
};

} // namespace

class HubConnectionTest : public QObject {
    Q_OBJECT

private slots:
    // Every row delivers exactly two notify records in a different byte layout. afterHandshake is
    // appended to the handshake answer, each messages entry goes out as its own text message, and
    // a nonzero frameSize fragments outgoing frames.
    void framing_data() {
        QTest::addColumn<QByteArray>("afterHandshake");
        QTest::addColumn<QList<QByteArray>>("messages");
        QTest::addColumn<int>("frameSize");
        const QByteArray notify = record(kNotify);
        QJsonObject decorated = kNotify;
        decorated.insert(QStringLiteral("headers"), QJsonObject{{"a", "b"}});
        decorated.insert(QStringLiteral("somethingNew"), 5);
        QTest::newRow("several records in one message")
            << QByteArray() << QList<QByteArray>{notify + notify} << 0;
        // Both records arrive after the handshake in the same socket message, so the client must
        // keep parsing past the handshake's end.
        QTest::newRow("handshake and records in one message") << notify + notify << QList<QByteArray>{} << 0;
        QTest::newRow("record split across messages")
            << QByteArray() << QList<QByteArray>{notify.left(7), notify.mid(7) + notify} << 0;
        QTest::newRow("records split across fragments")
            << QByteArray() << QList<QByteArray>{notify + notify} << 8;
        QTest::newRow("unknown type and fields ignored")
            << QByteArray() << QList<QByteArray>{record({{"type", 99}}) + record(decorated) + notify} << 0;
        QTest::newRow("completion for an unknown id ignored")
            << QByteArray()
            << QList<QByteArray>{record({{"type", 3}, {"invocationId", "77"}, {"result", 1}}) + notify +
                                 notify}
            << 0;
    }
    void framing() {
        QFETCH(QByteArray, afterHandshake);
        QFETCH(QList<QByteArray>, messages);
        QFETCH(int, frameSize);
        Fixture f;
        f.hub.afterHandshake = afterHandshake;
        QVERIFY(f.started());
        // Set only after start succeeds, so the handshake itself is never fragmented; only the
        // records sent afterwards are.
        if (frameSize > 0)
            f.hub.socket()->setOutgoingFrameSize(frameSize);
        for (const QByteArray& message : messages)
            f.hub.sendText(message);
        QTRY_COMPARE_WITH_TIMEOUT(f.calls, 2, kHubNetworkWaitMs);
        // Staying Connected shows that no row was treated as a protocol error.
        QCOMPARE(f.client.state(), HubState::Connected);
    }

    // A status of 0 leaves the scripted negotiate answer alone. An empty handshake keeps the
    // default handshake answer, and "-" removes it so the server never replies.
    void failedStartIsNotRetried_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("negotiateBody");
        QTest::addColumn<QByteArray>("handshake");
        QTest::addColumn<QString>("message");
        QTest::newRow("negotiate error")
            << 200 << QByteArray(R"({"error":"Try again later."})") << QByteArray() << "Try again later.";
        QTest::newRow("negotiate 401")
            << 401 << QByteArray() << QByteArray()
            << "Failed to complete negotiation with the server: Unauthorized: Status code '401'";
        QTest::newRow("negotiate 404")
            << 404 << QByteArray() << QByteArray()
            << "Failed to complete negotiation with the server: Not Found: Status code '404'";
        QTest::newRow("negotiate 500")
            << 500 << QByteArray() << QByteArray()
            << "Failed to complete negotiation with the server: Internal Server Error: Status code '500'";
        QTest::newRow("negotiate answer unreadable")
            << 200 << QByteArray(R"({"connectionId":5})") << QByteArray()
            << "Failed to complete negotiation with the server: the answer could not be read";
        QTest::newRow("handshake error")
            << 0 << QByteArray() << QByteArray(R"({"error":"The protocol 'json' is not supported."})")
            << "Server returned handshake error: The protocol 'json' is not supported.";
        QTest::newRow("message instead of handshake") << 0 << QByteArray() << QByteArray(R"({"type":6})")
                                                      << "Expected a handshake response from the server.";
        // The server keeps silent, so only the handshake time-out can end the start.
        QTest::newRow("no handshake") << 0 << QByteArray() << QByteArray("-") << hubtext::handshakeTimeout();
    }
    void failedStartIsNotRetried() {
        QFETCH(int, status);
        QFETCH(QByteArray, negotiateBody);
        QFETCH(QByteArray, handshake);
        QFETCH(QString, message);
        Fixture f;
        if (status != 0)
            f.hub.negotiateAnswers.push_back(
                devservice::http::HttpResponse::text(status, negotiateBody, "application/json"));
        // The given text is stored as one record, terminated by the separator, as the server's
        // handshake reply.
        if (handshake == "-")
            f.hub.handshakeAnswer.reset();
        else if (!handshake.isEmpty())
            f.hub.handshakeAnswer = handshake + signalr::kRecordSeparator;
        Watched<void> start(f.client->start());
        if (handshake == "-") {
            // The clock must not move before the socket exists, or the time-out would start
            // counting after the advance.
            QTRY_VERIFY_WITH_TIMEOUT(f.hub.socket() != nullptr, kHubNetworkWaitMs);
            // Traces the 15 s handshake limit: at 14999 ms the start is still open, and the next
            // millisecond settles it.
            f.hub.clock.advance(14999ms);
            QVERIFY(!start.done());
            f.hub.clock.advance(1ms);
        }
        QTRY_VERIFY_WITH_TIMEOUT(start.done(), kHubNetworkWaitMs);
        QCOMPARE(start.outcome().error().message, message);
        QCOMPARE(start.outcome().error().kind, ErrorKind::Websocket);
        // Only HTTP failures carry a status; handshake failures and error-bodied 200 answers are
        // not checked for one.
        if (status >= 400)
            QCOMPARE(start.outcome().error().status, std::optional<int>(status));
        QCOMPARE(f.client.states, (QStringList{"connecting", "closed"}));
        QVERIFY(f.client.closes.isEmpty());
        // Two minutes later there is still one negotiation and one token, so a failed start
        // schedules no retry.
        f.hub.clock.advance(120s);
        QCOMPARE(f.hub.negotiations(), 1);
        QCOMPARE(f.issued, 1);
    }

    void negotiateVersionsAndRedirects() {
        Fixture f;
        QUrl redirected = f.hub.url();
        redirected.setQuery(QStringLiteral("shard=2"));
        // The first answer redirects to the same hub with a shard query and its own access token.
        // The client must negotiate again there using that token instead of asking the factory.
        f.hub.negotiateAnswers.push_back(devservice::http::HttpResponse::json(
            200, QJsonObject{{"url", redirected.toString()}, {"accessToken", "redirected-token"}}));
        // Before version 1 the connection id names the connection.
        f.hub.negotiateAnswers.push_back(devservice::http::HttpResponse::json(
            200, QJsonObject{{"connectionId", "old-style"},
                             {"availableTransports",
                              QJsonArray{QJsonObject{{"transport", "WebSockets"},
                                                     {"transferFormats", QJsonArray{"Text"}}}}}}));
        QVERIFY(f.started());
        const auto negotiations = f.hub.requestsTo(QStringLiteral("POST /hub/rooms/negotiate"));
        QCOMPARE(negotiations.size(), 2);
        // The first negotiation carries the factory's token and asks for negotiate version 1.
        QCOMPARE(negotiations[0].authorization, QByteArray("Bearer token-1"));
        QCOMPARE(negotiations[0].query.queryItemValue(QStringLiteral("negotiateVersion")),
                 QStringLiteral("1"));
        QCOMPARE(negotiations[1].authorization, QByteArray("Bearer redirected-token"));
        QCOMPARE(negotiations[1].query.queryItemValue(QStringLiteral("shard")), QStringLiteral("2"));
        const auto upgrades = f.hub.requestsTo(QStringLiteral("GET /hub/rooms"));
        QCOMPARE(upgrades.size(), 1);
        // With no negotiateVersion in the answer, connectionId itself goes into the upgrade's id
        // parameter. The redirect's query and token are carried over as well.
        QCOMPARE(upgrades[0].query.queryItemValue(QStringLiteral("id")), QStringLiteral("old-style"));
        QCOMPARE(upgrades[0].query.queryItemValue(QStringLiteral("shard")), QStringLiteral("2"));
        // On the upgrade the redirected token is sent twice, once in the access_token query item
        // and once as a bearer header.
        QCOMPARE(upgrades[0].query.queryItemValue(QStringLiteral("access_token")),
                 QStringLiteral("redirected-token"));
        QCOMPARE(upgrades[0].authorization, QByteArray("Bearer redirected-token"));
        QCOMPARE(f.client->connectionId(), QStringLiteral("old-style"));
    }

    void refusedUpgradeFallsBackToLongPolling() {
        LogCapture log;
        Fixture f;
        // The WebSocket upgrade is refused, so the client must move on to the next listed
        // transport.
        f.hub.refuseUpgrade = true;
        QVERIFY(f.started());
        QCOMPARE(f.client->transportType(), HubTransportType::LongPolling);
        // The next transport negotiates a connection of its own.
        QCOMPARE(f.hub.negotiations(), 2);
        QCOMPARE(f.client->connectionId(), QStringLiteral("id-c2"));
        QVERIFY(log.records().front().message.startsWith(
            QStringLiteral("Failed to start the transport 'WebSockets': WebSocket failed to connect")));
        // Every captured line is a warning or worse, and none contains a token, so tokens never
        // reach the log.
        for (const LogRecord& line : log.records())
            QVERIFY(line.level >= LogLevel::Warn && !line.message.contains(QStringLiteral("token-")));
    }

    // Traced times: a ping goes out at 0, then Hello at 10 s moves the next ping to 25 s. The
    // server talks at 24999 ms and the client's completion reply moves the ping to 39999 ms. The
    // server's silence then runs out at 24999 + 30000 = 54999 ms.
    void keepAliveAndServerTimeout() {
        Fixture f;
        QVERIFY(f.started());
        // A ping right after the handshake.
        QVERIFY(f.serverRead(1));
        QCOMPARE(f.hub.receivedTypes(), QList<int>{6});
        f.hub.clock.advance(10s);
        QVERIFY(f.client->send(QStringLiteral("Hello")).has_value());
        QVERIFY(f.serverRead(2));
        // Sending put the next ping off: 15 s after the last thing sent.
        f.hub.clock.advance(14999ms);
        f.hub.send({{"type", 6}});
        // The invocation has an invocationId but no handler on the client, so the client must
        // answer with an error completion.
        f.hub.send({{"type", 1}, {"invocationId", "s1"}, {"target", "Ask"}, {"arguments", QJsonArray{}}});
        QVERIFY(f.serverRead(3));
        QCOMPARE(f.hub.receivedTypes(), (QList<int>{6, 1, 3}));
        QCOMPARE(
            f.hub.received().back(),
            (QJsonObject{{"type", 3}, {"invocationId", "s1"}, {"error", "Client didn't provide a result."}}));
        // 24999 + 15000 = 39999 ms, exactly 15 s after the error completion was sent, so the next
        // ping is due.
        f.hub.clock.advance(15000ms);
        QVERIFY(f.serverRead(4));
        QCOMPARE(f.hub.receivedTypes().back(), 6);
        // What the server said at 24999 ms counts; silence for 30 s from then loses the connection.
        f.hub.clock.advance(14999ms);
        QCOMPARE(f.client.state(), HubState::Connected);
        f.hub.clock.advance(1ms);
        QCOMPARE(f.client.state(), HubState::Reconnecting);
        QCOMPARE(f.client.losses.front()->message, hubtext::serverTimeout());
    }

    void completions() {
        Fixture f;
        QVERIFY(f.started());
        // Invocation ids are assigned "0", "1" and "2" in call order. received()[2] is B because
        // index 0 is the handshake-time ping and index 1 is A.
        Watched<QJsonValue> nothing(f.client->invoke(QStringLiteral("A")));
        Watched<QJsonValue> null(f.client->invoke(QStringLiteral("B"), QJsonArray{1, "two"}));
        Watched<QJsonValue> refused(f.client->invoke(QStringLiteral("C")));
        QVERIFY(f.serverRead(4));
        QCOMPARE(
            f.hub.received()[2],
            (QJsonObject{
                {"type", 1}, {"invocationId", "1"}, {"target", "B"}, {"arguments", QJsonArray{1, "two"}}}));
        const QString muted =
            QStringLiteral("An unexpected error occurred invoking 'C' on the server. HubException: MUTED");
        // The completions arrive in reverse order in one message. Each is matched by id: an error,
        // an explicit null result, and one with no result at all.
        f.hub.sendText(record({{"type", 3}, {"invocationId", "2"}, {"error", muted}}) +
                       record({{"type", 3}, {"invocationId", "1"}, {"result", QJsonValue::Null}}) +
                       record({{"type", 3}, {"invocationId", "0"}}));
        QTRY_VERIFY_WITH_TIMEOUT(nothing.done() && null.done() && refused.done(), kHubNetworkWaitMs);
        // A completion without a result field settles with null, the same as an explicit null.
        QVERIFY(nothing.outcome()->isNull());
        QVERIFY(null.outcome()->isNull());
        // The server's error text is passed through unchanged as the failure message.
        QCOMPARE(refused.outcome().error().message, muted);
        QCOMPARE(refused.outcome().error().kind, ErrorKind::Websocket);
    }

    // Only allowReconnect leads to reconnecting. An error on close is wrapped in the client's
    // prefix, and a close without one reports an empty error.
    void closeMessages_data() {
        QTest::addColumn<QJsonObject>("close");
        QTest::addColumn<bool>("reconnects");
        QTest::addColumn<QString>("error");
        QTest::newRow("without error") << QJsonObject{{"type", 7}} << false << "";
        QTest::newRow("with error") << QJsonObject{{"type", 7}, {"error", "Going down."}} << false
                                    << "Server returned an error on close: Going down.";
        QTest::newRow("allowing reconnection")
            << QJsonObject{{"type", 7}, {"allowReconnect", true}} << true << "";
    }
    void closeMessages() {
        QFETCH(QJsonObject, close);
        QFETCH(bool, reconnects);
        QFETCH(QString, error);
        Fixture f;
        QVERIFY(f.started());
        QVERIFY(f.serverRead(1));
        f.hub.send(close);
        QTRY_VERIFY_WITH_TIMEOUT(f.client.state() != HubState::Connected, kHubNetworkWaitMs);
        QCOMPARE(f.client.state(), reconnects ? HubState::Reconnecting : HubState::Closed);
        // A reconnecting close is reported as a loss, a final one as a close. In both cases
        // exactly one report is made.
        const QList<std::optional<AppError>>& reported = reconnects ? f.client.losses : f.client.closes;
        QCOMPARE(reported.size(), 1);
        QCOMPARE(reported.front() ? reported.front()->message : QString(), error);
        if (!reconnects) {
            // The client answers with a close of its own.
            QVERIFY(f.serverRead(2));
            QCOMPARE(f.hub.received().back(), (QJsonObject{{"type", 7}}));
        }
    }

    void invalidJsonLosesTheConnection() {
        Fixture f;
        QVERIFY(f.started());
        // The bad record comes before a valid notify in the same message. calls staying 0 shows
        // parsing stops at the first error instead of skipping it.
        f.hub.sendText(QByteArray("{nope") + signalr::kRecordSeparator + record(kNotify));
        QTRY_COMPARE_WITH_TIMEOUT(f.client.state(), HubState::Reconnecting, kHubNetworkWaitMs);
        QVERIFY(f.client.losses.front()->message.startsWith(QStringLiteral("Error reading JSON")));
        QCOMPARE(f.calls, 0);
    }

    void dropFailsPendingAndNeverReplays() {
        Fixture f;
        QVERIFY(f.started());
        Watched<QJsonValue> pending(f.client->invoke(QStringLiteral("Slow")));
        QVERIFY(f.serverRead(2));
        // Aborting the socket while Slow has no answer must fail it with the cancel text instead
        // of leaving it pending.
        f.hub.socket()->abort();
        QTRY_VERIFY_WITH_TIMEOUT(pending.done(), kHubNetworkWaitMs);
        QCOMPARE(pending.outcome().error().message, hubtext::invocationCanceled());
        QCOMPARE(f.client.state(), HubState::Reconnecting);
        // The first reconnect attempt waits 0 ms, so it runs as soon as the clock is moved.
        f.hub.clock.advance(0ms);
        QTRY_COMPARE_WITH_TIMEOUT(f.client.state(), HubState::Connected, kHubNetworkWaitMs);
        QCOMPARE(f.client.reconnectedCount, 1);
        QVERIFY(f.serverRead(1));
        QVERIFY(f.client->send(QStringLiteral("After")).has_value());
        QVERIFY(f.serverRead(2));
        QCOMPARE(f.hub.received().back().value(QStringLiteral("target")).toString(), QStringLiteral("After"));
        // After reconnecting, the server reads only a ping and the new After invocation, so the
        // cancelled Slow call is never sent again.
        QCOMPARE(f.hub.receivedTypes(), (QList<int>{6, 1}));
    }

    void reconnectScheduleRunsOut() {
        LogCapture log;
        Fixture f;
        QVERIFY(f.started());
        // Six 500 answers make every attempt of the schedule fail at negotiation.
        for (int i = 0; i < 6; ++i)
            f.hub.negotiateAnswers.push_back(devservice::http::HttpResponse::text(500, "Restarting."));
        f.hub.socket()->abort();
        QTRY_COMPARE_WITH_TIMEOUT(f.client.state(), HubState::Reconnecting, kHubNetworkWaitMs);
        const auto failures = [&] {
            return std::ranges::count_if(log.records(), [](const LogRecord& line) {
                return line.message.startsWith(QStringLiteral("Reconnection attempt"));
            });
        };
        int previous = 0;
        // For each delay, the attempt must not start 1 ms early, and it must request a token
        // exactly when the delay ends. A 0 ms delay needs only a zero advance, and each attempt is
        // expected to log one failure line.
        for (const int delay : {0, 2000, 5000, 10000, 15000, 30000}) {
            const int attempt = f.issued;
            if (delay > 0) {
                f.hub.clock.advance(std::chrono::milliseconds(delay - 1));
                QCOMPARE(f.issued, attempt);
            }
            f.hub.clock.advance(std::chrono::milliseconds(delay > 0 ? 1 : 0));
            QCOMPARE(f.issued, attempt + 1);
            QTRY_COMPARE_WITH_TIMEOUT(failures(), previous + 1, kHubNetworkWaitMs);
            ++previous;
        }
        // Once the schedule is used up, the connection closes with no error instead of retrying.
        QCOMPARE(f.client.state(), HubState::Closed);
        QCOMPARE(f.client.closes.size(), 1);
        QVERIFY(!f.client.closes.front().has_value());
        // Each attempt asked for the token of its moment.
        const auto negotiations = f.hub.requestsTo(QStringLiteral("POST /hub/rooms/negotiate"));
        // Seven negotiations: the first start plus six attempts. Each asked the factory anew, so
        // the last used token-7.
        QCOMPARE(negotiations.size(), 7);
        QCOMPARE(negotiations.back().authorization, QByteArray("Bearer token-7"));
        f.hub.clock.advance(120s);
        QCOMPARE(f.issued, 7);
    }

    void stopDuringReconnectDelay() {
        LogCapture log;
        Fixture f;
        QVERIFY(f.started());
        // One failing answer makes attempt 1 fail, leaving the client in the delay before attempt
        // 2.
        f.hub.negotiateAnswers.push_back(devservice::http::HttpResponse::text(500, "Restarting."));
        f.hub.socket()->abort();
        QTRY_COMPARE_WITH_TIMEOUT(f.client.state(), HubState::Reconnecting, kHubNetworkWaitMs);
        f.hub.clock.advance(0ms);
        QTRY_COMPARE_WITH_TIMEOUT(f.hub.negotiations(), 2, kHubNetworkWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(log.lines().last().contains(QStringLiteral("Reconnection attempt 1 failed")),
                                 kHubNetworkWaitMs);
        // Stop during the delay closes at once. Moving the clock afterwards requests no token, so
        // the pending attempt is cancelled.
        f.client->stop();
        QCOMPARE(f.client.state(), HubState::Closed);
        QCOMPARE(f.client.closes.size(), 1);
        f.hub.clock.advance(120s);
        QCOMPARE(f.issued, 2);
        QCOMPARE(f.client.states, (QStringList{"connecting", "connected", "reconnecting", "closed"}));
    }

    void longPollingSendsMergedAndAuthorised() {
        // The clock jumps a minute below; on a busy machine the last send's answer may still be on
        // its way then, and must not meet its own time-out, which is not what this test is about.
        Fixture f({HubTransportType::LongPolling},
                  [](HubConnectionOptions& options) { options.requestTimeout = std::chrono::minutes(10); });
        QVERIFY(f.started());
        QCOMPARE(f.client->transportType(), HubTransportType::LongPolling);
        // Three sends in a row. The first is posted alone, and the other two wait for it to
        // finish.
        for (const char* target : {"One", "Two", "Three"})
            QVERIFY(f.client->send(QString::fromLatin1(target)).has_value());
        QTRY_COMPARE_WITH_TIMEOUT(f.hub.received().size(), 3, kHubNetworkWaitMs);
        // The handshake, the first send, then the two that waited for it in one body.
        QCOMPARE(f.hub.postBodies.size(), 3);
        // Two separators in the third body mean Two and Three were merged into one POST.
        QCOMPARE(f.hub.postBodies[2].count(signalr::kRecordSeparator), 2);
        // No pings and no server time-out on long polling.
        f.hub.clock.advance(60s);
        QCOMPARE(f.client.state(), HubState::Connected);
        QCOMPARE(f.hub.receivedTypes(), (QList<int>{1, 1, 1}));
        // Every request, polls and POSTs included, reuses the first token, since nothing asked for
        // a new one.
        for (const ScriptedHub::Request& request : f.hub.requests)
            QCOMPARE(request.authorization, QByteArray("Bearer token-1"));

        f.client->stop();
        // Stopping long polling must send one DELETE that names the connection by id and carries
        // the same bearer token.
        QTRY_COMPARE_WITH_TIMEOUT(f.hub.requestsTo(QStringLiteral("DELETE /hub/rooms")).size(), 1,
                                  kHubNetworkWaitMs);
        const auto deleted = f.hub.requestsTo(QStringLiteral("DELETE /hub/rooms")).front();
        QCOMPARE(deleted.query.queryItemValue(QStringLiteral("id")), QStringLiteral("c1"));
        QCOMPARE(deleted.authorization, QByteArray("Bearer token-1"));
    }

    // Each status answers one poll in turn. lost says whether the connection is lost afterwards,
    // error is the expected loss message, and tokens is the expected value of issued.
    void longPollingAnswers_data() {
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<bool>("lost");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("tokens");
        QTest::newRow("204: ended by the server") << QList<int>{204} << true << "" << 1;
        QTest::newRow("404") << QList<int>{404} << true << "Unexpected response code: 404." << 1;
        QTest::newRow("500") << QList<int>{500} << true << "Unexpected response code: 500." << 1;
        // A single 401 makes the client fetch token-2 and keep polling; a second 401 in a row is
        // treated as a loss.
        QTest::newRow("401 then a fresh token") << QList<int>{401} << false << "" << 2;
        QTest::newRow("401 twice") << QList<int>{401, 401} << true << "Unexpected response code: 401." << 2;
        QTest::newRow("empty 200 polls again") << QList<int>{200, 200} << false << "" << 1;
    }
    void longPollingAnswers() {
        QFETCH(QList<int>, statuses);
        QFETCH(bool, lost);
        QFETCH(QString, error);
        QFETCH(int, tokens);
        Fixture f({HubTransportType::LongPolling});
        QVERIFY(f.started());
        for (const int status : statuses) {
            // std::size_t(1) matches the type of polls.size(), which QCOMPARE requires. Waiting
            // for exactly one open poll keeps each answer tied to the next request.
            QTRY_COMPARE_WITH_TIMEOUT(f.hub.polls.size(), std::size_t(1), kHubNetworkWaitMs);
            f.hub.answerPoll(status == 200 || status == 204
                                 ? devservice::http::HttpResponse::empty(status)
                                 : devservice::http::HttpResponse::text(status, "No."));
        }
        if (lost) {
            QTRY_COMPARE_WITH_TIMEOUT(f.client.state(), HubState::Reconnecting, kHubNetworkWaitMs);
            QCOMPARE(f.client.losses.front() ? f.client.losses.front()->message : QString(), error);
        } else {
            // When the connection survives, a new poll must be open, and it must carry the latest
            // token number.
            QTRY_COMPARE_WITH_TIMEOUT(f.hub.polls.size(), std::size_t(1), kHubNetworkWaitMs);
            QCOMPARE(f.client.state(), HubState::Connected);
            QCOMPARE(f.hub.requests.back().authorization,
                     QByteArray("Bearer token-%1").replace("%1", QByteArray::number(tokens)));
        }
        QCOMPARE(f.issued, tokens);
    }
};

QTEST_GUILESS_MAIN(HubConnectionTest)
#include "tst_hub_connection.moc"
