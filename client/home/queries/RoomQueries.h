// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/json/PageEnvelope.h"
#include "foundation/query/Query.h"
#include "home/records/Room.h"
#include "home/records/Zone.h"

#include <QString>
#include <chrono>
#include <optional>

namespace tarnwick {

class HttpClient;

/// How long the directory's answers count as fresh, and how often they are fetched again while
/// the window is on screen.
inline constexpr std::chrono::milliseconds kDirectoryFreshTime{15000};
inline constexpr std::chrono::milliseconds kDirectoryRefetchInterval{30000};
/// The room list reads the first page only, this long.
inline constexpr int kRoomPageSize = 100;

/// What the room list is asked for.
struct RoomListParams {
    std::optional<QString> zone; ///< none: all zones
    QString search;              ///< trimmed; empty: no search

    friend bool operator==(const RoomListParams&, const RoomListParams&) = default;
};

/// The favourites view and a search span all zones; otherwise the selected zone's rooms.
RoomListParams roomListParams(bool favoritesMode, const QString& search, const QString& selectedZone);

/// ["rooms", "zones"]
QueryKey zonesKey();
/// ["rooms", "list", zone or null, search, 1, null]
QueryKey roomListKey(const RoomListParams& params);

/// GET /zones, decoded into zones; an answer that is not a list of zones fails the query.
Query<QList<Zone>> zonesQuery(HttpClient& http);
/// GET /rooms for the parameters, page 1 of 100, decoded into a page of rooms. While a new key
/// loads, the previous page stays on show.
Query<Page<Room>> roomListQuery(HttpClient& http, const RoomListParams& params);

} // namespace tarnwick
