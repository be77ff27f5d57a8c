// SPDX-License-Identifier: MIT
#include "LogCapture.h"
#include "ManualScheduler.h"
#include "ScriptedFetch.h"
#include "foundation/query/Mutation.h"
#include "foundation/query/QueryCache.h"
#include "foundation/query/QueryObserver.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;
using namespace tarnwick;

namespace {

// Key of the ban mutation itself, kept apart from the query keys it invalidates.
const QueryKey kBanKey{QStringLiteral("rooms"), QStringLiteral("ban")};
// Starts with rooms, bans, so the ban mutation's invalidation prefix reaches it.
const QueryKey kBans{QStringLiteral("rooms"), QStringLiteral("bans"), QStringLiteral("r1")};
// Shares only the rooms root with the invalidation prefix, so a successful ban must leave it
// alone.
const QueryKey kZones{QStringLiteral("rooms"), QStringLiteral("zones")};

} // namespace

/// Writes: sent once, logged on failure, invalidating their queries on success.
class QueryMutationTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ManualScheduler> m_time;
    // Built on m_time for both of its scheduling roles, so it must be created after the clock and
    // destroyed before it.
    std::unique_ptr<QueryCache> m_cache;
    std::unique_ptr<test::ScriptedFetch> m_service;

    // The mutation under test. Its action is the scripted service's ban call, and on success it
    // invalidates every query whose key starts with rooms, bans.
    std::unique_ptr<Mutation> makeBan() {
        return std::make_unique<Mutation>(
            *m_cache,
            MutationOptions{.key = kBanKey,
                            .action = m_service->action(QStringLiteral("ban")),
                            .invalidates = {QueryKey{QStringLiteral("rooms"), QStringLiteral("bans")}}});
    }

private slots:
    // Runs before each test function and each data row, so every case starts with an empty cache,
    // a zeroed clock and a fresh script.
    void init() {
        m_time = std::make_unique<test::ManualScheduler>();
        m_cache = std::make_unique<QueryCache>(*m_time, *m_time);
        m_service = std::make_unique<test::ScriptedFetch>();
    }
    // Teardown runs in reverse of dependency. The cache goes before the clock it was built on, and
    // the service releases anything still held before it is destroyed.
    void cleanup() {
        m_cache.reset();
        m_service->release();
        m_service.reset();
        m_time.reset();
    }

    // Passed as int and cast back in the test body; each error kind must give the same single
    // send.
    void failedWriteIsSentOnceAndLogged_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("network") << int(ErrorKind::Network);
        QTest::newRow("server") << int(ErrorKind::Server);
        QTest::newRow("validation") << int(ErrorKind::Validation);
    }
    // Two failures are scripted, yet only one call may reach the service, whatever the error kind.
    void failedWriteIsSentOnceAndLogged() {
        QFETCH(int, kind);
        const AppError error = test::ScriptedFetch::error(ErrorKind(kind));
        m_service->script = {std::unexpected(error), std::unexpected(error)};
        const test::LogCapture log;
        const auto ban = makeBan();
        QSignalSpy failed(ban.get(), &Mutation::failed);

        auto run = ban->run(QJsonObject{{QStringLiteral("reason"), QStringLiteral("spam")}});
        // A minute of scheduler time would fire any delayed resend, so the call count below proves
        // none was scheduled.
        m_time->advance(60000ms);
        QCOMPARE(m_service->calls().size(), 1);
        // The awaited result carries the very error the service returned.
        QCOMPARE(QCoro::waitFor(run), Result<QJsonValue>(std::unexpected(error)));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(ban->error(), std::optional(error));
        QVERIFY(!ban->isPending());
        // Exactly one error record is written; its context holds the mutation key and the error
        // message.
        QCOMPARE(log.records().size(), 1u);
        const LogRecord& line = log.records().front();
        QCOMPARE(line.level, LogLevel::Error);
        QCOMPARE(line.scope, QStringLiteral("app:query"));
        QCOMPARE(line.message, QStringLiteral("Mutation failed"));
        QCOMPARE(line.context->toObject().value(QStringLiteral("key")), QJsonValue(kBanKey));
        QCOMPARE(line.context->toObject().value(QStringLiteral("message")), QJsonValue(error.message));
    }

    // Two observers load first, then the ban succeeds. Only the observer under the invalidated
    // prefix is fetched again.
    void successInvalidatesItsQueries() {
        TypedQueryObserver<QJsonValue> bans(*m_cache);
        bans.setQuery(Query<QJsonValue>{.key = kBans, .fetch = m_service->fetcher(QStringLiteral("bans"))});
        TypedQueryObserver<QJsonValue> zones(*m_cache);
        zones.setQuery(
            Query<QJsonValue>{.key = kZones, .fetch = m_service->fetcher(QStringLiteral("zones"))});
        const auto ban = makeBan();
        QSignalSpy succeeded(ban.get(), &Mutation::succeeded);
        const test::LogCapture log;

        // Holding the service keeps the ban in flight, so the pending state and the variables it
        // passed can be inspected.
        m_service->hold = true;
        auto run = ban->run(QJsonObject{{QStringLiteral("participantId"), QStringLiteral("p1")}});
        QVERIFY(ban->isPending());
        // The argument given to run reaches the service unchanged as the call's variables.
        QCOMPARE(m_service->variables(),
                 (QList<QJsonValue>{QJsonObject{{QStringLiteral("participantId"), QStringLiteral("p1")}}}));
        m_service->hold = false;
        // Turning hold off before release keeps the refetch that follows success from being held
        // as well.
        m_service->release();

        QVERIFY(!ban->isPending());
        QVERIFY(!ban->hasError());
        QCOMPARE(succeeded.size(), 1);
        // The script numbers calls in order: bans 1, zones 2, so the ban answers with call 3 and
        // the refetched bans with call 4.
        QCOMPARE(QCoro::waitFor(run), Result<QJsonValue>(QJsonObject{{QStringLiteral("call"), 3}}));
        // Only the ban lists were fetched again, at once, though still fresh.
        QCOMPARE(m_service->calls(), (QStringList{"bans", "zones", "ban", "bans"}));
        QVERIFY(bans.data());
        QCOMPARE(*bans.data(), QJsonValue(QJsonObject{{QStringLiteral("call"), 4}}));
        // A successful write logs nothing.
        QVERIFY(log.records().empty());
    }

    // The coroutine is kept while its Mutation is destroyed mid-flight; the run must still finish
    // and the failure must still be logged.
    void runOutlivesItsMutation() {
        m_service->hold = true;
        m_service->script = {test::ScriptedFetch::failure(ErrorKind::Network)};
        const test::LogCapture log;
        auto ban = makeBan();
        auto run = ban->run();
        ban.reset(); // the view closed while the change was in flight
        m_service->release();
        // Ready without waiting, so completion happened inside release() even though the Mutation
        // was gone.
        QVERIFY(run.isReady());
        QVERIFY(
            log.contains(LogLevel::Error, QStringLiteral("app:query"), QStringLiteral("Mutation failed")));
    }
};

// No GUI is needed, so a core application is used.
QTEST_GUILESS_MAIN(QueryMutationTest)
#include "tst_query_mutation.moc"
