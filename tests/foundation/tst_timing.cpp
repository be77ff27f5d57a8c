// SPDX-License-Identifier: MIT
#include "ManualScheduler.h"
#include "foundation/timing/Scheduler.h"
#include "foundation/timing/Timer.h"

#include <QTest>
#include <climits>

using namespace tarnwick;
using namespace std::chrono_literals;

class TimingTest : public QObject {
    Q_OBJECT

private slots:
    // A Timer cancels its task when it is destroyed and when reset() is called, so neither
    // callback below may ever run.
    void handleOwnsItsTask() {
        test::ManualScheduler scheduler;
        int runs = 0;
        {
            Timer dropped(scheduler, 10ms, [&] { ++runs; });
            QVERIFY(dropped.armed());
        }
        Timer reset(scheduler, 10ms, [&] { ++runs; });
        reset.reset();
        QVERIFY(!reset.armed());
        // Zero here also shows that the scoped `dropped` took its task with it when it left its
        // block.
        QCOMPARE(scheduler.pending(), 0u);
        // 20 ms is past both 10 ms delays, so any surviving task would have bumped `runs`.
        scheduler.advance(20ms);
        QCOMPARE(runs, 0);
    }

    void restartingReplacesThePendingTask() {
        test::ManualScheduler scheduler;
        QStringList ran;
        Timer timer(scheduler, 100ms, [&] { ran << "first"; });
        scheduler.advance(50ms);
        // At 50 ms the first task was due at 100 ms; start() on an armed handle swaps it for one
        // due at 150 ms, which leaves a single pending task.
        timer.start(scheduler, 100ms, [&] { ran << "second"; });
        QCOMPARE(scheduler.pending(), 1u);
        // This runs the clock to 150 ms, past the first task's old due time, so only "second" can
        // appear.
        scheduler.advance(100ms);
        QCOMPARE(ran, QStringList{"second"});
        // A timer that has fired is no longer armed.
        QVERIFY(!timer.armed());
    }

    void movedHandleKeepsTheTask() {
        test::ManualScheduler scheduler;
        int runs = 0;
        Timer first(scheduler, 10ms, [&] { ++runs; });
        Timer second = std::move(first);
        QVERIFY(!first.armed()); // a moved-from handle owns nothing
        QVERIFY(second.armed());
        first.reset(); // must not cancel what `second` owns
        scheduler.advance(10ms);
        QCOMPARE(runs, 1);
    }

    // A task may re-arm or drop its own handle while it runs.
    void taskMayReplaceItsOwnHandle() {
        test::ManualScheduler scheduler;
        int ticks = 0;
        Timer timer;
        // The lambda captures both `timer` and itself by reference, so it can restart with itself:
        // it ticks at 10, 20 and 30 ms, and on the third tick it resets instead.
        std::function<void()> tick = [&] {
            if (++ticks < 3)
                timer.start(scheduler, 10ms, tick);
            else
                timer.reset();
        };
        timer.start(scheduler, 10ms, tick);
        scheduler.advance(100ms);
        QCOMPARE(ticks, 3);
        QCOMPARE(scheduler.pending(), 0u);
    }

    // timerLap clamps the remaining delay to [0, INT_MAX] ms; for example, a year is
    // 31,536,000,000 ms and gives a lap of 2,147,483,647.
    void longDelaysRunInLaps_data() {
        QTest::addColumn<qint64>("left");
        QTest::addColumn<qint64>("lap");
        QTest::newRow("past") << qint64(-5) << qint64(0);
        QTest::newRow("now") << qint64(0) << qint64(0);
        QTest::newRow("short") << qint64(1500) << qint64(1500);
        QTest::newRow("int max") << qint64(INT_MAX) << qint64(INT_MAX);
        QTest::newRow("just beyond") << qint64(INT_MAX) + 1 << qint64(INT_MAX);
        QTest::newRow("a year") << qint64(365) * 24 * 3600 * 1000 << qint64(INT_MAX);
    }
    void longDelaysRunInLaps() {
        QFETCH(qint64, left);
        QFETCH(qint64, lap);
        QCOMPARE(timerLap(std::chrono::milliseconds(left)).count(), lap);
    }

    // A delay beyond the int range must not wrap round into one that runs at once.
    void realSchedulerHoldsALongTask() {
        TimerScheduler scheduler;
        bool longRan = false;
        bool shortRan = false;
        scheduler.after(std::chrono::milliseconds(qint64(INT_MAX) + 1000), [&] { longRan = true; });
        scheduler.after(1ms, [&] { shortRan = true; });
        // QTRY_VERIFY spins the event loop until the 1 ms task has run, which gives the long task
        // time to fire if its delay had wrapped.
        QTRY_VERIFY(shortRan);
        QVERIFY(!longRan);
        // The long task still counts as pending after the short one has run.
        QCOMPARE(scheduler.pending(), 1u);
    }
};

QTEST_GUILESS_MAIN(TimingTest)
#include "tst_timing.moc"
