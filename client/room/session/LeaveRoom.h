// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/async/Task.h"

#include <chrono>

namespace tarnwick {

class RoomApi;
class RoomSessionStore;
class Scheduler;

/// How long leaving waits for the service before it counts as done.
inline constexpr std::chrono::milliseconds kLeaveTimeLimit{1500};

/// Leaves the store's room: sends the leave request when a room and a token are held, clears the
/// store at once without waiting, and completes when the request has finished or the time limit
/// has passed on the scheduler, whichever comes first. Never fails: the local session is gone in
/// every case.
[[nodiscard]] AsyncResult<void> leaveCurrentRoom(RoomSessionStore& store, RoomApi& api, Scheduler& scheduler);

} // namespace tarnwick
