// SPDX-License-Identifier: MIT
#include "home/queries/RoomQueries.h"

#include "foundation/errors/Normalize.h"
#include "foundation/http/HttpClient.h"
#include "home/records/Room.h"
#include "home/records/Zone.h"

namespace tarnwick {
namespace {

const QueryKeys& roomKeys() {
    static const QueryKeys keys(QStringLiteral("rooms"));
    return keys;
}

// The cache keeps the answer as JSON; it is checked against its record before it gets there, so
// a malformed answer is a failed fetch rather than a screen that shows nothing.
template <class F>
AsyncResult<QJsonValue> fetchChecked(HttpClient& http, const Translator& translator, QString endpoint,
                                     QueryParams params, F decode) {
    RequestOptions options = optionsFor(Authorization::None);
    options.params = std::move(params);
    Result<QJsonValue> answer = co_await http.get(apiPath(endpoint), std::move(options));
    if (!answer)
        co_return answer;
    if (const auto record = decodeJson(*answer, decode); !record)
        co_return std::unexpected(normalize(record.error(), translator));
    co_return answer;
}

QueryParams roomListRequest(const RoomListParams& params) {
    const auto present = [](const QString& text) {
        return text.isEmpty() ? std::nullopt : std::optional(text);
    };
    return {
        {QStringLiteral("zone"), params.zone ? present(*params.zone) : std::nullopt},
        {QStringLiteral("search"), present(params.search)},
        {QStringLiteral("page"), QStringLiteral("1")},
        {QStringLiteral("size"), QString::number(kRoomPageSize)},
    };
}

QueryOptions directoryQuery(QueryKey key, QueryFetcher fetch) {
    return QueryOptions{
        .key = std::move(key),
        .fetch = std::move(fetch),
        .staleTime = kDirectoryFreshTime,
        .refetchInterval = kDirectoryRefetchInterval,
    };
}

} // namespace

RoomListParams roomListParams(bool favoritesMode, const QString& search, const QString& selectedZone) {
    if (favoritesMode || !search.isEmpty())
        return {std::nullopt, search};
    return {selectedZone, search};
}

QueryKey zonesKey() {
    return roomKeys().scope({QStringLiteral("zones")});
}

QueryKey roomListKey(const RoomListParams& params) {
    const QJsonValue zone = params.zone ? QJsonValue(*params.zone) : QJsonValue(QJsonValue::Null);
    return roomKeys().scope({QStringLiteral("list"), zone, params.search, 1, QJsonValue::Null});
}

QueryOptions zonesQuery(HttpClient& http, const Translator& translator) {
    return directoryQuery(zonesKey(), [&http, &translator] {
        return fetchChecked(http, translator, QStringLiteral("zones.list"), {}, decodeZones);
    });
}

QueryOptions roomListQuery(HttpClient& http, const Translator& translator, const RoomListParams& params) {
    QueryOptions options =
        directoryQuery(roomListKey(params), [&http, &translator, request = roomListRequest(params)] {
            return fetchChecked(http, translator, QStringLiteral("rooms.list"), request, decodeRoomPage);
        });
    options.keepPreviousData = true;
    return options;
}

} // namespace tarnwick
