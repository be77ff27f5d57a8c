// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/query/QueryOptions.h"
#include "foundation/query/QueryStatus.h"
#include "foundation/timing/Clock.h"
#include "foundation/timing/Timer.h"

#include <QObject>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace tarnwick {

class QueryObserver;

/// The window's cache of answers read from the service, keyed by JSON lists. Observers
/// (QueryObserver) read through it: an answer is fresh for its stale time, then fetched again
/// when next observed; one fetch runs per key at a time; retryable failures are tried again;
/// answers nobody observes are dropped after the gc time. Each window owns one.
class QueryCache : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kGcTime{QueryDefaults::gcTimeMs};

    QueryCache(Scheduler& scheduler, const Clock& clock, QObject* parent = nullptr);
    ~QueryCache() override;

    /// Whether an entry exists for exactly this key.
    bool contains(const QueryKey& key) const;
    /// The answer held for the key, if any.
    std::optional<QJsonValue> data(const QueryKey& key) const;
    /// Replaces the answer (for example with the answer of a saved change); it counts as fresh.
    void setData(const QueryKey& key, QJsonValue data);
    /// Rewrites the held answer (for example a patch from a live event); nothing happens, and
    /// false is answered, while the key holds no answer.
    bool updateData(const QueryKey& key, const std::function<QJsonValue(const QJsonValue&)>& update);

    /// Marks every query under the prefix stale and fetches again those that are observed.
    void invalidate(const QueryKey& prefix);
    /// Fetches again every query under the prefix that knows how to, fresh or not.
    void refetch(const QueryKey& prefix);
    /// Drops the answers under the prefix; observed queries go back to loading and fetch again.
    void reset(const QueryKey& prefix);
    /// Drops every answer, as the toolbar's Refresh asks.
    void clear() { reset({}); }

    /// Refetch intervals run only while the window is on screen (not hidden, not minimized).
    void setWindowVisible(bool visible);
    bool windowVisible() const { return m_windowVisible; }
    /// When the network comes back, observed stale queries are fetched again.
    void setNetworkOnline(bool online);
    bool networkOnline() const { return m_networkOnline; }

signals:
    /// A fetch of the key succeeded (not sent for setData).
    void fetched(const tarnwick::QueryKey& key);
    void windowVisibleChanged(bool visible);

private:
    friend class QueryObserver;

    struct Entry {
        QueryKey key;
        QueryFetcher fetch;
        int retries = QueryDefaults::retryCount;
        QueryState state;
        std::vector<QueryObserver*> observers;
        quint64 run = 0; ///< the fetch in flight; 0 when idle
        int attempt = 0;
        Timer gcTask;
        Timer retryTask;
    };
    /// IfIdle joins a fetch in flight; Restart supersedes it, so an answer that may predate a
    /// change is not kept.
    enum class FetchMode { IfIdle, Restart };

    // Called by observers.
    const QueryState* stateOf(const QueryKey& key) const;
    void observe(QueryObserver& observer);
    void unobserve(QueryObserver& observer, const QueryKey& key);
    void fetchKey(const QueryKey& key, FetchMode mode);

    Entry* find(const QString& hash);
    const Entry* find(const QString& hash) const;
    Entry& entryFor(const QueryKey& key);
    std::vector<QString> matching(const QueryKey& prefix) const;
    bool isStale(const Entry& entry, std::chrono::milliseconds staleTime) const;
    bool isStaleForObservers(const Entry& entry) const;

    void startFetch(const QString& hash, FetchMode mode);
    void attempt(const QString& hash, quint64 run);
    void settleAttempt(const QString& hash, quint64 run, Result<QJsonValue> result);
    void stopRun(Entry& entry);
    void scheduleGc(Entry& entry);
    /// Tells the entry's observers that its state changed; they may change the cache in turn,
    /// so no reference into it is used afterwards.
    void notify(const QString& hash);

    Scheduler& m_scheduler;
    const Clock& m_clock;
    std::map<QString, Entry> m_entries;
    quint64 m_lastRun = 0;
    bool m_windowVisible = true;
    bool m_networkOnline = true;
};

} // namespace tarnwick
