// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/async/Task.h"
#include "foundation/query/QueryKey.h"
#include "foundation/settings/Constants.h"

#include <QJsonValue>
#include <chrono>
#include <functional>
#include <optional>

namespace tarnwick {

/// Reads a query's answer from the service; called again for every retry and refetch.
using QueryFetcher = std::function<AsyncResult<QJsonValue>()>;

/// A fresh time for answers that stay fresh until invalidated.
inline constexpr std::chrono::milliseconds kNeverStale = std::chrono::milliseconds::max();

/// What an observer asks of one query. The defaults are the cache's; a feature sets only what
/// it overrides.
struct QueryOptions {
    QueryKey key{};
    QueryFetcher fetch{};
    /// How long an answer counts as fresh; kNeverStale keeps it until invalidated.
    std::chrono::milliseconds staleTime{QueryDefaults::staleTimeMs};
    /// Fetch again this often while the window is on screen; none by default.
    std::optional<std::chrono::milliseconds> refetchInterval{};
    /// While a new key has no answer yet, keep showing the previous key's answer.
    bool keepPreviousData = false;
    /// Further attempts after a retryable failure.
    int retries = QueryDefaults::retryCount;
};

} // namespace tarnwick
