// SPDX-License-Identifier: MIT
#include "devservice/api/Endpoints.h"
#include "devservice/domain/VoiceService.h"

namespace tarnwick::devservice::api {

namespace {

using SelfAction = Result<void> (VoiceService::*)(const Caller&);
using PlainSelfAction = void (VoiceService::*)(const Caller&);
using StaffAction = Result<void> (VoiceService::*)(const Caller&, const QUuid&);

} // namespace

// Every handler registered here captures membership and voice by reference, so both must outlive
// the routes held by api. The routes live under /rooms/{roomId}/voice.
void installVoice(RestApi& api, Membership& membership, VoiceService& voice) {
    const QString base = QStringLiteral("/rooms/{roomId}/voice");

    // This is the only voice route registered as Wrapped, so in mixed envelope mode only the token
    // answer comes inside data with a requestId.
    api.add(
        "POST", base + QStringLiteral("/token"),
        [&](const ApiCall& call) -> ApiResult {
            TW_TRY(caller, roomCaller(call, membership));
            TW_TRY(token, voice.token(*caller));
            return ApiReply::ok(*token);
        },
        Wrap::Wrapped);
    api.add("POST", base + QStringLiteral("/permissions"), [&](const ApiCall& call) -> ApiResult {
        TW_TRY(caller, roomCaller(call, membership));
        return ApiReply::ok(voice.permissions(*caller));
    });

    // The caller's own places: taking may be refused, giving back always works.
    const auto own = [&](const QString& place, SelfAction take, PlainSelfAction give) {
        // The inner handlers capture take and give by value because own is a local lambda whose
        // parameters end when it returns. Capturing them by reference would leave the routes
        // pointing at dead arguments.
        api.add("POST", base + place, [&membership, &voice, take](const ApiCall& call) -> ApiResult {
            TW_TRY(caller, roomCaller(call, membership));
            // Take actions return Result<void>, so a refusal from VoiceService becomes the answer
            // here. Give actions return void, so the DELETE route below answers with no content
            // whenever the caller resolves.
            TW_CHECK((voice.*take)(*caller));
            return ApiReply::noContent();
        });
        api.add("DELETE", base + place, [&membership, &voice, give](const ApiCall& call) -> ApiResult {
            TW_TRY(caller, roomCaller(call, membership));
            (voice.*give)(*caller);
            return ApiReply::noContent();
        });
    };
    // Each of these three calls registers a POST and DELETE pair for one place, six routes in all.
    own(QStringLiteral("/mic"), &VoiceService::takeMic, &VoiceService::releaseMic);
    own(QStringLiteral("/hand"), &VoiceService::raiseHand, &VoiceService::lowerHand);
    own(QStringLiteral("/camera"), &VoiceService::takeCamera, &VoiceService::releaseCamera);

    // What staff do to someone else's places.
    const auto staff = [&](const QByteArray& method, const QString& place, StaffAction action) {
        // Staff routes add a participantId path segment before the place. The acting caller and
        // the target are resolved separately.
        api.add(method, base + QStringLiteral("/participants/{participantId}") + place,
                [&membership, &voice, action](const ApiCall& call) -> ApiResult {
                    TW_TRY(caller, roomCaller(call, membership));
                    // call.id is given PARTICIPANT_NOT_FOUND as the code for the case where the
                    // segment yields no id.
                    TW_TRY(targetId,
                           call.id(QStringLiteral("participantId"), QStringLiteral("PARTICIPANT_NOT_FOUND")));
                    TW_CHECK((voice.*action)(*caller, *targetId));
                    return ApiReply::noContent();
                });
    };
    // The mic is the only place staff can grant; hand and camera have only DELETE routes here.
    staff("POST", QStringLiteral("/mic"), &VoiceService::grantMic);
    staff("DELETE", QStringLiteral("/mic"), &VoiceService::revokeMic);
    staff("DELETE", QStringLiteral("/hand"), &VoiceService::lowerHandOf);
    staff("DELETE", QStringLiteral("/camera"), &VoiceService::stopCamera);
}

} // namespace tarnwick::devservice::api
