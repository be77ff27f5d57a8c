// SPDX-License-Identifier: MIT
#include "devservice/api/Endpoints.h"
#include "devservice/domain/JsonCheck.h"
#include "devservice/domain/VoteService.h"

namespace tarnwick::devservice::api {

namespace {

// The three vote-specific routes share this, so a bad voteId segment gets the same VOTE_NOT_FOUND
// code from each of them.
Result<QUuid> voteOf(const ApiCall& call) {
    return call.id(QStringLiteral("voteId"), QStringLiteral("VOTE_NOT_FOUND"));
}

} // namespace

// Registers the vote routes and the broadcast route under /rooms/{roomId}, each first resolving
// the caller for the room.
void installVotes(RestApi& api, Membership& membership, VoteService& votes) {
    const QString base = QStringLiteral("/rooms/{roomId}");

    api.add(
        "POST", base + QStringLiteral("/votes"),
        [&](const ApiCall& call) -> ApiResult {
            TW_TRY(caller, roomCaller(call, membership));
            TW_TRY(body, call.body());
            // All fields are read before check.ok() is tested, and the values read are used only
            // once it holds. One answer can therefore carry the problems of several fields.
            JsonCheck check(*body);
            const QString question = check.string(QStringLiteral("question"), {.min = 1, .max = 200});
            const QStringList options = check.strings(QStringLiteral("options"), 3, 100);
            // When adminsOnly is given no value, false is passed to the check as the value to use.
            const bool adminsOnly = check.boolean(QStringLiteral("adminsOnly"), false);
            if (!check.ok())
                return std::unexpected(check.error());
            // Starting a vote answers created, and the route is Wrapped, so in mixed mode the new
            // vote sits inside data.
            TW_TRY(vote, votes.start(*caller, question, options, adminsOnly));
            return ApiReply::created(*vote);
        },
        Wrap::Wrapped);
    api.add("POST", base + QStringLiteral("/votes/{voteId}/ballots"), [&](const ApiCall& call) -> ApiResult {
        TW_TRY(caller, roomCaller(call, membership));
        TW_TRY(voteId, voteOf(call));
        TW_TRY(body, call.body());
        JsonCheck check(*body);
        // The option index is bounded by 0 and 99 in the check; whether the vote actually has that
        // option is left to ballot.
        const int option = check.integer(QStringLiteral("option"), 0, 99);
        if (!check.ok())
            return std::unexpected(check.error());
        // Unlike start and cancel, ballot takes the room and participant separately rather than
        // the whole caller.
        TW_CHECK(votes.ballot(caller->room, caller->participant, *voteId, option));
        return ApiReply::noContent();
    });
    api.add("POST", base + QStringLiteral("/votes/{voteId}/finish"), [&](const ApiCall& call) -> ApiResult {
        TW_TRY(caller, roomCaller(call, membership));
        TW_TRY(voteId, voteOf(call));
        // The finished vote is the plain body of the answer; this route is not wrapped.
        TW_TRY(finished, votes.finish(caller->room, caller->participant, *voteId));
        return ApiReply::ok(*finished);
    });
    api.add("DELETE", base + QStringLiteral("/votes/{voteId}"), [&](const ApiCall& call) -> ApiResult {
        TW_TRY(caller, roomCaller(call, membership));
        TW_TRY(voteId, voteOf(call));
        TW_CHECK(votes.cancel(*caller, *voteId));
        return ApiReply::noContent();
    });
    api.add(
        "POST", base + QStringLiteral("/broadcast"),
        [&](const ApiCall& call) -> ApiResult {
            TW_TRY(caller, roomCaller(call, membership));
            TW_TRY(body, call.body());
            JsonCheck check(*body);
            // The broadcast message must be 1 to 300 characters; popup and adminsOnly default to
            // false like adminsOnly on votes.
            const QString message = check.string(QStringLiteral("message"), {.min = 1, .max = 300});
            const bool popup = check.boolean(QStringLiteral("popup"), false);
            const bool adminsOnly = check.boolean(QStringLiteral("adminsOnly"), false);
            if (!check.ok())
                return std::unexpected(check.error());
            TW_TRY(announcement, votes.broadcast(*caller, message, popup, adminsOnly));
            return ApiReply::created(*announcement);
        },
        Wrap::Wrapped);
}

} // namespace tarnwick::devservice::api
