// SPDX-License-Identifier: MIT
#include "room/session/LeaveRoom.h"

#include "foundation/async/WithTimeout.h"
#include "room/session/RoomApi.h"
#include "room/session/RoomSessionStore.h"

namespace tarnwick {

AsyncResult<void> leaveCurrentRoom(RoomSessionStore& store, RoomApi& api, Scheduler& scheduler) {
    const std::optional<ActiveRoom> room = store.activeRoom();
    const std::optional<QString> token = store.sessionToken();
    // Started before the store is cleared: the request carries the session that is going away.
    std::optional<AsyncResult<void>> request;
    if (room && token)
        request.emplace(api.leave(room->id, *token));
    store.leaveRoom();
    if (request) {
        // Its failure and its time-out are the same to us: nothing is left to undo.
        (void)co_await withTimeout(scheduler, kLeaveTimeLimit, std::move(*request),
                                   AppError::make(ErrorKind::Timeout, QString()));
    }
    co_return Result<void>();
}

} // namespace tarnwick
