// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/query/QueryOptions.h"

#include <QString>
#include <chrono>
#include <optional>

namespace tarnwick {

class HttpClient;
class Translator;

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

/// GET /zones, checked to be a list of zones.
QueryOptions zonesQuery(HttpClient& http, const Translator& translator);
/// GET /rooms for the parameters, page 1 of 100, checked to be a page of rooms. While a new
/// key loads, the previous answer stays on show.
QueryOptions roomListQuery(HttpClient& http, const Translator& translator, const RoomListParams& params);

} // namespace tarnwick
