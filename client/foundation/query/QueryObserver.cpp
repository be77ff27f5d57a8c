// SPDX-License-Identifier: MIT
#include "foundation/query/QueryObserver.h"

#include "foundation/query/QueryCache.h"

namespace tarnwick {

// The tick uses the cache's own scheduler, so refetch intervals and cache timers run on the same
// clock.
QueryObserver::QueryObserver(QueryCache& cache, QObject* parent)
    : QObject(parent)
    , m_cache(&cache)
    , m_scheduler(cache.m_scheduler) {
    connect(&cache, &QueryCache::windowVisibleChanged, this, &QueryObserver::windowVisibleChanged);
}

// The tick is stopped first so its callback cannot fetch while the observer leaves the cache.
QueryObserver::~QueryObserver() {
    stopTick();
    leaveQuery();
}

void QueryObserver::observeQuery(QueryOptions options) {
    // After cacheGone this does nothing.
    if (!m_cache)
        return;
    if (!m_options || m_options->key != options.key) {
        // The shown record is taken before leaveQuery. With keepPreviousData it becomes the
        // placeholder for the new key.
        QueryValue previous = options.keepPreviousData ? m_data : QueryValue();
        leaveQuery();
        m_placeholder = std::move(previous);
    }
    m_options = std::move(options);
    m_cache->observe(*this);
    // Reads the state right away, so properties are correct before any notify arrives.
    entryChanged();
    scheduleTick();
}

void QueryObserver::refetch() {
    if (m_cache && m_options)
        m_cache->fetchKey(key(), QueryCache::FetchMode::Restart);
}

// For example, moving to a key that is still loading keeps the placeholder, with status Success.
// Once the key reaches Success or Error, the placeholder is dropped.
void QueryObserver::entryChanged() {
    const QueryState* held = m_cache && m_options ? m_cache->stateOf(key()) : nullptr;
    const QueryState state = held ? *held : QueryState{};
    // The previous key's answer stands in only until this key settles either way.
    if (state.status != QueryStatus::Value::Loading)
        m_placeholder = {};
    const bool isPlaceholder = !state.data && m_placeholder;
    const auto status = isPlaceholder ? QueryStatus::Value::Success : state.status;
    const QueryValue data = isPlaceholder ? m_placeholder : state.data;
    // Records are compared by identity, so changed is emitted only when something actually
    // differs.
    if (status == m_status && data == m_data && state.error == m_error && state.fetching == m_fetching &&
        isPlaceholder == m_isPlaceholder)
        return;
    m_status = status;
    m_data = data;
    m_error = state.error;
    m_fetching = state.fetching;
    m_isPlaceholder = isPlaceholder;
    emit changed();
}

void QueryObserver::cacheGone() {
    stopTick();
    m_cache = nullptr;
}

void QueryObserver::leaveQuery() {
    if (m_cache && m_options)
        m_cache->unobserve(*this, key());
}

void QueryObserver::scheduleTick() {
    stopTick();
    if (!m_cache || !m_options || !m_options->refetchInterval || !m_cache->windowVisible())
        return;
    // Each tick schedules the next one. IfIdle means a tick never interrupts a fetch that is
    // already running.
    m_tick.start(m_scheduler, *m_options->refetchInterval, [this] {
        if (m_cache)
            m_cache->fetchKey(key(), QueryCache::FetchMode::IfIdle);
        scheduleTick();
    });
}

void QueryObserver::stopTick() {
    m_tick.reset();
}

void QueryObserver::windowVisibleChanged(bool visible) {
    if (visible)
        scheduleTick();
    else
        stopTick();
}

} // namespace tarnwick
