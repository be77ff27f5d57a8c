// SPDX-License-Identifier: MIT
#include "LogCapture.h"
#include "ManualScheduler.h"
#include "ScriptedFetch.h"
#include "foundation/query/QueryCache.h"
#include "foundation/query/QueryObserver.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;
using namespace tarnwick;

namespace {

QJsonValue answerOf(int call) {
    return QJsonObject{{QStringLiteral("call"), call}};
}

const QueryKey kZones{QStringLiteral("rooms"), QStringLiteral("zones")};
const QueryKey kSettings{QStringLiteral("room-management"), QStringLiteral("settings"), QStringLiteral("r1")};

QueryKey roomList(const QString& zone) {
    return QueryKey{QStringLiteral("rooms"), QStringLiteral("list"),
                    QJsonObject{{QStringLiteral("zone"), zone}}};
}

} // namespace

/// Freshness, dropping, retries, de-duplication and the cache-wide operations, on a hand-driven
/// clock.
class QueryCacheTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ManualScheduler> m_time;
    std::unique_ptr<QueryCache> m_cache;
    std::unique_ptr<test::ScriptedFetch> m_service;
    std::vector<std::unique_ptr<QueryObserver>> m_observers;

    QueryOptions options(const QueryKey& key, const QString& label) {
        return QueryOptions{.key = key, .fetch = m_service->fetcher(label)};
    }
    QueryObserver& observe(QueryOptions options) {
        m_observers.push_back(std::make_unique<QueryObserver>(*m_cache));
        m_observers.back()->setQuery(std::move(options));
        return *m_observers.back();
    }
    void unobserve(const QueryObserver& observer) {
        std::erase_if(m_observers, [&](const auto& owned) { return owned.get() == &observer; });
    }

