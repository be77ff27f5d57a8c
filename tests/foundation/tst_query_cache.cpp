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

// The tests expect the nth scripted fetch to answer {"call": n}, so a value shows which call
// produced it.
QJsonValue answerOf(int call) {
    return QJsonObject{{QStringLiteral("call"), call}};
}

// Both kZones and roomList keys start with "rooms", so a "rooms" prefix reaches both while
// kSettings stays apart.
const QueryKey kZones{QStringLiteral("rooms"), QStringLiteral("zones")};
const QueryKey kSettings{QStringLiteral("room-management"), QStringLiteral("settings"), QStringLiteral("r1")};

/// A record decoded from the scripted answers, to see what the cache holds and hands out.
struct Tally {
    // The call number read from the answer.
    int call = 0;
    // Defaulted so QCOMPARE can compare records.
    friend bool operator==(const Tally&, const Tally&) = default;
};

QueryKey roomList(const QString& zone) {
    return QueryKey{QStringLiteral("rooms"), QStringLiteral("list"),
                    QJsonObject{{QStringLiteral("zone"), zone}}};
}

} // namespace

/// Freshness, dropping, retries, de-duplication, the cache-wide operations and the records held,
/// on a hand-driven clock.
class QueryCacheTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ManualScheduler> m_time;
    // Built on the manual clock, so nothing happens until the test advances time.
    std::unique_ptr<QueryCache> m_cache;
    std::unique_ptr<test::ScriptedFetch> m_service;
    // Owns every observer; a key stays observed only while its observer is in this list.
    std::vector<std::unique_ptr<QueryObserver>> m_observers;
    // Counts successful decodes across every Tally query.
    int m_decoded = 0;

    // The label becomes the entry recorded in calls(), which is how tests tell fetches apart.
    Query<QJsonValue> options(const QueryKey& key, const QString& label) {
        return Query<QJsonValue>{.key = key, .fetch = m_service->fetcher(label)};
    }
    /// Reads the scripted answer into a Tally, counting the decodes.
    Query<Tally> tallies(const QueryKey& key) {
        // Wraps the "tally" fetcher in decodeTally, counting into m_decoded through this.
        return Query<Tally>{.key = key, .fetch = [this, json = m_service->fetcher(QStringLiteral("tally"))] {
                                return decodeTally(json(), m_decoded);
                            }};
    }
    // Passes a failure through uncounted; only an answer that arrived is decoded and counted.
    static AsyncResult<Tally> decodeTally(AsyncResult<QJsonValue> pending, int& decoded) {
        Result<QJsonValue> answer = co_await std::move(pending);
        if (!answer)
            co_return std::unexpected(answer.error());
        ++decoded;
        co_return Tally{answer->toObject().value(u"call").toInt()};
    }
    // The returned reference stays valid until unobserve or cleanup destroys the owned observer.
    template <class T> TypedQueryObserver<T>& observe(Query<T> query) {
        auto observer = std::make_unique<TypedQueryObserver<T>>(*m_cache);
        observer->setQuery(std::move(query));
        TypedQueryObserver<T>& typed = *observer;
        m_observers.push_back(std::move(observer));
        return typed;
    }
    // Destroying the observer ends its observation, which starts the drop clock for its key.
    void unobserve(const QueryObserver& observer) {
        std::erase_if(m_observers, [&](const auto& owned) { return owned.get() == &observer; });
    }
    static std::optional<QJsonValue> shown(const TypedQueryObserver<QJsonValue>& observer) {
        return observer.data() ? std::optional(*observer.data()) : std::nullopt;
    }

