// SPDX-License-Identifier: MIT
#include "LogCapture.h"
#include "ManualScheduler.h"
#include "TestHttpServer.h"
#include "foundation/account/LiveChannel.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace tarnwick;
using namespace std::chrono_literals;

namespace {

/// Passes tasks to a manual scheduler and remembers each delay asked for, in order.
class RecordingScheduler final : public Scheduler {
public:
    // The manual clock only moves on advance(). delays keeps every requested delay in
    // milliseconds, including ones later cancelled.
    test::ManualScheduler clock;
    QList<int> delays;

    // Logs the delay first, then hands the task to the manual clock and returns its id so that
    // cancel() can reach the same task.
    TaskId after(std::chrono::milliseconds delay, std::function<void()> task) override {
        delays << static_cast<int>(delay.count());
        return clock.after(delay, std::move(task));
    }
    // Cancelling does not remove the entry from delays, which stays a log of requests rather than
    // a list of pending tasks.
    void cancel(TaskId id) override { clock.cancel(id); }
};

/// A channel against its own server; the back-off's random share is always 1, so each delay is its cap.
struct Fixture {
    test::TestHttpServer server;
    RecordingScheduler scheduler;
    // The third argument is the back-off's random source. Fixing it at 1.0 makes each reconnection
    // delay equal to its cap, so the test can compare exact numbers.
    LiveChannel channel{server.wsUrl(), scheduler, [] {
                            return 1.0;
                        }};
    QStringList statuses;

    Fixture() {
        // Records status names in the order they change; the error argument is ignored here.
        channel.onStatusChange([this](LiveStatus status, const std::optional<AppError>&) {
            statuses << liveStatusName(status);
        });
    }

    // The token provider is a callable that the channel asks when it connects. The open is waited
    // for until both the channel reports Open and the server counts one client.
    void openChannel(const QString& token = QStringLiteral("tok")) {
        channel.open([token] { return std::optional<QString>(token); });
        QTRY_COMPARE(channel.status(), LiveStatus::Open);
        QTRY_COMPARE(server.wsClientCount(), 1);
    }

    // Builds the channel's JSON envelope of type and payload in compact form, with an empty object
    // as the default payload. It is used both to send to the client and to compare what the client
    // sent.
    static QString frame(const QString& type, const QJsonValue& payload = QJsonObject()) {
        return QString::fromUtf8(
            QJsonDocument(QJsonObject{{"type", type}, {"payload", payload}}).toJson(QJsonDocument::Compact));
    }
};

} // namespace

class LiveChannelTest : public QObject {
    Q_OBJECT

private slots:
    // The token goes into the query percent-encoded: "a+b/c" becomes token=a%2Bb%2Fc.
    void opensWithTheEncodedToken() {
        test::LogCapture log;
        Fixture f;
        QCOMPARE(f.channel.status(), LiveStatus::Idle);
        f.openChannel(QStringLiteral("a+b/c"));
        QCOMPARE(f.statuses, (QStringList{"connecting", "open"}));
        QCOMPARE(f.server.wsRequests().front().query(QUrl::FullyEncoded), QStringLiteral("token=a%2Bb%2Fc"));
        QVERIFY(log.contains(LogLevel::Debug, QStringLiteral("app:ws"), QStringLiteral("status -> open")));
    }

