// SPDX-License-Identifier: MIT
#include "devservice/api/Endpoints.h"
#include "devservice/domain/ChatService.h"
#include "devservice/domain/JsonCheck.h"
#include "devservice/domain/ModerationService.h"

namespace tarnwick::devservice::api {

namespace {

// Mutes and bans are given in minutes, at most a year; null means without end.
constexpr int kLongestMinutes = 525600;

// A participantId that does not parse answers PARTICIPANT_NOT_FOUND, as an unknown participant
// does.
Result<QUuid> targetOf(const ApiCall& call) {
    return call.id(QStringLiteral("participantId"), QStringLiteral("PARTICIPANT_NOT_FOUND"));
}

} // namespace

// Each route resolves the caller before the target id. A malformed target is therefore reported
// only after the token is accepted.
void installModeration(RestApi& api, Membership& membership, ModerationService& moderation,
                       ChatService& chat) {
    const QString participant = QStringLiteral("/rooms/{roomId}/participants/{participantId}");

    api.add("POST", participant + QStringLiteral("/mute"), [&](const ApiCall& call) -> ApiResult {
        TW_TRY(caller, roomCaller(call, membership));
        TW_TRY(targetId, targetOf(call));
        TW_TRY(body, call.body(true));
        JsonCheck check(*body);
        // Zero is refused, and so is anything over kLongestMinutes. A null minutes reaches mute as
        // an empty optional.
        const auto minutes = check.nullableInteger(QStringLiteral("minutes"), 1, kLongestMinutes);
        if (!check.ok())
            return std::unexpected(check.error());
        TW_CHECK(moderation.mute(*caller, *targetId, minutes));
        return ApiReply::noContent();
    });

    api.add("DELETE", participant + QStringLiteral("/mute"), [&](const ApiCall& call) -> ApiResult {
        TW_TRY(caller, roomCaller(call, membership));
        TW_TRY(targetId, targetOf(call));
        TW_CHECK(moderation.unmute(*caller, *targetId));
        return ApiReply::noContent();
    });

    api.add("POST", participant + QStringLiteral("/kick"), [&](const ApiCall& call) -> ApiResult {
        TW_TRY(caller, roomCaller(call, membership));
        TW_TRY(targetId, targetOf(call));
        TW_CHECK(moderation.kick(*caller, *targetId));
        return ApiReply::noContent();
    });

    api.add(
        "POST", participant + QStringLiteral("/ban"),
        [&](const ApiCall& call) -> ApiResult {
            TW_TRY(caller, roomCaller(call, membership));
            TW_TRY(targetId, targetOf(call));
            TW_TRY(body, call.body(true));
            JsonCheck check(*body);
            // The reason may be null or up to 300 characters, with empty allowed at this stage.
            const auto reason = check.nullableString(QStringLiteral("reason"), {.min = 0, .max = 300});
            const auto minutes = check.nullableInteger(QStringLiteral("minutes"), 1, kLongestMinutes);
            if (!check.ok())
                return std::unexpected(check.error());
            TW_TRY(ban, moderation.ban(*caller, *targetId,
                                       reason && !reason->isEmpty() ? reason : std::nullopt, minutes));
            // A successful ban answers with created and the ban record, unlike mute and kick,
            // which answer noContent.
            return ApiReply::created(*ban);
        },
        Wrap::Wrapped);

    api.add("POST", participant + QStringLiteral("/warn"), [&](const ApiCall& call) -> ApiResult {
        TW_TRY(caller, roomCaller(call, membership));
        TW_TRY(targetId, targetOf(call));
        TW_TRY(body, call.body());
        JsonCheck check(*body);
        // Unlike the ban reason, the warning message is required and must be 1 to 300 characters.
        const QString message = check.string(QStringLiteral("message"), {.min = 1, .max = 300});
        if (!check.ok())
            return std::unexpected(check.error());
        TW_CHECK(moderation.warn(*caller, *targetId, message));
        return ApiReply::noContent();
    });

    api.add("DELETE", QStringLiteral("/rooms/{roomId}/chat"), [&](const ApiCall& call) -> ApiResult {
        TW_TRY(caller, roomCaller(call, membership));
        TW_CHECK(chat.clear(*caller));
        return ApiReply::noContent();
    });

    api.add("GET", QStringLiteral("/rooms/{roomId}/chat/images/{imageId}"),
            [&](const ApiCall& call) -> ApiResult {
                TW_TRY(caller, roomCaller(call, membership));
                TW_TRY(imageId, call.id(QStringLiteral("imageId"), QStringLiteral("IMAGE_NOT_FOUND")));
                // The picture is looked up by room alone, so any caller in the room may fetch it.
                // A missing picture answers IMAGE_NOT_FOUND, the same code as a malformed id.
                const auto png = chat.picture(caller->room, *imageId);
                if (!png)
                    return fail(QStringLiteral("IMAGE_NOT_FOUND"));
                // This raw response skips JSON and the envelope, and successResponse adds only
                // x-request-id to it. With private, shared caches should not store the picture,
                // and max-age=3600 lets the browser reuse it for one hour.
                return ApiReply::response(http::HttpResponse::text(200, *png, "image/png")
                                              .withHeader("Cache-Control", "private, max-age=3600"));
            });

    api.add("DELETE", QStringLiteral("/rooms/{roomId}/chat/messages/{messageId}"),
            [&](const ApiCall& call) -> ApiResult {
                TW_TRY(caller, roomCaller(call, membership));
                TW_TRY(messageId, call.id(QStringLiteral("messageId"), QStringLiteral("MESSAGE_NOT_FOUND")));
                // chat.deleteLine decides whether the caller may remove the line. Success answers
                // noContent.
                TW_CHECK(chat.deleteLine(*caller, *messageId));
                return ApiReply::noContent();
            });
}

} // namespace tarnwick::devservice::api