private slots:
    // Fresh clock, cache and service for each test function and data row, so no state carries
    // over.
    void init() {
        m_time = std::make_unique<test::ManualScheduler>();
        m_cache = std::make_unique<QueryCache>(*m_time, *m_time);
        m_service = std::make_unique<test::ScriptedFetch>();
        m_decoded = 0;
    }
    // Observers go before the cache, and the cache before the scheduler it was built on.
    void cleanup() {
        m_observers.clear();
        m_cache.reset();
        QCOMPARE(m_time->pending(), 0u); // nothing left scheduled once the cache is gone
        m_service->release();            // held answers now land nowhere
        m_service.reset();
        m_time.reset();
    }

    // A never-stale answer is fetched only once; the other stale times refetch once reached.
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
        const TypedQueryObserver<QJsonValue>& first = observe(zones);
        QCOMPARE(m_service->calls().size(), 1);
        QCOMPARE(first.status(), QueryStatus::Value::Success);

        // The never-stale row is checked at one hour rather than at its own huge value.
        const auto freshFor = std::min(std::chrono::milliseconds(staleMs), 3600000ms);
        m_time->advance(freshFor - 1ms);
        const TypedQueryObserver<QJsonValue>& second = observe(zones);
        QCOMPARE(m_service->calls().size(), 1); // still fresh: served from the cache
        QCOMPARE(shown(second), std::optional(answerOf(1)));

        m_time->advance(1ms);
        const TypedQueryObserver<QJsonValue>& third = observe(zones);
        // At exactly the stale time a new observer fetches again; the answer {"call": 2} reaches
        // every observer of the key.
        QCOMPARE(m_service->calls().size(), callsWhenStale);
        QCOMPARE(shown(third), std::optional(answerOf(callsWhenStale)));
        QCOMPARE(shown(first), shown(third));
    }

    // The first observer leaves at 0 ms; at 200000 ms the key is observed again, refetched because
    // the 30000 ms default has passed, and left again.
    void unobservedAnswerIsDroppedAfterGcTime() {
        unobserve(observe(options(kZones, QStringLiteral("zones"))));
        m_time->advance(200000ms);
        // Observed again before the drop: the answer is there at once and the drop waits.
        unobserve(observe(options(kZones, QStringLiteral("zones"))));
        QCOMPARE(m_service->calls().size(), 2); // stale by then, so fetched again
        // The drop clock restarted at the second release, so the answer is still held one
        // millisecond before kGcTime.
        m_time->advance(QueryCache::kGcTime - 1ms);
        QVERIFY(m_cache->contains(kZones));
        m_time->advance(1ms);
        QVERIFY(!m_cache->contains(kZones));
        // After the drop the cache hands out a null record.
        QCOMPARE(m_cache->data<QJsonValue>(kZones), nullptr);
    }

    // Ten drop periods pass while observed and the first answer is still held.
    void observedAnswerIsNeverDropped() {
        const TypedQueryObserver<QJsonValue>& zones = observe(options(kZones, QStringLiteral("zones")));
        m_time->advance(QueryCache::kGcTime * 10);
        QVERIFY(m_cache->contains(kZones));
        QCOMPARE(shown(zones), std::optional(answerOf(1)));
    }

    // Network, timeout and server failures are retried and others are not, unless the record's own
    // flag says no or the query asks for zero retries; with the default retry count, retryable
    // rows expect three attempts.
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
        // Five failures are scripted, more than any row needs, so every attempt fails.
        for (int i = 0; i < 5; ++i)
            m_service->script.push_back(std::unexpected(error));
        const test::LogCapture log;
        auto zones = options(kZones, QStringLiteral("zones"));
        zones.retries = retries;
        const TypedQueryObserver<QJsonValue>& observer = observe(zones);
        // Between attempts the query still counts as loading, without an error.
        QCOMPARE(observer.isFetching(), attempts > 1);
        // A non-retryable row reports its error at once; a retryable one shows no error until its
        // last attempt fails.
        QCOMPARE(observer.hasError(), attempts == 1);

        // Sixty seconds is enough for every retry wait to pass.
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
        // The query key is logged as JSON so the failed read can be found.
        QCOMPARE(line.context->toObject().value(QStringLiteral("key")), QJsonValue(kZones));
        QCOMPARE(line.context->toObject().value(QStringLiteral("message")), QJsonValue(error.message));
    }

    // The first retry comes 1000 ms after the failure and the second 2000 ms after that; the third
    // call succeeds with {"call": 3}.
    void retryThatSucceedsLogsNothing() {
        m_service->script = {test::ScriptedFetch::failure(ErrorKind::Network),
                             test::ScriptedFetch::failure(ErrorKind::Timeout)};
        const test::LogCapture log;
        const TypedQueryObserver<QJsonValue>& observer = observe(options(kZones, QStringLiteral("zones")));
        m_time->advance(1000ms);
        QCOMPARE(m_service->calls().size(), 2);
        QVERIFY(observer.isFetching());
        m_time->advance(2000ms);
        QCOMPARE(m_service->calls().size(), 3);
        QCOMPARE(observer.status(), QueryStatus::Value::Success);
        QCOMPARE(shown(observer), std::optional(answerOf(3)));
        QVERIFY(log.records().empty());
    }

    void failedBackgroundRefetchKeepsTheRecord_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("attempts");
        QTest::newRow("malformed answer") << int(ErrorKind::Validation) << 1;
        QTest::newRow("network, retried") << int(ErrorKind::Network) << 3;
    }
    void failedBackgroundRefetchKeepsTheRecord() {
        QFETCH(int, kind);
        QFETCH(int, attempts);
        const test::LogCapture log;
        // The first answer is decoded into Tally{1} and kept as the held record.
        TypedQueryObserver<Tally>& observer = observe(tallies(kZones));
        const Tally* held = observer.data();
        QVERIFY(held);
        QCOMPARE(*held, Tally{1});
        for (int i = 0; i < attempts; ++i)
            m_service->script.push_back(test::ScriptedFetch::failure(ErrorKind(kind)));
        // The refetch fails, is retried as the kind allows, and ends in error while the record
        // stays.
        observer.refetch();
        m_time->advance(60000ms);
        QCOMPARE(m_service->calls().size(), 1 + attempts);
        QCOMPARE(observer.status(), QueryStatus::Value::Error);
        QCOMPARE(observer.error()->kind, ErrorKind(kind));
        QVERIFY(!observer.isFetching());
        QCOMPARE(observer.data(), held); // the very record, neither emptied nor copied
        QCOMPARE(m_cache->data<Tally>(kZones).get(), held);
        // "Try again" after a failure with nothing held shows loading, not the old failure.
        m_service->hold = true;
        m_cache->reset(kZones);
        QCOMPARE(observer.status(), QueryStatus::Value::Loading);
        QVERIFY(!observer.hasError());
        QCOMPARE(observer.data(), nullptr);
    }

    // Two observers of one key share one fetch, one decode and one record.
    void answerIsDecodedOnceForEveryObserver() {
        TypedQueryObserver<Tally>& first = observe(tallies(kZones));
        const TypedQueryObserver<Tally>& second = observe(tallies(kZones));
        QCOMPARE(m_decoded, 1);
        QVERIFY(first.data());
        QCOMPARE(first.data(), second.data());

        // A copy of the pointer kept before the refetch must still read call 1 after the new
        // record replaces it.
        const std::shared_ptr<const Tally> before = second.sharedData();
        first.refetch();
        QCOMPARE(m_decoded, 2);
        QCOMPARE(second.data()->call, 2);
        QCOMPARE(before->call, 1); // a record handed out is never changed under its reader
    }

    // With answers held, a second observer and the network dropping and coming back must not start
    // another call.
    void concurrentFetchesOfOneKeyShareOneCall() {
        m_service->hold = true;
        TypedQueryObserver<QJsonValue>& first = observe(options(kZones, QStringLiteral("zones")));
        const TypedQueryObserver<QJsonValue>& second = observe(options(kZones, QStringLiteral("zones")));
        m_cache->setNetworkOnline(false);
        m_cache->setNetworkOnline(true);
        QCOMPARE(m_service->calls().size(), 1);
        QVERIFY(first.isFetching() && second.isFetching());

        m_service->release();
        QCOMPARE(m_service->calls().size(), 1);
        QCOMPARE(shown(first), std::optional(answerOf(1)));
        QCOMPARE(shown(second), std::optional(answerOf(1)));
        QVERIFY(!second.isFetching());

        // An explicit refetch replaces the fetch in flight; only the newer answer is kept.
        first.refetch();
        // Each explicit refetch starts a call, numbered 2 and 3; after release only {"call": 3} is
        // kept.
        first.refetch();
        QCOMPARE(m_service->calls().size(), 3);
        m_service->release();
        QCOMPARE(shown(second), std::optional(answerOf(3)));
    }

    // An empty prefix matches every key, "rooms" matches list and zones, a full key matches
    // itself, and a longer prefix or another room matches nothing.
    void prefixOperationsReachOnlyMatchingQueries_data() {
        QTest::addColumn<QueryKey>("prefix");
        QTest::addColumn<QStringList>("refetched");
        QTest::newRow("everything") << QueryKey{} << QStringList{"list", "settings", "zones"};
        QTest::newRow("root") << QueryKey{"rooms"} << QStringList{"list", "zones"};
        QTest::newRow("one key") << kSettings << QStringList{"settings"};
        // Appending a segment gives a prefix longer than kZones, which matches no key.
        QTest::newRow("longer than any key") << (QueryKey(kZones) << QStringLiteral("x")) << QStringList{};
        QTest::newRow("other room") << QueryKey{"room-management", "settings", "r2"} << QStringList{};
    }
    void prefixOperationsReachOnlyMatchingQueries() {
        QFETCH(QueryKey, prefix);
        QFETCH(QStringList, refetched);
        observe(options(kZones, QStringLiteral("zones")));
        observe(options(roomList(QStringLiteral("featured")), QStringLiteral("list")));
        observe(options(kSettings, QStringLiteral("settings")));
        // Drops the three first fetches and sorts the rest, so the order of calls doesn't matter.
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

        // For observed queries both refetch and invalidate fetch at once, so each matched label
        // appears twice.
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

    // The interval fetches at 30000 ms, pauses while hidden and restarts in full when shown: no
    // call at 29999 ms, one at 30000 ms.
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
        TypedQueryObserver<QJsonValue>& rooms = observe(featured);
        m_service->hold = true;
        auto sports = options(roomList(QStringLiteral("sports")), QStringLiteral("sports"));
        sports.keepPreviousData = keep;
        // The key changes while the new fetch is held.
        rooms.setQuery(sports);

        QVERIFY(rooms.isFetching());
        // With keepPreviousData the old answer stays as a placeholder with status Success; without
        // it the view shows loading and no data.
        QCOMPARE(rooms.isPlaceholder(), keep);
        QCOMPARE(rooms.status(), keep ? QueryStatus::Value::Success : QueryStatus::Value::Loading);
        QCOMPARE(shown(rooms), keep ? std::optional(answerOf(1)) : std::nullopt);
        m_service->release();
        QCOMPARE(shown(rooms), std::optional(answerOf(2)));
        QVERIFY(!rooms.isPlaceholder());
        // The old key is no longer observed by this view.
        m_time->advance(QueryCache::kGcTime);
        QVERIFY(!m_cache->contains(roomList(QStringLiteral("featured"))));
    }

    // Even with keepPreviousData, a failed new key shows the error with no data rather than the
    // old answer.
    void newKeysFailureReplacesThePreviousAnswer() {
        const test::LogCapture log;
        auto featured = options(roomList(QStringLiteral("featured")), QStringLiteral("featured"));
        featured.keepPreviousData = true;
        TypedQueryObserver<QJsonValue>& rooms = observe(featured);
        m_service->script = {test::ScriptedFetch::failure(ErrorKind::NotFound)};
        auto sports = featured;
        sports.key = roomList(QStringLiteral("sports"));
        rooms.setQuery(sports);
        QCOMPARE(rooms.status(), QueryStatus::Value::Error);
        QVERIFY(!rooms.hasData());
        QVERIFY(!rooms.isPlaceholder());
    }

    // Zones uses the default stale time, settings never goes stale, and the list is no longer
    // observed; after 30000 ms only zones is stale.
    void networkComingBackRefetchesStaleObservedQueries() {
        auto settings = options(kSettings, QStringLiteral("settings"));
        settings.staleTime = kNeverStale;
        observe(options(kZones, QStringLiteral("zones")));
        observe(settings);
        unobserve(observe(options(roomList(QStringLiteral("featured")), QStringLiteral("list"))));
        m_time->advance(30000ms);

        m_cache->setNetworkOnline(false);
        // Going offline fetches nothing; the three first fetches are all there is.
        QCOMPARE(m_service->calls().size(), 3);
        m_cache->setNetworkOnline(true);
        QCOMPARE(m_service->calls().mid(3), QStringList{QStringLiteral("zones")});
        m_cache->setNetworkOnline(true); // no change, no fetch
        // Showing the window again is not a reason to fetch.
        m_time->advance(30000ms);
        // Hiding and showing the window leave the count at four, though zones is stale again.
        m_cache->setWindowVisible(false);
        m_cache->setWindowVisible(true);
        QCOMPARE(m_service->calls().size(), 4);
    }

    // Clear drops every answer, including one only set by hand, and refetches shown queries: call
    // 3 starts while call 2 is still held.
    void clearDropsEveryAnswerAndReloadsWhatIsShown() {
        TypedQueryObserver<QJsonValue>& zones = observe(options(kZones, QStringLiteral("zones")));
        m_cache->setQueryData(kSettings, QJsonValue(QStringLiteral("cached")));
        m_service->hold = true;
        zones.refetch(); // a fetch in flight when the user refreshes

        m_cache->clear();
        QVERIFY(!m_cache->contains(kSettings));
        QCOMPARE(zones.status(), QueryStatus::Value::Loading);
        QVERIFY(!zones.hasData());
        QCOMPARE(m_service->calls().size(), 3);

        m_service->release(); // the answer begun before the refresh is not taken
        // Only the call started after the clear lands, so the view shows {"call": 3}.
        QCOMPARE(shown(zones), std::optional(answerOf(3)));
    }

    // An answer set by hand counts as fresh, so observing the key fetches nothing.
    void setQueryDataServesObserversAsFresh() {
        m_cache->setQueryData(kZones, QJsonValue(QStringLiteral("saved")));
        const TypedQueryObserver<QJsonValue>& zones = observe(options(kZones, QStringLiteral("zones")));
        QVERIFY(m_service->calls().isEmpty());
        QCOMPARE(shown(zones), std::optional(QJsonValue(QStringLiteral("saved"))));
    }

    // How a live event patches what a view shows.
    void setQueryDataPatchesTheHeldRecord_data() {
        QTest::addColumn<QString>("patch");
        QTest::addColumn<bool>("applied");
        QTest::newRow("new record") << "record" << true;
        QTest::newRow("optional record") << "optional" << true;
        QTest::newRow("no change") << "none" << false;
        QTest::newRow("record of another type") << "json" << false;
        QTest::newRow("key holds nothing") << "other key" << false;
    }
    void setQueryDataPatchesTheHeldRecord() {
        QFETCH(QString, patch);
        QFETCH(bool, applied);
        const TypedQueryObserver<Tally>& tally = observe(tallies(kZones));
        const std::shared_ptr<const Tally> before = tally.sharedData();
        QSignalSpy changed(&tally, &QueryObserver::changed);
        // Turns the held Tally{1} into Tally{11}.
        const auto plusTen = [](const Tally& held) {
            return Tally{held.call + 10};
        };
        // 20000 ms pass before the patch; with 10000 ms more below, the answer reaches the 30000
        // ms default stale time counted from its fetch.
        m_time->advance(20000ms);

        bool answered = false;
        // The patch returns whether it applied: nullopt means no change, the wrong type and a key
        // holding nothing are refused.
        if (patch == u"record") {
            answered = m_cache->setQueryData<Tally>(kZones, plusTen);
        } else if (patch == u"optional") {
            answered = m_cache->setQueryData<Tally>(
                kZones, [&](const Tally& held) { return std::optional(plusTen(held)); });
        } else if (patch == u"none") {
            answered = m_cache->setQueryData<Tally>(
                kZones, [](const Tally&) -> std::optional<Tally> { return std::nullopt; });
        } else if (patch == u"json") {
            answered =
                m_cache->setQueryData<QJsonValue>(kZones, [](const QJsonValue&) { return QJsonValue(1); });
        } else {
            answered = m_cache->setQueryData<Tally>(kSettings, plusTen);
        }
        QCOMPARE(answered, applied);
        // changed is emitted once per applied patch and never otherwise.
        QCOMPARE(changed.size(), applied ? 1 : 0);
        QCOMPARE(tally.status(), QueryStatus::Value::Success);
        QCOMPARE(tally.data()->call, applied ? 11 : 1);
        QCOMPARE(m_cache->data<Tally>(kZones)->call, applied ? 11 : 1);
        // The patch makes a new record; one handed out earlier still reads call 1.
        QCOMPARE(before->call, 1);
        // Patching a key that holds nothing does not create it.
        QVERIFY(!m_cache->contains(kSettings));

        // A patch is not a new answer: the answer still goes stale from when it was fetched.
        m_time->advance(10000ms);
        observe(tallies(kZones));
        // The next observer finds the answer stale and fetches; {"call": 2} replaces the patched
        // 11.
        QCOMPARE(m_service->calls().size(), 2);
        QCOMPARE(tally.data()->call, 2);
    }

    // fetched is emitted only when a fetch succeeds: not for the first NotFound failure, and not
    // for data set by hand.
    void successfulFetchAnnouncesItsKey() {
        const test::LogCapture log;
        QSignalSpy fetched(m_cache.get(), &QueryCache::fetched);
        m_service->script = {test::ScriptedFetch::failure(ErrorKind::NotFound)};
        TypedQueryObserver<QJsonValue>& settings = observe(options(kSettings, QStringLiteral("settings")));
        QCOMPARE(fetched.size(), 0);
        settings.refetch();
        QCOMPARE(fetched.size(), 1);
        QCOMPARE(fetched.front().front().value<QueryKey>(), kSettings);
        m_cache->setQueryData(kSettings, QJsonValue(1));
        QCOMPARE(fetched.size(), 1);
    }
};

QTEST_GUILESS_MAIN(QueryCacheTest)
#include "tst_query_cache.moc"
