// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/query/QueryOptions.h"
#include "foundation/query/QueryStatus.h"
#include "foundation/timing/Timer.h"

#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace tarnwick {

class QueryCache;

/// One view's reading of one query, for its view-model and QML. `setQuery` picks the key and
/// the options; the properties follow the cache. One `changed` signal covers them all.
class QueryObserver : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Observers are made by view-models")
    /// Loading, Success or Error (QueryStatus).
    Q_PROPERTY(tarnwick::QueryStatus::Value status READ status NOTIFY changed)
    /// The answer shown: the key's own, or the previous key's while this one loads.
    Q_PROPERTY(QJsonValue data READ dataValue NOTIFY changed)
    Q_PROPERTY(bool hasData READ hasData NOTIFY changed)
    /// The last fetch's failure; read only when `hasError`.
    Q_PROPERTY(tarnwick::AppError error READ errorValue NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    /// A fetch (or a retry of one) is under way, in the foreground or the background.
    Q_PROPERTY(bool isFetching READ isFetching NOTIFY changed)
    /// `data` is the previous key's answer, shown while the current key loads.
    Q_PROPERTY(bool isPlaceholder READ isPlaceholder NOTIFY changed)

public:
    explicit QueryObserver(QueryCache& cache, QObject* parent = nullptr);
    ~QueryObserver() override;

    /// Observes the options' key: fetches when it holds no fresh answer, and starts the refetch
    /// interval if asked. Called again with another key, it leaves the old one.
    void setQuery(QueryOptions options);
    /// Fetches again now, replacing a fetch in flight ("Try again").
    Q_INVOKABLE void refetch();

    QueryStatus::Value status() const { return m_status; }
    const std::optional<QJsonValue>& data() const { return m_data; }
    QJsonValue dataValue() const { return m_data.value_or(QJsonValue(QJsonValue::Undefined)); }
    bool hasData() const { return m_data.has_value(); }
    const std::optional<AppError>& error() const { return m_error; }
    AppError errorValue() const { return m_error.value_or(AppError{}); }
    bool hasError() const { return m_error.has_value(); }
    bool isFetching() const { return m_fetching; }
    bool isPlaceholder() const { return m_isPlaceholder; }

signals:
    void changed();

private:
    friend class QueryCache;

    // Called by the cache.
    void entryChanged();
    void entryReset() { m_placeholder.reset(); }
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
    std::optional<QJsonValue> m_placeholder;
    Timer m_tick;

    QueryStatus::Value m_status = QueryStatus::Value::Loading;
    std::optional<QJsonValue> m_data;
    std::optional<AppError> m_error;
    bool m_fetching = false;
    bool m_isPlaceholder = false;
};

} // namespace tarnwick
