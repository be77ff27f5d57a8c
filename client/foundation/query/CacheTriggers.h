// SPDX-License-Identifier: MIT
#pragma once

class QWindow;

namespace tarnwick {

class QueryCache;

/// Keeps the cache told whether the network is reachable, from the system's network
/// information; without a backend the cache keeps assuming it is online.
void followNetwork(QueryCache& cache);

/// Keeps the cache told whether `window` is on screen; hidden and minimized count as not.
void followWindow(QueryCache& cache, const QWindow& window);

} // namespace tarnwick
