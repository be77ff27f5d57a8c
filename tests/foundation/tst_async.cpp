// SPDX-License-Identifier: MIT
#include "ManualScheduler.h"
#include "foundation/async/Owned.h"
#include "foundation/async/WithTimeout.h"

#include <QCoroSignal>
#include <QTest>
#include <memory>

using namespace tarnwick;
using namespace std::chrono_literals;

namespace {

// An operation that answers when the test says so.
class Answer : public QObject {
    Q_OBJECT

public:
    // Each call suspends until the next emission of given and returns that emission's argument, so
    // the test decides both when the operation finishes and what it yields.
    AsyncResult<int> wait() {
        const int value = co_await qCoro(this, &Answer::given);
        co_return value;
    }

signals:
    void given(int value);
};

// This is the error that withTimeout hands over when the deadline passes first; the tests read
// back only its kind.
AppError timedOut() {
    return AppError::make(ErrorKind::Timeout, QStringLiteral("too slow"));
}

} // namespace

class AsyncTest : public QObject {
    Q_OBJECT

private slots:
    void operationThatAnswersInTimeWins() {
        test::ManualScheduler scheduler;
        Answer answer;
        std::optional<Result<int>> outcome;
        QObject owner;
        startOwned(&owner, withTimeout(scheduler, 3000ms, answer.wait(), timedOut()),
                   [&](const Result<int>& result) { outcome = result; });
        // This stops one millisecond short of the 3000 ms limit, so the deadline has not fired and
        // the race is still open.
        scheduler.advance(2999ms);
        QVERIFY(!outcome);
        emit answer.given(7);
        // QTRY_VERIFY spins the event loop until the outcome arrives, because the coroutine
        // resumes from the signal and reaches the callback afterwards.
        QTRY_VERIFY(outcome);
        QCOMPARE(outcome->value(), 7);
        QCOMPARE(scheduler.pending(), 0u); // the deadline went with the race
    }

    // A vector is used instead of an optional so that a second, late delivery would show up as a
    // second entry.
    void timeLimitWinsAndTheLateAnswerIsDropped() {
        test::ManualScheduler scheduler;
        Answer answer;
        std::vector<Result<int>> outcomes;
        QObject owner;
        startOwned(&owner, withTimeout(scheduler, 3000ms, answer.wait(), timedOut()),
                   [&](const Result<int>& result) { outcomes.push_back(result); });
        // Advancing exactly 3000 ms reaches the limit, so the timeout error wins even though the
        // answer has not come yet.
        scheduler.advance(3000ms);
        QTRY_COMPARE(outcomes.size(), 1u);
        QCOMPARE(outcomes.front().error().kind, ErrorKind::Timeout);
        emit answer.given(7);
        // Running queued events gives a late delivery the chance to happen before the count is
        // checked again.
        QCoreApplication::processEvents();
        QCOMPARE(outcomes.size(), 1u);
    }

    // The owner is destroyed while the operation still waits, so the answer emitted afterwards
    // must not reach the callback.
    void outcomeReachesOnlyALivingOwner() {
        Answer answer;
        bool reached = false;
        auto owner = std::make_unique<QObject>();
        startOwned(owner.get(), answer.wait(), [&](const Result<int>&) { reached = true; });
        owner.reset();
        emit answer.given(1);
        QCoreApplication::processEvents();
        QVERIFY(!reached);
    }
};

QTEST_GUILESS_MAIN(AsyncTest)
#include "tst_async.moc"