private slots:
    void init() {
        m_time = std::make_unique<test::ManualScheduler>();
        m_cache = std::make_unique<QueryCache>(*m_time, *m_time);
        m_service = std::make_unique<test::ScriptedFetch>();
    }
    void cleanup() {
        m_observers.clear();
        m_cache.reset();
        QCOMPARE(m_time->pending(), 0u); // nothing left scheduled once the cache is gone
        m_service->release();            // held answers now land nowhere
        m_service.reset();
        m_time.reset();
    }

    void answerIsFreshForItsStaleTime_data() {
        QTest::addColumn<qint64>("staleMs");
        QTest::addColumn<int>("callsWhenStale");
        QTest::newRow("default 30000 ms") << qint64(QueryDefaults::staleTimeMs) << 2;
        QTest::newRow("home lists 15000 ms") << qint64(15000) << 2;
        QTest::newRow("never stale") << qint64(kNeverStale.count()) << 1;
    }
    void answerIsFreshForItsStaleTime() {
        QFETCH(qint64, staleMs);
        QFETCH(int, callsWhenStale);
        auto zones = options(kZones, QStringLiteral("zones"));
        zones.staleTime = std::chrono::milliseconds(staleMs);
        const QueryObserver& first = observe(zones);
        QCOMPARE(m_service->calls().size(), 1);
        QCOMPARE(first.status(), QueryStatus::Value::Success);

        const auto freshFor = std::min(std::chrono::milliseconds(staleMs), 3600000ms);
        m_time->advance(freshFor - 1ms);
        const QueryObserver& second = observe(zones);
        QCOMPARE(m_service->calls().size(), 1); // still fresh: served from the cache
        QCOMPARE(second.data(), std::optional(answerOf(1)));

        m_time->advance(1ms);
        const QueryObserver& third = observe(zones);
        QCOMPARE(m_service->calls().size(), callsWhenStale);
        QCOMPARE(third.data(), std::optional(answerOf(callsWhenStale)));
        QCOMPARE(first.data(), third.data());
    }

    void unobservedAnswerIsDroppedAfterGcTime() {
        unobserve(observe(options(kZones, QStringLiteral("zones"))));
        m_time->advance(200000ms);
        // Observed again before the drop: the answer is there at once and the drop waits.
        unobserve(observe(options(kZones, QStringLiteral("zones"))));
        QCOMPARE(m_service->calls().size(), 2); // stale by then, so fetched again
        m_time->advance(QueryCache::kGcTime - 1ms);
        QVERIFY(m_cache->contains(kZones));
        m_time->advance(1ms);
        QVERIFY(!m_cache->contains(kZones));
        QCOMPARE(m_cache->data(kZones), std::nullopt);
    }

    void observedAnswerIsNeverDropped() {
        const QueryObserver& zones = observe(options(kZones, QStringLiteral("zones")));
        m_time->advance(QueryCache::kGcTime * 10);
        QVERIFY(m_cache->contains(kZones));
        QCOMPARE(zones.data(), std::optional(answerOf(1)));
    }

    void readsRetryOnlyRetryableFailures_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("retryable");
        QTest::addColumn<int>("retries");
        QTest::addColumn<int>("attempts");
        const int defaults = QueryDefaults::retryCount;
        QTest::newRow("network") << int(ErrorKind::Network) << true << defaults << 3;
        QTest::newRow("timeout") << int(ErrorKind::Timeout) << true << defaults << 3;
        QTest::newRow("server") << int(ErrorKind::Server) << true << defaults << 3;
        QTest::newRow("validation") << int(ErrorKind::Validation) << false << defaults << 1;
        QTest::newRow("notFound") << int(ErrorKind::NotFound) << false << defaults << 1;
        QTest::newRow("record says not retryable") << int(ErrorKind::Network) << false << defaults << 1;
        QTest::newRow("query asks for no retries") << int(ErrorKind::Network) << true << 0 << 1;
    }
    void readsRetryOnlyRetryableFailures() {
        QFETCH(int, kind);
        QFETCH(bool, retryable);
        QFETCH(int, retries);
        QFETCH(int, attempts);
        AppError error = test::ScriptedFetch::error(ErrorKind(kind));
        error.retryable = retryable;
        for (int i = 0; i < 5; ++i)
            m_service->script.push_back(std::unexpected(error));
        const test::LogCapture log;
        auto zones = options(kZones, QStringLiteral("zones"));
        zones.retries = retries;
        const QueryObserver& observer = observe(zones);
        // Between attempts the query still counts as loading, without an error.
        QCOMPARE(observer.isFetching(), attempts > 1);
        QCOMPARE(observer.hasError(), attempts == 1);

        m_time->advance(60000ms);
        QCOMPARE(m_service->calls().size(), attempts);
        QCOMPARE(observer.status(), QueryStatus::Value::Error);
        QCOMPARE(observer.error(), std::optional(error));
        QVERIFY(!observer.isFetching());
        QCOMPARE(log.records().size(), 1u); // one line for the whole read, not per attempt
        const LogRecord& line = log.records().front();
        QCOMPARE(line.level, LogLevel::Error);
        QCOMPARE(line.scope, QStringLiteral("app:query"));
        QCOMPARE(line.message, QStringLiteral("Query failed"));
        QCOMPARE(line.context->toObject().value(QStringLiteral("key")), QJsonValue(kZones));
        QCOMPARE(line.context->toObject().value(QStringLiteral("message")), QJsonValue(error.message));
    }

    void retryThatSucceedsLogsNothing() {
        m_service->script = {test::ScriptedFetch::failure(ErrorKind::Network),
                             test::ScriptedFetch::failure(ErrorKind::Timeout)};
        const test::LogCapture log;
        const QueryObserver& observer = observe(options(kZones, QStringLiteral("zones")));
        m_time->advance(1000ms);
        QCOMPARE(m_service->calls().size(), 2);
        QVERIFY(observer.isFetching());
        m_time->advance(2000ms);
        QCOMPARE(m_service->calls().size(), 3);
        QCOMPARE(observer.status(), QueryStatus::Value::Success);
        QCOMPARE(observer.data(), std::optional(answerOf(3)));
        QVERIFY(log.records().empty());
    }

    void failedBackgroundRefetchKeepsTheAnswer() {
        const test::LogCapture log;
        QueryObserver& observer = observe(options(kZones, QStringLiteral("zones")));
        m_service->script = {test::ScriptedFetch::failure(ErrorKind::Validation)};
        observer.refetch();
        QCOMPARE(observer.status(), QueryStatus::Value::Error);
        QVERIFY(observer.hasError());
        QCOMPARE(observer.data(), std::optional(answerOf(1)));
        // "Try again" after a failure with nothing held shows loading, not the old failure.
        m_service->hold = true;
        m_cache->reset(kZones);
        QCOMPARE(observer.status(), QueryStatus::Value::Loading);
        QVERIFY(!observer.hasError());
        QVERIFY(!observer.hasData());
    }

    void concurrentFetchesOfOneKeyShareOneCall() {
        m_service->hold = true;
        QueryObserver& first = observe(options(kZones, QStringLiteral("zones")));
        const QueryObserver& second = observe(options(kZones, QStringLiteral("zones")));
        m_cache->setNetworkOnline(false);
        m_cache->setNetworkOnline(true);
        QCOMPARE(m_service->calls().size(), 1);
        QVERIFY(first.isFetching() && second.isFetching());

        m_service->release();
        QCOMPARE(m_service->calls().size(), 1);
        QCOMPARE(first.data(), std::optional(answerOf(1)));
        QCOMPARE(second.data(), std::optional(answerOf(1)));
        QVERIFY(!second.isFetching());

        // An explicit refetch replaces the fetch in flight; only the newer answer is kept.
        first.refetch();
        first.refetch();
        QCOMPARE(m_service->calls().size(), 3);
        m_service->release();
        QCOMPARE(second.data(), std::optional(answerOf(3)));
    }

    void prefixOperationsReachOnlyMatchingQueries_data() {
        QTest::addColumn<QueryKey>("prefix");
        QTest::addColumn<QStringList>("refetched");
        QTest::newRow("everything") << QueryKey{} << QStringList{"list", "settings", "zones"};
        QTest::newRow("root") << QueryKey{"rooms"} << QStringList{"list", "zones"};
        QTest::newRow("one key") << kSettings << QStringList{"settings"};
        QTest::newRow("longer than any key") << (QueryKey(kZones) << QStringLiteral("x")) << QStringList{};
        QTest::newRow("other room") << QueryKey{"room-management", "settings", "r2"} << QStringList{};
    }
    void prefixOperationsReachOnlyMatchingQueries() {
        QFETCH(QueryKey, prefix);
        QFETCH(QStringList, refetched);
        observe(options(kZones, QStringLiteral("zones")));
        observe(options(roomList(QStringLiteral("featured")), QStringLiteral("list")));
        observe(options(kSettings, QStringLiteral("settings")));
        const auto newCalls = [&] {
            QStringList calls = m_service->calls().mid(3);
            calls.sort();
            return calls;
        };
        const auto twice = [](QStringList labels) {
            labels += labels;
            labels.sort();
            return labels;
        };

        m_cache->refetch(prefix);
        QCOMPARE(newCalls(), refetched);
        m_cache->invalidate(prefix);
        QCOMPARE(newCalls(), twice(refetched));

        // Unobserved queries are only marked: their next viewer fetches, even one that would
        // otherwise never find the answer stale.
        m_observers.clear();
        m_cache->invalidate(prefix);
        QCOMPARE(newCalls(), twice(refetched));
        auto settings = options(kSettings, QStringLiteral("settings"));
        settings.staleTime = kNeverStale;
        observe(settings);
        QCOMPARE(newCalls().count(QStringLiteral("settings")),
                 refetched.count(QStringLiteral("settings")) * 3);
    }

    void refetchIntervalPausesWhileWindowHidden() {
        auto zones = options(kZones, QStringLiteral("zones"));
        zones.staleTime = 15000ms;
        zones.refetchInterval = 30000ms;
        observe(zones);
        m_time->advance(30000ms);
        QCOMPARE(m_service->calls().size(), 2);
        m_cache->setWindowVisible(false);
        m_time->advance(120000ms);
        QCOMPARE(m_service->calls().size(), 2);
        m_cache->setWindowVisible(true);
        m_time->advance(29999ms);
        QCOMPARE(m_service->calls().size(), 2);
        m_time->advance(1ms);
        QCOMPARE(m_service->calls().size(), 3);
        m_time->advance(30000ms);
        QCOMPARE(m_service->calls().size(), 4);
    }

    void previousAnswerStaysWhileNewKeyLoads_data() {
        QTest::addColumn<bool>("keep");
        QTest::newRow("kept") << true;
        QTest::newRow("not asked for") << false;
    }
    void previousAnswerStaysWhileNewKeyLoads() {
        QFETCH(bool, keep);
        auto featured = options(roomList(QStringLiteral("featured")), QStringLiteral("featured"));
        featured.keepPreviousData = keep;
        QueryObserver& rooms = observe(featured);
        m_service->hold = true;
        auto sports = options(roomList(QStringLiteral("sports")), QStringLiteral("sports"));
        sports.keepPreviousData = keep;
        rooms.setQuery(sports);

        QVERIFY(rooms.isFetching());
        QCOMPARE(rooms.isPlaceholder(), keep);
        QCOMPARE(rooms.status(), keep ? QueryStatus::Value::Success : QueryStatus::Value::Loading);
        QCOMPARE(rooms.data(), keep ? std::optional(answerOf(1)) : std::nullopt);
        m_service->release();
        QCOMPARE(rooms.data(), std::optional(answerOf(2)));
        QVERIFY(!rooms.isPlaceholder());
        // The old key is no longer observed by this view.
        m_time->advance(QueryCache::kGcTime);
        QVERIFY(!m_cache->contains(roomList(QStringLiteral("featured"))));
    }

    void newKeysFailureReplacesThePreviousAnswer() {
        const test::LogCapture log;
        auto featured = options(roomList(QStringLiteral("featured")), QStringLiteral("featured"));
        featured.keepPreviousData = true;
        QueryObserver& rooms = observe(featured);
        m_service->script = {test::ScriptedFetch::failure(ErrorKind::NotFound)};
        auto sports = featured;
        sports.key = roomList(QStringLiteral("sports"));
        rooms.setQuery(sports);
        QCOMPARE(rooms.status(), QueryStatus::Value::Error);
        QVERIFY(!rooms.hasData());
        QVERIFY(!rooms.isPlaceholder());
    }

    void networkComingBackRefetchesStaleObservedQueries() {
        auto settings = options(kSettings, QStringLiteral("settings"));
        settings.staleTime = kNeverStale;
        observe(options(kZones, QStringLiteral("zones")));
        observe(settings);
        unobserve(observe(options(roomList(QStringLiteral("featured")), QStringLiteral("list"))));
        m_time->advance(30000ms);

        m_cache->setNetworkOnline(false);
        QCOMPARE(m_service->calls().size(), 3);
        m_cache->setNetworkOnline(true);
        QCOMPARE(m_service->calls().mid(3), QStringList{QStringLiteral("zones")});
        m_cache->setNetworkOnline(true); // no change, no fetch
        // Showing the window again is not a reason to fetch.
        m_time->advance(30000ms);
        m_cache->setWindowVisible(false);
        m_cache->setWindowVisible(true);
        QCOMPARE(m_service->calls().size(), 4);
    }

    void clearDropsEveryAnswerAndReloadsWhatIsShown() {
        QueryObserver& zones = observe(options(kZones, QStringLiteral("zones")));
        m_cache->setData(kSettings, QJsonValue(QStringLiteral("cached")));
        m_service->hold = true;
        zones.refetch(); // a fetch in flight when the user refreshes

        m_cache->clear();
        QVERIFY(!m_cache->contains(kSettings));
        QCOMPARE(zones.status(), QueryStatus::Value::Loading);
        QVERIFY(!zones.hasData());
        QCOMPARE(m_service->calls().size(), 3);

        m_service->release(); // the answer begun before the refresh is not taken
        QCOMPARE(zones.data(), std::optional(answerOf(3)));
    }

    void setDataServesObserversAsFresh() {
        QVERIFY(!m_cache->updateData(kZones, [](const QJsonValue&) { return QJsonValue(1); }));
        QVERIFY(!m_cache->contains(kZones));
        m_cache->setData(kZones, QJsonValue(QStringLiteral("saved")));
        const QueryObserver& zones = observe(options(kZones, QStringLiteral("zones")));
        QVERIFY(m_service->calls().isEmpty());
        QCOMPARE(zones.data(), std::optional(QJsonValue(QStringLiteral("saved"))));

        QSignalSpy changed(&zones, &QueryObserver::changed);
        QVERIFY(m_cache->updateData(
            kZones, [](const QJsonValue& held) { return QJsonValue(held.toString() + "!"); }));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(zones.data(), std::optional(QJsonValue(QStringLiteral("saved!"))));
    }

    void successfulFetchAnnouncesItsKey() {
        const test::LogCapture log;
        QSignalSpy fetched(m_cache.get(), &QueryCache::fetched);
        m_service->script = {test::ScriptedFetch::failure(ErrorKind::NotFound)};
        QueryObserver& settings = observe(options(kSettings, QStringLiteral("settings")));
        QCOMPARE(fetched.size(), 0);
        settings.refetch();
        QCOMPARE(fetched.size(), 1);
        QCOMPARE(fetched.front().front().value<QueryKey>(), kSettings);
        m_cache->setData(kSettings, QJsonValue(1));
        QCOMPARE(fetched.size(), 1);
    }
};

QTEST_GUILESS_MAIN(QueryCacheTest)
#include "tst_query_cache.moc"
