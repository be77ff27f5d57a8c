// SPDX-License-Identifier: MIT
#include "ManualScheduler.h"
#include "foundation/net/Heartbeat.h"
#include "foundation/net/ReconnectPolicy.h"

#include <QTest>

using namespace tarnwick;
using namespace std::chrono_literals;
using std::chrono::milliseconds;

// Lets ReconnectPolicy be used as a data column.
Q_DECLARE_METATYPE(tarnwick::ReconnectPolicy)

namespace {

// Recorded when delayBefore returns no value, meaning no further attempt.
constexpr qint64 kGiveUp = -1;

// A random source that always returns value, which makes jitter predictable.
RandomSource share(double value) {
    return [value] {
        return value;
    };
}

// The room hub's schedule.
ReconnectPolicy hubList() {
    // Attempt n waits the nth delay; after the sixth there is no further attempt.
    return ReconnectPolicy::delays({0ms, 2000ms, 5000ms, 10000ms, 15000ms, 30000ms});
}

// The live channel's back-off, with the random share fixed.
ReconnectPolicy liveBackoff(double value) {
    // As the rows show, the wait is share times the smaller of 1000 × 2^(n−1) and 30000. With
    // share 0.5 at attempt 6, min(32000, 30000) × 0.5 = 15000.
    return ReconnectPolicy::jittered(1000ms, 30000ms, share(value));
}

} // namespace

class ReconnectionTest : public QObject {
    Q_OBJECT

private slots:
    void delaysPerAttempt_data() {
        QTest::addColumn<ReconnectPolicy>("policy");
        QTest::addColumn<QList<int>>("attempts");
        QTest::addColumn<QList<qint64>>("waits");
        const QList<int> firstEight{1, 2, 3, 4, 5, 6, 7, 8};
        // Attempt 1000000 still gives 30000, so the doubling must stop at the cap instead of
        // overflowing.
        QTest::newRow("back-off at its cap")
            << liveBackoff(1.0) << QList<int>{1, 2, 3, 4, 5, 6, 7, 1000000}
            << QList<qint64>{1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000};
        QTest::newRow("back-off, half share")
            << liveBackoff(0.5) << QList<int>{1, 2, 6, 40} << QList<qint64>{500, 1000, 15000, 15000};
        QTest::newRow("back-off, no share") << liveBackoff(0.0) << QList<int>{1, 9} << QList<qint64>{0, 0};
        // A limit of 3: attempt 3 waits 4000, and attempts 4 and 5 give up.
        QTest::newRow("back-off with a limit")
            << ReconnectPolicy::jittered(1000ms, 30000ms, share(1.0), 3) << QList<int>{1, 3, 4, 5}
            << QList<qint64>{1000, 4000, kGiveUp, kGiveUp};
        QTest::newRow("delay list, then give up")
            << hubList() << firstEight << QList<qint64>{0, 2000, 5000, 10000, 15000, 30000, kGiveUp, kGiveUp};
        // Spread 1000 ms times share 0.25 adds 250 to each listed delay: 0 becomes 250 and 2000
        // becomes 2250.
        QTest::newRow("delay list with spread") << ReconnectPolicy::delays({0ms, 2000ms}, 1000ms, share(0.25))
                                                << QList<int>{1, 2, 3} << QList<qint64>{250, 2250, kGiveUp};
        // Attempts are numbered from 1, so zero and negative numbers get no delay.
        QTest::newRow("no attempt before the first")
            << liveBackoff(1.0) << QList<int>{0, -3} << QList<qint64>{kGiveUp, kGiveUp};
        QTest::newRow("default never reconnects")
            << ReconnectPolicy() << QList<int>{1} << QList<qint64>{kGiveUp};
    }
    void delaysPerAttempt() {
        QFETCH(ReconnectPolicy, policy);
        QFETCH(QList<int>, attempts);
        QFETCH(QList<qint64>, waits);
        QList<qint64> seen;
        // Turns each optional wait into milliseconds, or kGiveUp when it is empty.
        for (const int attempt : attempts) {
            const auto wait = policy.delayBefore(attempt);
            seen << (wait ? wait->count() : kGiveUp);
        }
        QCOMPARE(seen, waits);
    }

