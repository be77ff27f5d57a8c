// SPDX-License-Identifier: MIT
#include "foundation/query/QueryCache.h"

#include "foundation/query/QueryLog.h"
#include "foundation/query/QueryObserver.h"

#include <QCoroTask>
#include <algorithm>
#include <memory>

namespace tarnwick {
namespace {

// Short waits between attempts: 1000 ms, then 2000 ms, never more than 30000 ms.
std::chrono::milliseconds retryDelay(int attempt) {
    // The attempt number is at least 1 here because attempt() counts it before fetching. The delay
    // doubles from 1000 ms, so attempt 3 waits 4000 ms. The shift stops at 5, so from attempt 6 on
    // the delay would be 32000 ms, which the next line cuts to 30000 ms.
    const auto delay = std::chrono::milliseconds(1000) * (1 << std::min(attempt - 1, 5));
    return std::min(delay, std::chrono::milliseconds(30000));
}

} // namespace

QueryCache::QueryCache(Scheduler& scheduler, const Clock& clock, QObject* parent)
    : QObject(parent)
    , m_scheduler(scheduler)
    , m_clock(clock) {
}

// Both timers are reset first so that no gc or retry callback runs against a cache that is being
// destroyed. Observers are then told the cache is gone, so they stop their ticks and stop calling
// back into it.
QueryCache::~QueryCache() {
    for (auto& [hash, entry] : m_entries) {
        entry.gcTask.reset();
        entry.retryTask.reset();
        for (QueryObserver* observer : entry.observers)
            observer->cacheGone();
    }
}

// The match is exact, by hash, unlike the prefix matching that invalidate, refetch and reset use.
bool QueryCache::contains(const QueryKey& key) const {
    return find(keyHash(key)) != nullptr;
}

QueryValue QueryCache::heldValue(const QueryKey& key) const {
    const Entry* entry = find(keyHash(key));
    return entry ? entry->state.data : QueryValue();
}

// This may create an entry that has no fetcher; startFetch skips such an entry until an observer
// supplies one. A fetch already in flight is not stopped, so its answer replaces this one when it
// settles.
void QueryCache::setValue(const QueryKey& key, QueryValue value) {
    Entry& entry = entryFor(key);
    // The first value stored fixes the record type for the key; this check runs only in debug
    // builds.
    Q_ASSERT_X(!entry.state.data || entry.state.data.type() == value.type(), "QueryCache::setQueryData",
               "a key holds one record type");
    entry.state.data = std::move(value);
    entry.state.updatedAt = m_clock.now();
    entry.state.status = QueryStatus::Value::Success;
    entry.state.error.reset();
    entry.state.invalidated = false;
    // An unobserved key that is written here is dropped after kGcTime unless someone observes it
    // first.
    if (entry.observers.empty())
        scheduleGc(entry);
    notify(keyHash(key));
}

// Unlike setValue, this leaves updatedAt, status and invalidated unchanged, so a rewritten answer
// does not become fresher. It also never creates an entry.
bool QueryCache::updateValue(const QueryKey& key,
                             const std::function<QueryValue(const QueryValue&)>& update) {
    const QString hash = keyHash(key);
    Entry* entry = find(hash);
    if (!entry || !entry->state.data)
        return false;
    QueryValue next = update(entry->state.data);
    if (!next)
        return false;
    entry->state.data = std::move(next);
    notify(hash);
    return true;
}

// Every match is marked before any fetch starts, because startFetch notifies observers and their
// handlers may change the cache. The second pass therefore finds each entry again and checks it
// for null. Unobserved entries stay marked and fetch when they are next observed, since isStale
// treats invalidated as stale.
void QueryCache::invalidate(const QueryKey& prefix) {
    const std::vector<QString> hashes = matching(prefix);
    for (const QString& hash : hashes)
        find(hash)->state.invalidated = true;
    for (const QString& hash : hashes) {
        const Entry* entry = find(hash);
        if (entry && !entry->observers.empty())
            startFetch(hash, FetchMode::Restart);
    }
}

// The hashes are copied out by matching() before the loop, so notify handlers that change the map
// do not disturb it. Entries without a fetcher are skipped inside startFetch.
void QueryCache::refetch(const QueryKey& prefix) {
    for (const QString& hash : matching(prefix))
        startFetch(hash, FetchMode::Restart);
}

void QueryCache::reset(const QueryKey& prefix) {
    std::vector<QString> observed;
    for (const QString& hash : matching(prefix)) {
        Entry& entry = *find(hash);
        // Clearing the run makes any settle or retry of the old fetch see a run mismatch and do
        // nothing.
        stopRun(entry);
        // An unobserved entry is erased at once, together with its pending gc timer.
        if (entry.observers.empty()) {
            m_entries.erase(hash);
            continue;
        }
        entry.state = QueryState{};
        // The old key's placeholder would otherwise keep showing data that was just dropped.
        for (QueryObserver* observer : entry.observers)
            observer->entryReset();
        observed.push_back(hash);
    }
    // Notifying and fetching wait until every match has been reset, so handlers never see a
    // half-reset prefix. Because run is now 0, IfIdle starts a new fetch unless a handler has
    // already started one.
    for (const QString& hash : observed) {
        notify(hash);
        startFetch(hash, FetchMode::IfIdle);
    }
}

void QueryCache::setWindowVisible(bool visible) {
    if (visible == m_windowVisible)
        return;
    m_windowVisible = visible;
    emit windowVisibleChanged(visible);
}

// Only an offline-to-online change triggers fetching; repeated online reports do nothing.
void QueryCache::setNetworkOnline(bool online) {
    const bool cameBack = online && !m_networkOnline;
    m_networkOnline = online;
    if (!cameBack)
        return;
    std::vector<QString> stale;
    // Hashes are collected first because each startFetch notifies observers, which may change
    // m_entries. Entries with no observers are never stale for observers, so they are not fetched.
    for (const auto& [hash, entry] : m_entries) {
        if (isStaleForObservers(entry))
            stale.push_back(hash);
    }
    for (const QString& hash : stale)
        startFetch(hash, FetchMode::IfIdle);
}

// std::map keeps this pointer valid until the entry is erased.
const QueryState* QueryCache::stateOf(const QueryKey& key) const {
    const Entry* entry = find(keyHash(key));
    return entry ? &entry->state : nullptr;
}

void QueryCache::observe(QueryObserver& observer) {
    const QueryOptions& options = *observer.m_options;
    Entry& entry = entryFor(options.key);
    // Cancels a pending drop that unobserve or a settle scheduled while no one was observing.
    entry.gcTask.reset();
    // The latest observer's way of fetching wins, as its view is the newest.
    entry.fetch = options.fetch;
    entry.retries = options.retries;
    // Observing again with the same observer, for example after changing options, does not add it
    // twice.
    if (std::ranges::find(entry.observers, &observer) == entry.observers.end())
        entry.observers.push_back(&observer);
    // Staleness is judged by this observer's own stale time. IfIdle joins a fetch that is already
    // running instead of restarting it.
    if (isStale(entry, options.staleTime))
        startFetch(keyHash(options.key), FetchMode::IfIdle);
}

void QueryCache::unobserve(QueryObserver& observer, const QueryKey& key) {
    Entry* entry = find(keyHash(key));
    if (!entry)
        return;
    std::erase(entry->observers, &observer);
    // The entry stays until the gc timer fires; observing again before then cancels the drop.
    if (entry->observers.empty())
        scheduleGc(*entry);
}

void QueryCache::fetchKey(const QueryKey& key, FetchMode mode) {
    startFetch(keyHash(key), mode);
}

QueryCache::Entry* QueryCache::find(const QString& hash) {
    const auto it = m_entries.find(hash);
    return it == m_entries.end() ? nullptr : &it->second;
}

const QueryCache::Entry* QueryCache::find(const QString& hash) const {
    const auto it = m_entries.find(hash);
    return it == m_entries.end() ? nullptr : &it->second;
}

// The key is stored only when the entry is created. Equal hashes mean equal keys, so an existing
// entry already holds the same key.
QueryCache::Entry& QueryCache::entryFor(const QueryKey& key) {
    const auto [it, inserted] = m_entries.try_emplace(keyHash(key));
    if (inserted)
        it->second.key = key;
    return it->second;
}

// This scans every entry. An empty prefix matches all of them, which is how clear() reaches the
// whole cache.
std::vector<QString> QueryCache::matching(const QueryKey& prefix) const {
    std::vector<QString> hashes;
    for (const auto& [hash, entry] : m_entries) {
        if (keyStartsWith(entry.key, prefix))
            hashes.push_back(hash);
    }
    return hashes;
}

// With no data, or when invalidated, the entry is stale whatever the stale time. Otherwise, for
// example, a 30000 ms stale time with updatedAt 10000 and now 40000 gives 30000 >= 30000, so the
// entry is stale. kNeverStale skips the age check.
bool QueryCache::isStale(const Entry& entry, std::chrono::milliseconds staleTime) const {
    if (!entry.state.data || entry.state.invalidated)
        return true;
    return staleTime != kNeverStale && m_clock.now() - entry.state.updatedAt >= staleTime;
}

// The entry counts as stale if any single observer would consider it stale; an entry with no
// observers never does.
bool QueryCache::isStaleForObservers(const Entry& entry) const {
    return std::ranges::any_of(entry.observers, [&](const QueryObserver* observer) {
        return isStale(entry, observer->staleTime());
    });
}

void QueryCache::startFetch(const QString& hash, FetchMode mode) {
    Entry* entry = find(hash);
    // Without a fetcher there is nothing to run. In IfIdle mode a running fetch is joined, so no
    // second request goes out.
    if (!entry || !entry->fetch || (entry->run != 0 && mode == FetchMode::IfIdle))
        return;
    stopRun(*entry);
    // Run ids only grow, so callbacks from an earlier run can never match the new one.
    entry->run = ++m_lastRun;
    entry->attempt = 0;
    entry->state.fetching = true;
    // When data is already held, status stays Success or Error and only fetching changes, so the
    // answer stays shown during a background refetch.
    if (!entry->state.data) {
        // A first load (or a retry after a failed one) shows as loading, not as the old failure.
        entry->state.status = QueryStatus::Value::Loading;
        entry->state.error.reset();
    }
    // The run id is copied because notify may drop the entry before attempt() runs.
    const quint64 run = entry->run;
    notify(hash);
    attempt(hash, run);
}

void QueryCache::attempt(const QString& hash, quint64 run) {
    Entry* entry = find(hash);
    // A retry timer that fires after a reset or a restart finds a different run id, or no entry,
    // and does nothing.
    if (!entry || entry->run != run)
        return;
    ++entry->attempt;
    // The fetcher may be a coroutine lambda whose captures its frame reads: keep it alive until
    // the attempt settles, even if the entry goes away first.
    auto fetch = std::make_shared<QueryFetcher>(entry->fetch);
    QCoro::connect((*fetch)(), this, [this, hash, run, fetch](Result<QueryValue> result) {
        settleAttempt(hash, run, std::move(result));
    });
}

void QueryCache::settleAttempt(const QString& hash, quint64 run, Result<QueryValue> result) {
    Entry* entry = find(hash);
    if (!entry || entry->run != run)
        return; // superseded, reset or dropped meanwhile
    // For example, with retries 3, failed attempts 1 to 3 are retried after 1000, 2000 and 4000
    // ms. A failure on attempt 4 fails the check and settles as an error, so at most retries + 1
    // attempts run. Failures that are not retryable settle at once.
    if (!result && result.error().retryable && entry->attempt <= entry->retries) {
        entry->retryTask.start(m_scheduler, retryDelay(entry->attempt),
                               [this, hash, run] { attempt(hash, run); });
        return;
    }
    // Clearing run first lets a gc timer that is already scheduled drop the entry, and lets IfIdle
    // start a fresh fetch.
    entry->run = 0;
    entry->state.fetching = false;
    // The key is copied because notify may erase the entry before the signal is emitted.
    const QueryKey key = entry->key;
    if (result) {
        entry->state.data = std::move(*result);
        entry->state.updatedAt = m_clock.now();
        entry->state.status = QueryStatus::Value::Success;
        entry->state.error.reset();
        entry->state.invalidated = false;
    } else {
        // A failed background refetch keeps the answer held so far.
        entry->state.status = QueryStatus::Value::Error;
        entry->state.error = result.error();
        logQueryFailure(QStringLiteral("Query failed"), key, result.error());
    }
    // This covers the gc that was skipped while the fetch ran.
    if (entry->observers.empty())
        scheduleGc(*entry);
    notify(hash);
    // The signal follows notify, so its handlers already see the settled state.
    if (result)
        emit fetched(key);
}

// This does not notify; each caller notifies once it has finished changing the entry.
void QueryCache::stopRun(Entry& entry) {
    entry.retryTask.reset();
    entry.run = 0;
    entry.state.fetching = false;
}

void QueryCache::scheduleGc(Entry& entry) {
    // The callback captures the hash rather than the entry, so it finds the entry again and does
    // nothing if it was erased meanwhile.
    entry.gcTask.start(m_scheduler, kGcTime, [this, hash = keyHash(entry.key)] {
        Entry* expired = find(hash);
        if (!expired)
            return;
        // A fetch still running schedules the drop again when it settles.
        if (expired->observers.empty() && expired->run == 0)
            m_entries.erase(hash);
    });
}

void QueryCache::notify(const QString& hash) {
    const Entry* entry = find(hash);
    if (!entry)
        return;
    // The list is copied because the handlers may add to or remove from the live vector while it
    // is being iterated.
    const std::vector<QueryObserver*> observers = entry->observers;
    for (QueryObserver* observer : observers) {
        // An earlier observer's handler may have moved this one to another key or dropped the
        // entry.
        const Entry* current = find(hash);
        if (current && std::ranges::find(current->observers, observer) != current->observers.end())
            observer->entryChanged();
    }
}

} // namespace tarnwick
