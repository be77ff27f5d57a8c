// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/query/Query.h"
#include "foundation/query/QueryStatus.h"
#include "foundation/timing/Timer.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

namespace tarnwick {

class QueryCache;

/// One view's reading of one query, as QML sees it: status, error and fetching, whatever the
/// record type. View-models hold a TypedQueryObserver, which picks the query and reads the record.
/// One `changed` signal covers every property.
class QueryObserver : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Observers are made by view-models")
    /// Loading, Success or Error (QueryStatus).
    Q_PROPERTY(tarnwick::QueryStatus::Value status READ status NOTIFY changed)
    /// The record shown: the key's own, or the previous key's while this one loads. JSON values
    /// and gadgets read as themselves; other records only through their view-model.
    Q_PROPERTY(QVariant data READ dataValue NOTIFY changed)
    Q_PROPERTY(bool hasData READ hasData NOTIFY changed)
    /// The last fetch's failure; read only when `hasError`.
    Q_PROPERTY(tarnwick::AppError error READ errorValue NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    /// A fetch (or a retry of one) is under way, in the foreground or the background.
    Q_PROPERTY(bool isFetching READ isFetching NOTIFY changed)
    /// `data` is the previous key's record, shown while the current key loads.
    Q_PROPERTY(bool isPlaceholder READ isPlaceholder NOTIFY changed)

public:
    ~QueryObserver() override;

    /// Fetches again now, replacing a fetch in flight ("Try again").
    Q_INVOKABLE void refetch();

    QueryStatus::Value status() const { return m_status; }
    QVariant dataValue() const { return m_data.toVariant(); }
    bool hasData() const { return static_cast<bool>(m_data); }
    const std::optional<AppError>& error() const { return m_error; }
    AppError errorValue() const { return m_error.value_or(AppError{}); }
    bool hasError() const { return m_error.has_value(); }
    bool isFetching() const { return m_fetching; }
    bool isPlaceholder() const { return m_isPlaceholder; }

signals:
    void changed();

protected:
    explicit QueryObserver(QueryCache& cache, QObject* parent = nullptr);

    /// Observes the options' key: fetches when it holds no fresh answer, and starts the refetch
    /// interval if asked. Called again with another key, it leaves the old one.
    void observeQuery(QueryOptions options);
    /// The record shown, of whatever type.
    const QueryValue& shown() const { return m_data; }

private:
    friend class QueryCache;

    // Called by the cache.
    void entryChanged();
    void entryReset() { m_placeholder = {}; }
    void cacheGone();
    std::chrono::milliseconds staleTime() const { return m_options->staleTime; }
    const QueryKey& key() const { return m_options->key; }

    void leaveQuery();
    void scheduleTick();
    void stopTick();
    void windowVisibleChanged(bool visible);

    QPointer<QueryCache> m_cache;
    Scheduler& m_scheduler;
    std::optional<QueryOptions> m_options;
    QueryValue m_placeholder;
    Timer m_tick;

    QueryStatus::Value m_status = QueryStatus::Value::Loading;
    QueryValue m_data;
    std::optional<AppError> m_error;
    bool m_fetching = false;
    bool m_isPlaceholder = false;
};

/// A view-model's reading of one query whose answer is a `T`; QML sees it as a QueryObserver.
template <class T> class TypedQueryObserver : public QueryObserver {
public:
    explicit TypedQueryObserver(QueryCache& cache, QObject* parent = nullptr)
        : QueryObserver(cache, parent) {}

    /// Observes the query's key: fetches when it holds no fresh answer, and starts the refetch
    /// interval if asked. Called again with another key, it leaves the old one.
    void setQuery(Query<T> query) { observeQuery(eraseType(std::move(query))); }

    /// The record shown, or null before there is one. It stays valid until the next `changed`.
    const T* data() const { return shown().template get<T>(); }
    /// The record shown, kept alive for as long as the caller holds it.
    std::shared_ptr<const T> sharedData() const { return shown().template share<T>(); }
};

} // namespace tarnwick
