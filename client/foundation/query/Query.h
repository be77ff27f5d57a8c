// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/async/Task.h"
#include "foundation/query/QueryKey.h"
#include "foundation/query/QueryValue.h"

#include <chrono>
#include <functional>
#include <optional>

namespace tarnwick {

/// Defaults of the query cache.
struct QueryDefaults {
    static constexpr int staleTimeMs = 30000;
    static constexpr int gcTimeMs = 300000;
    static constexpr int retryCount = 2;
};

/// A fresh time for answers that stay fresh until invalidated.
inline constexpr std::chrono::milliseconds kNeverStale = std::chrono::milliseconds::max();

/// What a view asks of one query whose answer is a `T`. The fetch reads the answer and decodes
/// it into its record, so the cache only ever holds records that decoded; a record that does not
/// decode is a failed fetch. The other defaults are the cache's; a feature sets only what it
/// overrides.
template <class T> struct Query {
    QueryKey key{};
    /// Called again for every retry and refetch.
    std::function<AsyncResult<T>()> fetch{};
    /// How long an answer counts as fresh; kNeverStale keeps it until invalidated.
    std::chrono::milliseconds staleTime{QueryDefaults::staleTimeMs};
    /// Fetch again this often while the window is on screen; none by default.
    std::optional<std::chrono::milliseconds> refetchInterval{};
    /// While a new key has no answer yet, keep showing the previous key's answer.
    bool keepPreviousData = false;
    /// Further attempts after a retryable failure.
    int retries = QueryDefaults::retryCount;
};

/// A fetch whose record type the cache does not know.
using QueryFetcher = std::function<AsyncResult<QueryValue>()>;

/// A query as the cache works with it: a Query<T> with its record type erased.
struct QueryOptions {
    QueryKey key{};
    QueryFetcher fetch{};
    std::chrono::milliseconds staleTime{QueryDefaults::staleTimeMs};
    std::optional<std::chrono::milliseconds> refetchInterval{};
    bool keepPreviousData = false;
    int retries = QueryDefaults::retryCount;
};

namespace detail {

// A free coroutine, so the typed fetch lives in the frame for as long as its answer is awaited.
template <class T> [[nodiscard]] AsyncResult<QueryValue> fetchHeld(std::function<AsyncResult<T>()> fetch) {
    Result<T> record = co_await fetch();
    if (!record)
        co_return std::unexpected(std::move(record.error()));
    co_return QueryValue::of<T>(std::move(*record));
}

} // namespace detail

/// The query as the cache takes it: the same settings, its fetch answering the record as a
/// QueryValue.
template <class T> QueryOptions eraseType(Query<T> query) {
    QueryFetcher fetch;
    if (query.fetch)
        fetch = [typed = std::move(query.fetch)] {
            return detail::fetchHeld<T>(typed);
        };
    return QueryOptions{
        .key = std::move(query.key),
        .fetch = std::move(fetch),
        .staleTime = query.staleTime,
        .refetchInterval = query.refetchInterval,
        .keepPreviousData = query.keepPreviousData,
        .retries = query.retries,
    };
}

} // namespace tarnwick
