// SPDX-License-Identifier: MIT
#include "devservice/api/Endpoints.h"
#include "devservice/domain/JsonCheck.h"
#include "devservice/domain/SelfService.h"

#include <QJsonArray>

namespace tarnwick::devservice::api {

void installParticipants(RestApi& api, Membership& membership, SelfService& self) {
    api.add("GET", QStringLiteral("/rooms/{roomId}/participants"),
            [&membership](const ApiCall& call) -> ApiResult {
                TW_TRY(caller, roomCaller(call, membership));
                QJsonArray list;
                // The list is built straight from the caller's room with no rank check, so any
                // authorized caller sees every participant's toJson.
                for (const Participant& participant : caller->room.participants)
                    list.append(participant.toJson());
                return ApiReply::ok(list);
            });

    api.add(
        "GET", QStringLiteral("/rooms/{roomId}/participants/{participantId}/info"),
        [&membership](const ApiCall& call) -> ApiResult {
            TW_TRY(caller, roomCaller(call, membership));
            TW_TRY(targetId,
                   call.id(QStringLiteral("participantId"), QStringLiteral("PARTICIPANT_NOT_FOUND")));
            // The rank check runs before the lookup. A non-moderator asking about another id gets
            // RANK_TOO_LOW even if no such participant exists, while asking about oneself always
            // gets past it.
            if (targetId != caller->participant.id && !isModerator(caller->participant.displayRank()))
                return fail(QStringLiteral("RANK_TOO_LOW"));
            // The target is looked up only in the caller's own room, so an id from another room
            // answers PARTICIPANT_NOT_FOUND.
            const Participant* target = caller->room.participant(*targetId);
            if (!target)
                return fail(QStringLiteral("PARTICIPANT_NOT_FOUND"));
            return ApiReply::ok(target->infoJson());
        },
        Wrap::Wrapped);

    api.add("PUT", QStringLiteral("/rooms/{roomId}/me/status"),
            [&membership, &self](const ApiCall& call) -> ApiResult {
                TW_TRY(caller, roomCaller(call, membership));
                TW_TRY(body, call.body());
                JsonCheck check(*body);
                // Only the length, 1 to 20 characters, is checked here. setStatus judges the value
                // itself.
                const QString status = check.string(QStringLiteral("status"), {.min = 1, .max = 20});
                if (!check.ok())
                    return std::unexpected(check.error());
                TW_CHECK(self.setStatus(*caller, status));
                return ApiReply::noContent();
            });

    api.add("PUT", QStringLiteral("/rooms/{roomId}/me/speaker"),
            [&membership, &self](const ApiCall& call) -> ApiResult {
                TW_TRY(caller, roomCaller(call, membership));
                TW_TRY(body, call.body());
                JsonCheck check(*body);
                // muted must be a JSON boolean, or the check fails before the speaker is touched.
                const bool muted = check.boolean(QStringLiteral("muted"));
                if (!check.ok())
                    return std::unexpected(check.error());
                // setSpeakerMuted returns nothing to check, so a valid body always gets noContent.
                self.setSpeakerMuted(*caller, muted);
                return ApiReply::noContent();
            });

    api.add(
        "GET", QStringLiteral("/rooms/{roomId}/me/permissions"),
        [&membership, &self](const ApiCall& call) -> ApiResult {
            TW_TRY(caller, roomCaller(call, membership));
            // The permission strings from SelfService go out as a JSON array under permissions.
            return ApiReply::ok(QJsonObject{
                {QStringLiteral("permissions"), QJsonArray::fromStringList(self.permissions(*caller))}});
        },
        Wrap::Wrapped);
}

} // namespace tarnwick::devservice::api