    // One handler throws, one is unsubscribed and one listens to an unknown event. Only the second
    // MESSAGE_RECEIVED handler may collect anything, and the channel must stay Open despite the
    // throw.
    void framesReachTheirHandlers() {
        test::LogCapture log;
        Fixture f;
        f.openChannel();
        QList<QJsonValue> received;
        int pongs = 0;
        f.channel.on(QStringLiteral("MESSAGE_RECEIVED"),
                     [](const QJsonValue&) { throw std::runtime_error("boom"); });
        f.channel.on(QStringLiteral("MESSAGE_RECEIVED"),
                     [&](const QJsonValue& payload) { received << payload; });
        const auto unsubscribe = f.channel.on(QStringLiteral("USER_ONLINE"),
                                              [&](const QJsonValue& payload) { received << payload; });
        f.channel.on(QStringLiteral("PONG"), [&](const QJsonValue&) { ++pongs; });
        f.channel.on(QStringLiteral("SOMETHING_NEW"),
                     [&](const QJsonValue& payload) { received << payload; });
        // on() returns a callable that removes its handler. After this call, USER_ONLINE frames
        // reach nobody.
        unsubscribe();

        // Sent in this order so that every earlier frame has been handled by the time the
        // MESSAGE_RECEIVED payload is seen at the QTRY below.
        f.server.sendToClients(QStringLiteral("not json"));
        f.server.sendToClients(Fixture::frame(QStringLiteral("PONG")));
        f.server.sendToClients(Fixture::frame(QStringLiteral("SOMETHING_NEW"), 1));
        f.server.sendToClients(Fixture::frame(QStringLiteral("USER_ONLINE"), 2));
        f.server.sendToClients(Fixture::frame(QStringLiteral("MESSAGE_RECEIVED"), QJsonObject{{"id", 3}}));
        // Exactly one payload arrives. The PONG frame does not reach the handler registered for
        // it, and SOMETHING_NEW is logged as unknown despite having a handler.
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received.front(), QJsonValue(QJsonObject{{"id", 3}}));
        QCOMPARE(pongs, 0);
        QVERIFY(log.contains(LogLevel::Warn, QStringLiteral("app:ws"),
                             QStringLiteral("Dropped unparseable frame")));
        QVERIFY(log.contains(LogLevel::Debug, QStringLiteral("app:ws"),
                             QStringLiteral("Ignoring unknown event: SOMETHING_NEW")));
        QVERIFY(log.contains(LogLevel::Error, QStringLiteral("app:ws"),
                             QStringLiteral("Handler for MESSAGE_RECEIVED threw")));
        QCOMPARE(f.channel.status(), LiveStatus::Open);
    }

    // While Idle, send logs and drops the event rather than queueing it. Only the send made after
    // opening reaches the server.
    void sendsOnlyWhileOpen() {
        test::LogCapture log;
        Fixture f;
        f.channel.send(QStringLiteral("SUBSCRIBE_ROOM"), QJsonObject{{"roomId", "r1"}});
        QVERIFY(log.contains(LogLevel::Debug, QStringLiteral("app:ws"),
                             QStringLiteral("Dropped SUBSCRIBE_ROOM - socket not open")));
        f.openChannel();
        f.channel.send(QStringLiteral("SUBSCRIBE_ROOM"), QJsonObject{{"roomId", "r1"}});
        QTRY_COMPARE(f.server.wsFrames().size(), 1);
        QCOMPARE(f.server.wsFrames().front(),
                 Fixture::frame(QStringLiteral("SUBSCRIBE_ROOM"), QJsonObject{{"roomId", "r1"}}));
    }

    // Advancing 25000 ms sends a PING. The server's PONG must cancel the 10000 ms time-out,
    // leaving one pending task (the next ping), so a further 10000 ms does not recycle the socket.
    void heartbeatKeepsAnAnsweringSocket() {
        Fixture f;
        f.openChannel();
        // Answers each PING frame from the server side, with the server as context object so the
        // connection ends with it.
        QObject::connect(&f.server, &test::TestHttpServer::wsFrameReceived, &f.server,
                         [&f](const QString& text) {
                             if (text.contains(QLatin1String("PING")))
                                 f.server.sendToClients(Fixture::frame(QStringLiteral("PONG")));
                         });
        f.scheduler.clock.advance(25000ms);
        QTRY_COMPARE(f.server.wsFrames().size(), 1);
        QCOMPARE(f.server.wsFrames().front(), Fixture::frame(QStringLiteral("PING")));
        QTRY_COMPARE(f.scheduler.clock.pending(), 1u); // the pong cancelled the time-out; the next ping waits
        f.scheduler.clock.advance(10000ms);
        QCOMPARE(f.channel.status(), LiveStatus::Open);
    }

    // No PONG ever comes: 25000 ms sends the ping and 10000 ms more fires the time-out. The
    // channel closes with code 1000, waits the first back-off of 1000 ms and connects again,
    // making a second socket request.
    void silentSocketIsRecycled() {
        test::LogCapture log;
        Fixture f;
        f.openChannel();
        f.scheduler.clock.advance(25000ms);
        f.scheduler.clock.advance(10000ms);
        QVERIFY(log.contains(LogLevel::Warn, QStringLiteral("app:ws"),
                             QStringLiteral("Heartbeat timed out; recycling socket")));
        QTRY_COMPARE(f.channel.status(), LiveStatus::Reconnecting);
        // Closed with a close frame, not dropped.
        QTRY_COMPARE(f.server.wsCloses().size(), 1u);
        QCOMPARE(f.server.wsCloses().front().code, 1000);
        f.scheduler.clock.advance(1000ms);
        QTRY_COMPARE(f.channel.status(), LiveStatus::Open);
        QCOMPARE(f.server.wsRequests().size(), 2);
    }

    // Delays start at 1000 ms, double on each refused attempt and stop at the 30000 ms cap: 16000
    // doubled would be 32000, so it becomes 30000. After a successful open, the next drop starts
    // again at 1000.
    void reconnectionBacksOffAndResetsAfterOpening() {
        test::LogCapture log;
        Fixture f;
        f.openChannel();
        // The only delay asked for so far is the heartbeat's 25000 ms; clearing it leaves the log
        // holding reconnection waits alone.
        QCOMPARE(f.scheduler.delays, QList<int>{25000}); // the heartbeat
        f.scheduler.delays.clear();

        // With sockets refused, every reconnect fails. Closing with 1001 starts the back-off and
        // logs the code.
        QVERIFY(f.server.setWebSocketsAccepted(false));
        f.server.closeClients(1001);
        QTRY_COMPARE(f.scheduler.delays.size(), 1);
        QVERIFY(
            log.contains(LogLevel::Warn, QStringLiteral("app:ws"), QStringLiteral("socket closed (1001)")));
        const QList<int> expected{1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000};
        while (f.scheduler.delays.size() < expected.size()) {
            const qsizetype asked = f.scheduler.delays.size();
            QCOMPARE(f.channel.status(), LiveStatus::Reconnecting);
            // Advancing by the latest delay fires that attempt. Its refusal schedules the next
            // wait, which the QTRY below waits for.
            f.scheduler.clock.advance(std::chrono::milliseconds(f.scheduler.delays.back()));
            QTRY_COMPARE(f.scheduler.delays.size(), asked + 1); // the refused attempt asked for the next wait
        }
        QCOMPARE(f.scheduler.delays, expected);
        QVERIFY(log.contains(LogLevel::Warn, QStringLiteral("app:ws"), QStringLiteral("socket error")));

        QVERIFY(f.server.setWebSocketsAccepted(true));
        f.scheduler.delays.clear();
        // The last attempt was scheduled 30000 ms ahead and now meets a server accepting sockets
        // again.
        f.scheduler.clock.advance(30000ms);
        QTRY_COMPARE(f.channel.status(), LiveStatus::Open);
        QTRY_COMPARE(f.server.wsClientCount(), 1);
        f.server.closeClients(1001);
        QTRY_COMPARE(f.channel.status(), LiveStatus::Reconnecting);
        // After the reopen, the heartbeat asks for 25000 and the new drop asks for 1000, showing
        // the back-off was reset.
        QCOMPARE(f.scheduler.delays, (QList<int>{25000, 1000})); // heartbeat, then a fresh first wait
    }

    // close() while a reconnection is pending must cancel it: status is Closed, nothing is
    // pending, and 60000 ms later the server has still seen only the first request.
    void closeDuringAPendingReconnectionCancelsIt() {
        Fixture f;
        f.openChannel();
        f.server.closeClients(1001);
        QTRY_COMPARE(f.channel.status(), LiveStatus::Reconnecting);
        f.channel.close();
        QCOMPARE(f.channel.status(), LiveStatus::Closed);
        QCOMPARE(f.scheduler.clock.pending(), 0u);
        f.scheduler.clock.advance(60000ms);
        QCOMPARE(f.server.wsRequests().size(), 1);

        // A later open starts afresh.
        f.openChannel();
        // The last two statuses show a fresh connecting then open, not a continued reconnection.
        QCOMPARE(f.statuses.mid(f.statuses.size() - 2), (QStringList{"connecting", "open"}));
    }

    // A client close sends 1000 with the reason "client disconnect", drops the server's client and
    // leaves no heartbeat task pending.
    void closeSendsTheNormalCode() {
        Fixture f;
        f.openChannel();
        f.channel.close();
        QCOMPARE(f.channel.status(), LiveStatus::Closed);
        QTRY_COMPARE(f.server.wsCloses().size(), 1u);
        QCOMPARE(f.server.wsCloses().front().code, 1000);
        QCOMPARE(f.server.wsCloses().front().reason, QStringLiteral("client disconnect"));
        QCOMPARE(f.server.wsClientCount(), 0);
        QCOMPARE(f.scheduler.clock.pending(), 0u);
    }

    // An http address fails inside open() itself: the Error status is reported before open
    // returns, with no event-loop wait. The channel then moves to Reconnecting with one retry
    // scheduled.
    void invalidAddressFailsThenRetries() {
        test::ManualScheduler scheduler;
        LiveChannel channel(QUrl(QStringLiteral("http://not-a-socket")), scheduler, [] { return 1.0; });
        std::optional<AppError> failure;
        channel.onStatusChange([&](LiveStatus status, const std::optional<AppError>& error) {
            if (status == LiveStatus::Error)
                failure = error;
        });
        channel.open({});
        QVERIFY(failure.has_value());
        QCOMPARE(failure->kind, ErrorKind::Websocket);
        QCOMPARE(failure->message, QStringLiteral("Live connection failed"));
        QCOMPARE(channel.status(), LiveStatus::Reconnecting);
        QCOMPARE(scheduler.pending(), 1u);
        // Closing cancels the scheduled retry before the channel and scheduler go out of scope.
        channel.close();
    }
};

// A QCoreApplication event loop is needed for the sockets and for QTRY_COMPARE's polling; no GUI
// is needed.
QTEST_GUILESS_MAIN(LiveChannelTest)
#include "tst_account_live_channel.moc"
