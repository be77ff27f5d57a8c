// SPDX-License-Identifier: MIT
#pragma once

#include "api/RestApi.h"

namespace tarnwick::devservice {
struct ServiceCore;
class Membership;
class SelfService;
struct Caller;
} // namespace tarnwick::devservice

namespace tarnwick::devservice::api {

/// The caller of a room-scoped endpoint: the `{roomId}` of the path and the bearer token.
Result<Caller> roomCaller(const ApiCall& call, Membership& membership);

/// GET /zones, GET /rooms, GET /rooms/{roomId}.
void installDirectory(RestApi& api, ServiceCore& core);
/// Join, knock status and cancel, leave.
void installJoining(RestApi& api, Membership& membership);
/// Participant list and information, the caller's own status, room audio and permissions.
void installParticipants(RestApi& api, Membership& membership, SelfService& self);

} // namespace tarnwick::devservice::api
