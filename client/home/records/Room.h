// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/json/JsonReader.h"
#include "foundation/json/PageEnvelope.h"

#include <QString>
#include <optional>

namespace tarnwick {

/// One room of the directory, as GET /rooms lists it.
struct Room {
    QString id;
    QString title;
    std::optional<QString> topic;
    QString zone;
    bool isFeatured = false;
    qint64 capacity = 1;
    qint64 onlineCount = 0;
    bool allowGuests = true;
    bool isLocked = false;

    friend bool operator==(const Room&, const Room&) = default;
};

Room decodeRoom(const JsonReader& reader);
/// The answer of GET /rooms: the pagination envelope of rooms.
Page<Room> decodeRoomPage(const JsonReader& reader);

} // namespace tarnwick
