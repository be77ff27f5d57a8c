// SPDX-License-Identifier: MIT
#include "home/records/Room.h"

namespace tarnwick {

// Reads one room from a JSON reader field by field. The capacity must be at least 1 and the online
// count at least 0, and a missing isLocked counts as false. decodeRoomPage reads the pagination
// envelope of rooms with it.
Room decodeRoom(const JsonReader& r) {
    return Room{
        .id = r.uuid(u"id"),
        .title = r.text(u"title"),
        .topic = r.optionalText(u"topic"),
        .zone = r.text(u"zone"),
        .isFeatured = r.boolean(u"isFeatured"),
        .capacity = r.integer(u"capacity", {.min = 1}),
        .onlineCount = r.integer(u"onlineCount", {.min = 0}),
        .allowGuests = r.boolean(u"allowGuests"),
        // Older answers leave it out: such a room is open.
        .isLocked = r.optional(u"isLocked", [](const JsonReader& locked) { return locked.asBoolean(); })
                        .value_or(false),
    };
}

Page<Room> decodeRoomPage(const JsonReader& r) {
    return decodePage(r, decodeRoom);
}

} // namespace tarnwick