    // Every attempt fails at once and asks for the next, as a connection that cannot get through.
    void failingAttemptsRunOnSchedule_data() {
        QTest::addColumn<ReconnectPolicy>("policy");
        QTest::addColumn<int>("tries");
        QTest::addColumn<QList<qint64>>("times");
        QTest::addColumn<bool>("gaveUp");
        // Times add up the delays: 0, 2000, 7000, 17000, 32000, 62000. The seventh schedule is
        // refused, so only six run out of ten allowed.
        QTest::newRow("delay list") << hubList() << 10 << QList<qint64>{0, 2000, 7000, 17000, 32000, 62000}
                                    << true;
        // 1000, then +2000, +4000, +8000, +16000 give 31000. Each later wait is capped at 30000,
        // giving 61000, 91000, 121000. Eight tries end the loop with nothing refused.
        QTest::newRow("back-off") << liveBackoff(1.0) << 8
                                  << QList<qint64>{1000, 3000, 7000, 15000, 31000, 61000, 91000, 121000}
                                  << false;
    }
    void failingAttemptsRunOnSchedule() {
        QFETCH(ReconnectPolicy, policy);
        QFETCH(int, tries);
        QFETCH(QList<qint64>, times);
        QFETCH(bool, gaveUp);
        test::ManualScheduler clock;
        Reconnection reconnection(clock, policy);
        QList<qint64> ran;
        bool refused = false;
        // Each run records its time, checks that the attempt counter equals the number of runs so
        // far, and schedules the next until tries is reached.
        std::function<void()> attempt = [&] {
            ran << clock.now().count();
            QCOMPARE(reconnection.attempt(), ran.size());
            if (ran.size() < tries && !reconnection.schedule(attempt))
                refused = true;
        };
        QVERIFY(reconnection.schedule(attempt));
        QVERIFY(reconnection.pending());
        // Ten minutes covers both schedules; the longer one ends at 121000.
        clock.advance(10min);
        QCOMPARE(ran, times);
        QCOMPARE(refused, gaveUp);
        QVERIFY(!reconnection.pending());
        // After the last run or a refusal, no timer is left behind.
        QCOMPARE(clock.pending(), 0u);
    }

    void resetStartsOverAndCancelKeepsTheCount() {
        test::ManualScheduler clock;
        int runs = 0;
        const auto attempt = [&] {
            ++runs;
        };
        {
            Reconnection reconnection(clock, hubList());
            QVERIFY(reconnection.schedule(attempt));
            // A second schedule replaces the pending wait but still advances the counter to 2.
            QVERIFY(reconnection.schedule(attempt)); // replaces the first wait
            QCOMPARE(clock.pending(), 1u);
            QCOMPARE(reconnection.attempt(), 2);
            // Cancel drops the wait but keeps the count, so the next schedule is attempt 3.
            reconnection.cancel();
            QVERIFY(!reconnection.pending());
            QCOMPARE(reconnection.attempt(), 2);
            QVERIFY(reconnection.schedule(attempt));
            clock.advance(4999ms);
            QCOMPARE(runs, 0); // the third attempt waits the third delay
            clock.advance(1ms);
            QCOMPARE(runs, 1);

            // Reset returns the counter to zero, so the next schedule uses the first delay, which
            // is 0.
            reconnection.reset();
            QCOMPARE(reconnection.attempt(), 0);
            QVERIFY(reconnection.schedule(attempt));
            clock.advance(0ms);
            QCOMPARE(runs, 2); // a fresh loss starts at the first delay
            // Left pending on purpose, to show that destruction drops it.
            QVERIFY(reconnection.schedule(attempt));
        }
        // Dropping the reconnection drops its pending wait.
        QCOMPARE(clock.pending(), 0u);
        clock.advance(1min);
        QCOMPARE(runs, 2);
    }

