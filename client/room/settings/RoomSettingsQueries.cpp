// SPDX-License-Identifier: MIT
#include "room/settings/RoomSettingsQueries.h"

#include "foundation/errors/Normalize.h"
#include "foundation/http/HttpClient.h"
#include "foundation/query/QueryCache.h"

namespace tarnwick {
namespace {

// Built once on first use. The "room-management" prefix is shared by the settings key and the
// mutation key.
const QueryKeys& managementKeys() {
    static const QueryKeys keys(QStringLiteral("room-management"));
    return keys;
}

// The route is named "rooms.settings" and filled with the room id as its roomId parameter.
ApiPath settingsPath(const QString& roomId) {
    return apiPath(u"rooms.settings", {{QStringLiteral("roomId"), roomId}});
}

// Every argument is taken by value, so it stays alive across the co_await. A record that does not
// decode fails with a translated, normalized error before any request is sent. After a successful
// save, the service's own copy is put into the cache under roomSettingsKey, so the room window and
// the management window both see it.
[[nodiscard]] AsyncResult<QJsonValue> saveFromVariables(HttpClient& http, QPointer<QueryCache> cache,
                                                        const Translator& translator, QString roomId,
                                                        QString token, QJsonValue variables) {
    Decoded<RoomSettings> settings = RoomSettings::decode(variables);
    if (!settings)
        co_return std::unexpected(normalize(settings.error(), translator));
    Result<RoomSettings> saved =
        co_await updateRoomSettings(http, roomId, std::move(token), std::move(*settings));
    if (!saved)
        co_return std::unexpected(saved.error());
    // The window may have gone while the answer was on its way.
    if (cache)
        cache->setQueryData(roomSettingsKey(roomId), *saved);
    co_return saved->toJson();
}

} // namespace

QueryKey roomSettingsKey(const QString& roomId) {
    return managementKeys().scope({QStringLiteral("settings"), roomId});
}

// The fetch lambda copies roomId and token but holds http by reference, so the HttpClient must
// outlive every fetch of this query.
Query<RoomSettings> roomSettingsQuery(HttpClient& http, const QString& roomId, const QString& token) {
    return Query<RoomSettings>{
        .key = roomSettingsKey(roomId),
        .fetch =
            [&http, roomId, token] {
                return http.get(settingsPath(roomId), &RoomSettings::read,
                                optionsFor(Authorization::Room, token));
            },
    };
}

AsyncResult<RoomSettings> updateRoomSettings(HttpClient& http, QString roomId, QString token,
                                             RoomSettings settings) {
    // The whole record is sent, not a partial change, and the answer is checked by the same read
    // that the query uses.
    return http.put(settingsPath(roomId), settings.toJson(), &RoomSettings::read,
                    optionsFor(Authorization::Room, token));
}

// The cache is captured through a QPointer so that a save finishing after the cache is gone skips
// the cache update; http and translator are held by reference.
MutationOptions updateRoomSettingsMutation(HttpClient& http, QueryCache& cache, const Translator& translator,
                                           const QString& roomId, const QString& token) {
    return MutationOptions{
        .key = managementKeys().scope({QStringLiteral("updateSettings"), roomId}),
        .action =
            [&http, &translator, cache = QPointer<QueryCache>(&cache), roomId, token](QJsonValue variables) {
                return saveFromVariables(http, cache, translator, roomId, token, std::move(variables));
            },
    };
}

} // namespace tarnwick
