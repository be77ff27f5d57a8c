// SPDX-License-Identifier: MIT
#include "devservice/api/Endpoints.h"
#include "devservice/domain/ServiceCore.h"

namespace tarnwick::devservice::api {

namespace {

// A query value that must be a whole number in range when present.
std::optional<int> numberParam(const http::HttpRequest& request, const QString& key, int fallback, int min,
                               int max, FieldErrors& errors) {
    // An absent key is not an error and gives the fallback. A present value that fails toInt or
    // falls outside min..max is recorded under its key and gives nullopt. For example, page=0 with
    // bounds 1 and 100000 records "Must be a whole number between 1 and 100000".
    if (!request.query.hasQueryItem(key))
        return fallback;
    bool ok = false;
    const int value = request.queryValue(key).toInt(&ok);
    if (!ok || value < min || value > max) {
        errors[key].append(QStringLiteral("Must be a whole number between %1 and %2").arg(min).arg(max));
        return std::nullopt;
    }
    return value;
}

} // namespace

// None of these routes calls roomCaller, so the zone list, the room list and a single room can be
// read without a room session.
void installDirectory(RestApi& api, ServiceCore& core) {
    api.add("GET", QStringLiteral("/zones"),
            [&core](const ApiCall&) -> ApiResult { return ApiReply::ok(core.directory.zonesJson()); });

    api.add(
        "GET", QStringLiteral("/rooms"),
        [&core](const ApiCall& call) -> ApiResult {
            const http::HttpRequest& request = call.request();
            FieldErrors errors;
            Directory::Query query;
            query.zone = request.queryValue(QStringLiteral("zone")).trimmed();
            query.search = request.queryValue(QStringLiteral("search")).trimmed();
            // An over-long search only records an error and the checks go on. This way search,
            // page and size problems are reported together in one refusal.
            if (query.search.size() > 100)
                errors[QStringLiteral("search")].append(QStringLiteral("Must be at most 100 characters"));
            // value_or only fills the query. If any error was recorded, the check below returns
            // before directory.list is called, so a fallback never stands in for bad input.
            query.page = numberParam(request, QStringLiteral("page"), 1, 1, 100000, errors).value_or(1);
            query.size = numberParam(request, QStringLiteral("size"), 20, 1, 100, errors).value_or(20);
            if (!errors.isEmpty())
                return std::unexpected(ServiceError::invalid(errors));
            TW_TRY(page, core.directory.list(query));
            return ApiReply::ok(*page);
        },
        Wrap::Wrapped);

    api.add("GET", QStringLiteral("/rooms/{roomId}"), [&core](const ApiCall& call) -> ApiResult {
        TW_TRY(id, call.id(QStringLiteral("roomId"), QStringLiteral("ROOM_NOT_FOUND")));
        // A malformed id and a missing room both answer ROOM_NOT_FOUND, so the client cannot tell
        // them apart.
        const Room* room = core.directory.room(*id);
        if (!room)
            return fail(QStringLiteral("ROOM_NOT_FOUND"));
        return ApiReply::ok(room->toJson());
    });
}

} // namespace tarnwick::devservice::api