    void heartbeat_data() {
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<bool>("silenceWatch");
        // Each step moves the clock to an absolute time and then performs one action.
        QTest::addColumn<QStringList>("script"); // "<ms> <sent|heard|start|stop>", in time order
        QTest::addColumn<int>("horizon");
        QTest::addColumn<QList<qint64>>("pings");
        QTest::addColumn<QList<qint64>>("timeouts");
        // The live channel: a ping every 25 s, each answered within 10 s.
        QTest::newRow("answered pings go on")
            << 25000 << 10000 << false << QStringList{"26000 heard", "59000 heard"} << 80000
            << QList<qint64>{25000, 50000, 75000} << QList<qint64>{};
        // Ping at 25000, time-out at 35000, and then nothing more: a time-out stops the heartbeat.
        QTest::newRow("unanswered ping times out and stops")
            << 25000 << 10000 << false << QStringList{} << 100000 << QList<qint64>{25000}
            << QList<qint64>{35000};
        // An answer heard at 10000 has no ping to match, so the ping at 25000 still times out at
        // 35000.
        QTest::newRow("answer before the ping does not count")
            << 25000 << 10000 << false << QStringList{"10000 heard"} << 40000 << QList<qint64>{25000}
            << QList<qint64>{35000};
        // A send at 20000 restarts the interval, so the ping moves to 45000. Its time-out would
        // fall at 55000, after the horizon.
        QTest::newRow("sending postpones the ping") << 25000 << 10000 << false << QStringList{"20000 sent"}
                                                    << 50000 << QList<qint64>{45000} << QList<qint64>{};
        // Stopping at 30000 drops the time-out due at 35000 and all later pings.
        QTest::newRow("stop cancels the pending answer")
            << 25000 << 10000 << false << QStringList{"30000 stop"} << 100000 << QList<qint64>{25000}
            << QList<qint64>{};
        // The room hub: a ping after 15 s without sending, a time-out after 30 s without hearing.
        QTest::newRow("quiet peer times out") << 15000 << 30000 << true << QStringList{} << 60000
                                              << QList<qint64>{15000} << QList<qint64>{30000};
        // Heard at 40000, so the time-out lands at 70000. Pings keep coming every 15 s until then,
        // and none follows at 75000 because the time-out stopped the heartbeat.
        QTest::newRow("anything heard keeps it alive")
            << 15000 << 30000 << true << QStringList{"20000 heard", "40000 heard"} << 80000
            << QList<qint64>{15000, 30000, 45000, 60000} << QList<qint64>{70000};
        // Sends at 10000 and 20000 push the pings to 35000 and 50000. Hearing at 25000 sets the
        // time-out to 55000.
        QTest::newRow("sending postpones pings")
            << 15000 << 30000 << true << QStringList{"10000 sent", "20000 sent", "25000 heard"} << 60000
            << QList<qint64>{35000, 50000} << QList<qint64>{55000};
        // The time-out at 30000 stops the beat; a start at 40000 restarts both timers, giving a
        // ping at 55000 and a time-out at 70000.
        QTest::newRow("started again after a time-out")
            << 15000 << 30000 << true << QStringList{"40000 start"} << 75000 << QList<qint64>{15000, 55000}
            << QList<qint64>{30000, 70000};
        // Once stopped, neither hearing nor sending restarts the timers.
        QTest::newRow("hearing a stopped heartbeat does not start it")
            << 15000 << 30000 << true << QStringList{"5000 stop", "6000 heard", "7000 sent"} << 100000
            << QList<qint64>{} << QList<qint64>{};
    }
    void heartbeat() {
        QFETCH(int, interval);
        QFETCH(int, timeout);
        QFETCH(bool, silenceWatch);
        QFETCH(QStringList, script);
        QFETCH(int, horizon);
        QFETCH(QList<qint64>, pings);
        QFETCH(QList<qint64>, timeouts);
        test::ManualScheduler clock;
        QList<qint64> pinged;
        QList<qint64> timedOut;
        Heartbeat heartbeat(
            clock,
            {milliseconds(interval), milliseconds(timeout),
             silenceWatch ? HeartbeatWatch::Silence : HeartbeatWatch::Answer},
            [&] { pinged << clock.now().count(); }, [&] { timedOut << clock.now().count(); });
        heartbeat.start();
        for (const QString& step : script) {
            const QStringList parts = step.split(u' ');
            // Advances by the difference from now, which is why the script must be in time order.
            clock.advance(milliseconds(parts[0].toInt()) - clock.now());
            const QString action = parts[1];
            if (action == u"sent")
                heartbeat.sent();
            else if (action == u"heard")
                heartbeat.heard();
            else if (action == u"start")
                heartbeat.start();
            else if (action == u"stop")
                heartbeat.stop();
            else
                QFAIL(qPrintable(step));
        }
        clock.advance(milliseconds(horizon) - clock.now());
        QCOMPARE(pinged, pings);
        QCOMPARE(timedOut, timeouts);
        // The heartbeat counts as running exactly while it has a timer pending.
        QCOMPARE(heartbeat.running(), clock.pending() > 0);
    }

    // A hub client counts its own ping as a send; that must not stop the beat.
    void pingThatCountsAsSentKeepsBeating() {
        test::ManualScheduler clock;
        int pings = 0;
        // Assigned after construction, so that the ping callback can reach the heartbeat it
        // belongs to.
        Heartbeat* self = nullptr;
        Heartbeat heartbeat(
            clock, {15000ms, 30000ms, HeartbeatWatch::Silence},
            [&] {
                ++pings;
                // Calling sent and heard from inside the ping callback must re-arm the timers, not
                // drop them. Pings fall at 15000, 30000, 45000 and 60000, and both timers stay
                // pending at the end.
                self->sent();
                self->heard();
            },
            [] { QFAIL("timed out"); });
        self = &heartbeat;
        heartbeat.start();
        clock.advance(61000ms);
        QCOMPARE(pings, 4);
        QCOMPARE(clock.pending(), 2u);
    }

    // At 35000 the unanswered ping from 25000 times out, and the handler destroys the heartbeat
    // from inside its own callback.
    void timeOutHandlerMayDestroyTheHeartbeat() {
        test::ManualScheduler clock;
        std::unique_ptr<Heartbeat> heartbeat;
        heartbeat = std::make_unique<Heartbeat>(
            clock, HeartbeatTiming{25000ms, 10000ms, HeartbeatWatch::Answer}, [] {},
            [&heartbeat] { heartbeat.reset(); });
        heartbeat->start();
        clock.advance(35000ms);
        QVERIFY(!heartbeat);
        // Destroying the heartbeat also removed its timers from the clock.
        QCOMPARE(clock.pending(), 0u);
    }
};

QTEST_GUILESS_MAIN(ReconnectionTest)
#include "tst_reconnection.moc"
