// SPDX-License-Identifier: MIT
#include "devservice/api/Endpoints.h"
#include "devservice/domain/AccountService.h"
#include "devservice/domain/JsonCheck.h"
#include "devservice/domain/Permissions.h"

#include <QJsonArray>

namespace tarnwick::devservice::api {

namespace {

// Passwords being set need 8 to 256 characters and are not trimmed, so leading or trailing spaces
// count toward the length.
constexpr JsonCheck::Text kNewPassword{.min = 8, .max = 256, .trim = false};
// Passwords that are only checked need just one character, up to the same 256.
constexpr JsonCheck::Text kAnyPassword{.min = 1, .max = 256, .trim = false};

// An accountId that is not a UUID answers ACCOUNT_NOT_FOUND, the same code the rank route gives
// for an account missing from the room.
Result<QUuid> accountOf(const ApiCall& call) {
    return call.id(QStringLiteral("accountId"), QStringLiteral("ACCOUNT_NOT_FOUND"));
}

} // namespace

// The handlers capture membership and accounts by reference, so both must outlive the routes; each
// route resolves the caller first, so a refusal there comes before any body is read.
void installAccounts(RestApi& api, Membership& membership, AccountService& accounts) {
    const QString base = QStringLiteral("/rooms/{roomId}/accounts");

    api.add("GET", base, [&](const ApiCall& call) -> ApiResult {
        TW_TRY(caller, roomCaller(call, membership));
        TW_TRY(list, accounts.list(*caller));
        return ApiReply::ok(*list);
    });
    api.add(
        "POST", base,
        [&](const ApiCall& call) -> ApiResult {
            TW_TRY(caller, roomCaller(call, membership));
            TW_TRY(body, call.body());
            TW_TRY(change, AccountChange::fromJson(*body, true));
            TW_TRY(account, accounts.create(*caller, *change));
            return ApiReply::created(*account);
        },
        Wrap::Wrapped);
    api.add("PUT", base + QStringLiteral("/{accountId}"), [&](const ApiCall& call) -> ApiResult {
        TW_TRY(caller, roomCaller(call, membership));
        TW_TRY(accountId, accountOf(call));
        TW_TRY(body, call.body());
        TW_TRY(change, AccountChange::fromJson(*body, false));
        TW_TRY(account, accounts.update(*caller, *accountId, *change));
        return ApiReply::ok(*account);
    });
    api.add("PUT", base + QStringLiteral("/{accountId}/rank"), [&](const ApiCall& call) -> ApiResult {
        TW_TRY(caller, roomCaller(call, membership));
        TW_TRY(accountId, accountOf(call));
        TW_TRY(body, call.body());
        // Looked up in the caller's own room, so an account of another room is not found here.
        const Account* current = caller->room.account(*accountId);
        if (!current)
            return fail(QStringLiteral("ACCOUNT_NOT_FOUND"));
        // Only the rank changes; the rest of the account stays as it is.
        QJsonObject whole = current->toJson();
        // A body without rank inserts an undefined value, which removes the key and leaves
        // fromJson to judge the missing rank.
        whole.insert(QStringLiteral("rank"), body->value(QStringLiteral("rank")));
        // The flag survives only if it was already set and the rank stays MASTER: a flagged
        // account moved to any other rank, or given a non-string rank, loses it, and this route
        // never sets it.
        whole.insert(QStringLiteral("isMasterGirl"),
                     current->masterGirl && body->value(QStringLiteral("rank")) == QLatin1String("MASTER"));
        TW_TRY(change, AccountChange::fromJson(whole, false));
        TW_TRY(account, accounts.update(*caller, *accountId, *change));
        return ApiReply::ok(*account);
    });
    api.add("PUT", base + QStringLiteral("/{accountId}/password"), [&](const ApiCall& call) -> ApiResult {
        TW_TRY(caller, roomCaller(call, membership));
        TW_TRY(accountId, accountOf(call));
        TW_TRY(body, call.body());
        // The check gathers problems as fields are read, so the single ok test covers every field
        // read before it.
        JsonCheck check(*body);
        const QString password = check.string(QStringLiteral("newPassword"), kNewPassword);
        if (!check.ok())
            return std::unexpected(check.error());
        TW_CHECK(accounts.setPassword(*caller, *accountId, password));
        return ApiReply::noContent();
    });
    api.add("DELETE", base + QStringLiteral("/{accountId}"), [&](const ApiCall& call) -> ApiResult {
        TW_TRY(caller, roomCaller(call, membership));
        TW_TRY(accountId, accountOf(call));
        TW_CHECK(accounts.remove(*caller, *accountId));
        return ApiReply::noContent();
    });
    // Needs only a room caller; each entry pairs a permission key with its floor's wire name.
    api.add("GET", base + QStringLiteral("/permissions/catalogue"), [&](const ApiCall& call) -> ApiResult {
        TW_TRY(caller, roomCaller(call, membership));
        QJsonArray catalogue;
        for (const auto& [key, floor] : permissions::entries())
            catalogue.append(
                QJsonObject{{QStringLiteral("key"), key}, {QStringLiteral("floor"), wireName(floor)}});
        return ApiReply::ok(catalogue);
    });

    api.add("PUT", QStringLiteral("/rooms/{roomId}/me/password"), [&](const ApiCall& call) -> ApiResult {
        TW_TRY(caller, roomCaller(call, membership));
        TW_TRY(body, call.body());
        JsonCheck check(*body);
        // The current password only has to be present here; it is not compared in this handler.
        const QString current = check.string(QStringLiteral("currentPassword"), kAnyPassword);
        const QString replacement = check.string(QStringLiteral("newPassword"), kNewPassword);
        if (!check.ok())
            return std::unexpected(check.error());
        TW_CHECK(accounts.changeOwnPassword(*caller, current, replacement));
        return ApiReply::noContent();
    });
    api.add("PUT", QStringLiteral("/rooms/{roomId}/room-password"), [&](const ApiCall& call) -> ApiResult {
        TW_TRY(caller, roomCaller(call, membership));
        TW_TRY(body, call.body());
        JsonCheck check(*body);
        // Read like the current password above, while the new room password must meet the same
        // 8-character rule as other new passwords.
        const QString root = check.string(QStringLiteral("rootPassword"), kAnyPassword);
        const QString replacement = check.string(QStringLiteral("newRoomPassword"), kNewPassword);
        if (!check.ok())
            return std::unexpected(check.error());
        TW_CHECK(accounts.changeRoomPassword(*caller, root, replacement));
        return ApiReply::noContent();
    });
}

} // namespace tarnwick::devservice::api
