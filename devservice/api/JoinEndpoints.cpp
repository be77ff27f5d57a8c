// SPDX-License-Identifier: MIT
#include "devservice/api/Endpoints.h"
#include "devservice/domain/Membership.h"

namespace tarnwick::devservice::api {

// The room id is parsed before the token is looked at, so a malformed id answers ROOM_NOT_FOUND
// without any token check. The Caller that membership.authorize returns carries the room and
// participant that every room-scoped route reads.
Result<Caller> roomCaller(const ApiCall& call, Membership& membership) {
    TW_TRY(roomId, call.id(QStringLiteral("roomId"), QStringLiteral("ROOM_NOT_FOUND")));
    return membership.authorize(*roomId, call.bearerToken());
}

void installJoining(RestApi& api, Membership& membership) {
    // Join does not use roomCaller, because the joiner has no room session token yet.
    // membership.join decides whether the join succeeds.
    api.add(
        "POST", QStringLiteral("/rooms/{roomId}/join"),
        [&membership](const ApiCall& call) -> ApiResult {
            TW_TRY(roomId, call.id(QStringLiteral("roomId"), QStringLiteral("ROOM_NOT_FOUND")));
            TW_TRY(body, call.body());
            TW_TRY(request, JoinRequest::fromJson(*body));
            // The address is set after fromJson, so join sees the value derived from the device id
            // and the connection's peer address.
            request->address = clientAddress(request->deviceId, call.peerAddress());
            TW_TRY(joined, membership.join(*roomId, *request));
            return ApiReply::ok(*joined);
        },
        Wrap::Wrapped);

    // Knock status and cancel take only the room and knock ids, with no bearer token. Holding the
    // knock id is enough to poll or cancel it.
    api.add("GET", QStringLiteral("/rooms/{roomId}/knocks/{knockId}/status"),
            [&membership](const ApiCall& call) -> ApiResult {
                TW_TRY(roomId, call.id(QStringLiteral("roomId"), QStringLiteral("ROOM_NOT_FOUND")));
                TW_TRY(knockId, call.id(QStringLiteral("knockId"), QStringLiteral("KNOCK_NOT_FOUND")));
                TW_TRY(status, membership.knockStatus(*roomId, *knockId));
                return ApiReply::ok(QJsonObject{{QStringLiteral("status"), *status}});
            });

    api.add("DELETE", QStringLiteral("/rooms/{roomId}/knocks/{knockId}"),
            [&membership](const ApiCall& call) -> ApiResult {
                TW_TRY(roomId, call.id(QStringLiteral("roomId"), QStringLiteral("ROOM_NOT_FOUND")));
                TW_TRY(knockId, call.id(QStringLiteral("knockId"), QStringLiteral("KNOCK_NOT_FOUND")));
                TW_CHECK(membership.cancelKnock(*roomId, *knockId));
                return ApiReply::noContent();
            });

    api.add("POST", QStringLiteral("/rooms/{roomId}/leave"), [&membership](const ApiCall& call) -> ApiResult {
        TW_TRY(caller, roomCaller(call, membership));
        // The result of leave is not checked, so an authorized caller always gets noContent.
        membership.leave(*caller);
        return ApiReply::noContent();
    });
}

} // namespace tarnwick::devservice::api
