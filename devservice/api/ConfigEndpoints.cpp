// SPDX-License-Identifier: MIT
#include "devservice/api/Endpoints.h"
#include "devservice/domain/JsonCheck.h"
#include "devservice/domain/RoomConfigService.h"

#include <QJsonArray>

namespace tarnwick::devservice::api {

// Every route below first resolves the caller with roomCaller, so a malformed room id or a refused
// token ends the call before the body is read or the service is reached. The lambdas capture
// membership and config by reference, so both must outlive the RestApi.
void installConfig(RestApi& api, Membership& membership, RoomConfigService& config) {
    const QString room = QStringLiteral("/rooms/{roomId}");

    // The settings are read straight from the caller's room without going through the service.
    // Wrap::Wrapped asks for the data and requestId envelope when the API runs in Mixed mode.
    api.add(
        "GET", room + QStringLiteral("/settings"),
        [&](const ApiCall& call) -> ApiResult {
            TW_TRY(caller, roomCaller(call, membership));
            return ApiReply::ok(caller->room.settings.toJson());
        },
        Wrap::Wrapped);
    // No Wrap is passed here, so this route takes add's default. In Mixed mode only Wrap::Wrapped
    // gets the envelope, so this reply's shape can differ from the GET above.
    api.add("PUT", room + QStringLiteral("/settings"), [&](const ApiCall& call) -> ApiResult {
        TW_TRY(caller, roomCaller(call, membership));
        TW_TRY(body, call.body());
        TW_TRY(saved, config.updateSettings(*caller, *body));
        return ApiReply::ok(*saved);
    });

    api.add("GET", room + QStringLiteral("/voice/settings"), [&](const ApiCall& call) -> ApiResult {
        TW_TRY(caller, roomCaller(call, membership));
        return ApiReply::ok(caller->room.voice.toJson());
    });
    api.add(
        "PUT", room + QStringLiteral("/voice/settings"),
        [&](const ApiCall& call) -> ApiResult {
            TW_TRY(caller, roomCaller(call, membership));
            TW_TRY(body, call.body());
            TW_TRY(saved, config.updateVoice(*caller, *body));
            return ApiReply::ok(*saved);
        },
        Wrap::Wrapped);

    api.add(
        "GET", room + QStringLiteral("/lock"),
        [&](const ApiCall& call) -> ApiResult {
            TW_TRY(caller, roomCaller(call, membership));
            return ApiReply::ok(caller->room.lock.toJson());
        },
        Wrap::Wrapped);
    api.add("PUT", room + QStringLiteral("/lock"), [&](const ApiCall& call) -> ApiResult {
        TW_TRY(caller, roomCaller(call, membership));
        TW_TRY(body, call.body());
        TW_TRY(saved, config.updateLock(*caller, *body));
        return ApiReply::ok(*saved);
    });

    // Unlike the plain GETs, which read caller->room directly, the allowed list is fetched through
    // the service and may be refused there.
    api.add("GET", room + QStringLiteral("/lock/allowed"), [&](const ApiCall& call) -> ApiResult {
        TW_TRY(caller, roomCaller(call, membership));
        TW_TRY(list, config.lockAllowed(*caller));
        return ApiReply::ok(*list);
    });
    api.add("PUT", room + QStringLiteral("/lock/allowed"), [&](const ApiCall& call) -> ApiResult {
        TW_TRY(caller, roomCaller(call, membership));
        TW_TRY(body, call.body());
        // The ids are only used after check.ok() passes. A failed check is returned as the error
        // JsonCheck built, so setLockAllowed never sees a bad list.
        JsonCheck check(*body);
        // The key must be accountIds, and 500 is handed to JsonCheck::ids as its bound.
        const QStringList ids = check.ids(QStringLiteral("accountIds"), 500);
        if (!check.ok())
            return std::unexpected(check.error());
        TW_CHECK(config.setLockAllowed(*caller, ids));
        // Success answers with noContent rather than echoing the stored list back.
        return ApiReply::noContent();
    });
}

} // namespace tarnwick::devservice::api
