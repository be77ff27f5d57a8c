// SPDX-License-Identifier: MIT
#include "home/queries/RoomQueries.h"

#include "foundation/http/HttpClient.h"

namespace tarnwick {
namespace {

// Builds the directory's two queries. Each key comes from the shared "rooms" key scope, and each
// fetch is a GET sent without authorization whose answer is decoded before it is returned. Both
// queries share the fresh time and refetch interval, and the room list also keeps its previous
// page while a new key loads. The list's key and its request are both derived from the same
// RoomListParams, so equal parameters give equal keys and equal query strings.
const QueryKeys& roomKeys() {
    static const QueryKeys keys(QStringLiteral("rooms"));
    return keys;
}

// The answer is decoded here, once: the cache holds the record, and one that does not decode
// fails the fetch like any other error.
template <class F>
auto fetchDecoded(HttpClient& http, const QString& endpoint, QueryParams params, F decode) {
    RequestOptions options = optionsFor(Authorization::None);
    options.params = std::move(params);
    return http.get(apiPath(endpoint), std::move(decode), std::move(options));
}

QueryParams roomListRequest(const RoomListParams& params) {
    // An empty text becomes none, so an empty search or zone is sent as none rather than as an
    // empty value.
    const auto present = [](const QString& text) {
        return text.isEmpty() ? std::nullopt : std::optional(text);
    };
    // The page is fixed at "1" and the size at kRoomPageSize (100), so only the first 100 rooms
    // are ever listed.
    return {
        {QStringLiteral("zone"), params.zone ? present(*params.zone) : std::nullopt},
        {QStringLiteral("search"), present(params.search)},
        {QStringLiteral("page"), QStringLiteral("1")},
        {QStringLiteral("size"), QString::number(kRoomPageSize)},
    };
}

template <class T> Query<T> directoryQuery(QueryKey key, std::function<AsyncResult<T>()> fetch) {
    return Query<T>{
        .key = std::move(key),
        .fetch = std::move(fetch),
        .staleTime = kDirectoryFreshTime,
        .refetchInterval = kDirectoryRefetchInterval,
    };
}

} // namespace

// For example, favourites on with zone "asia" gives zone none. A search for "chess" with "asia"
// selected gives zone none and search "chess". With neither, the result is zone "asia" with an
// empty search.
RoomListParams roomListParams(bool favoritesMode, const QString& search, const QString& selectedZone) {
    if (favoritesMode || !search.isEmpty())
        return {std::nullopt, search};
    return {selectedZone, search};
}

QueryKey zonesKey() {
    return roomKeys().scope({QStringLiteral("zones")});
}

QueryKey roomListKey(const RoomListParams& params) {
    // Without a zone, the key holds JSON null, which keeps "all zones" apart from any zone id. The
    // literal 1 matches the fixed page of the request.
    const QJsonValue zone = params.zone ? QJsonValue(*params.zone) : QJsonValue(QJsonValue::Null);
    return roomKeys().scope({QStringLiteral("list"), zone, params.search, 1, QJsonValue::Null});
}

Query<QList<Zone>> zonesQuery(HttpClient& http) {
    return directoryQuery<QList<Zone>>(
        zonesKey(), [&http] { return fetchDecoded(http, QStringLiteral("zones.list"), {}, decodeZones); });
}

Query<Page<Room>> roomListQuery(HttpClient& http, const RoomListParams& params) {
    Query<Page<Room>> query =
        directoryQuery<Page<Room>>(roomListKey(params), [&http, request = roomListRequest(params)] {
            return fetchDecoded(http, QStringLiteral("rooms.list"), request, decodeRoomPage);
        });
    query.keepPreviousData = true;
    return query;
}

} // namespace tarnwick
