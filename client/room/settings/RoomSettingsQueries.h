// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/query/Mutation.h"
#include "foundation/query/Query.h"
#include "room/settings/RoomSettings.h"

#include <QString>

namespace tarnwick {

class HttpClient;
class QueryCache;
class Translator;

/// ["room-management", "settings", roomId]: the room window and the management window keep their
/// copies under the same key.
QueryKey roomSettingsKey(const QString& roomId);

/// getSettings: GET /rooms/{roomId}/settings with the room session token; an answer that is not a
/// room settings record fails the query with kind validation.
Query<RoomSettings> roomSettingsQuery(HttpClient& http, const QString& roomId, const QString& token);

/// updateSettings: PUT /rooms/{roomId}/settings with the whole record; the answer, checked like
/// getSettings's.
[[nodiscard]] AsyncResult<RoomSettings> updateRoomSettings(HttpClient& http, QString roomId, QString token,
                                                           RoomSettings settings);

/// updateSettings as a view-model's change: the variables are a room settings record (toJson); a
/// variable that is not one fails with kind validation before anything is sent. The saved record
/// the service answers replaces the cached copy, and the answer is its JSON.
MutationOptions updateRoomSettingsMutation(HttpClient& http, QueryCache& cache, const Translator& translator,
                                           const QString& roomId, const QString& token);

} // namespace tarnwick
