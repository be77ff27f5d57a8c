// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/query/Query.h"
#include "foundation/query/QueryStatus.h"
#include "foundation/timing/Clock.h"
#include "foundation/timing/Timer.h"

#include <QObject>
#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tarnwick {

class QueryObserver;

/// The window's cache of answers read from the service, keyed by JSON lists, each held as the
/// record its fetch decoded (one record type per key). Observers (TypedQueryObserver) read
/// through it: an answer is fresh for its stale time, then fetched again when next observed; one
/// fetch runs per key at a time; retryable failures are tried again; answers nobody observes are
/// dropped after the gc time. Each window owns one.
class QueryCache : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kGcTime{QueryDefaults::gcTimeMs};

    QueryCache(Scheduler& scheduler, const Clock& clock, QObject* parent = nullptr);
    ~QueryCache() override;

    /// Whether an entry exists for exactly this key.
    bool contains(const QueryKey& key) const;
    /// The record held for the key; null when there is none or it is not a `T`.
    template <class T> std::shared_ptr<const T> data(const QueryKey& key) const {
        return heldValue(key).template share<T>();
    }
    /// Replaces the record (for example with the answer of a saved change); it counts as fresh.
    template <class T> void setQueryData(const QueryKey& key, T record) {
        setValue(key, QueryValue::of(std::move(record)));
    }
    /// Rewrites the held record with `update(const T&)`, which answers the new record, or
    /// std::nullopt to leave it as it is (a live event about something the answer lacks).
    /// Freshness and status stay. False, and nothing happens, while the key holds no `T`.
    template <class T, class F>
    requires std::invocable<F&, const T&>
    bool setQueryData(const QueryKey& key, F&& update) {
        return updateValue(key, [&update](const QueryValue& held) {
            const T* record = held.get<T>();
            if (!record)
                return QueryValue();
            auto next = std::invoke(update, *record);
            if constexpr (std::is_same_v<decltype(next), std::optional<T>>)
                return next ? QueryValue::of<T>(std::move(*next)) : QueryValue();
            else
                return QueryValue::of<T>(std::move(next));
        });
    }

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
    /// A fetch of the key succeeded (not sent for setQueryData).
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

    QueryValue heldValue(const QueryKey& key) const;
    void setValue(const QueryKey& key, QueryValue value);
    /// `update` answers the new value, or an empty one for no change.
    bool updateValue(const QueryKey& key, const std::function<QueryValue(const QueryValue&)>& update);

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
    void settleAttempt(const QString& hash, quint64 run, Result<QueryValue> result);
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
