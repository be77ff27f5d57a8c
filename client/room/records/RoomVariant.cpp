// SPDX-License-Identifier: MIT
#include "room/records/RoomVariant.h"

#include "foundation/settings/Settings.h"

namespace tarnwick {

RoomVariant roomVariant(const QString& roomId, const Settings& settings) {
    // An unset salesRoomId or an empty roomId both give Default, so an empty id can never match
    // the sales room.
    const bool sales = settings.salesRoomId && !roomId.isEmpty() && *settings.salesRoomId == roomId;
    return sales ? RoomVariant::Sales : RoomVariant::Default;
}

} // namespace tarnwick
