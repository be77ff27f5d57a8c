// SPDX-License-Identifier: MIT
#include "devservice/api/Endpoints.h"
#include "devservice/domain/BanService.h"
#include "devservice/domain/GateService.h"
#include "devservice/domain/JsonCheck.h"

#include <QJsonArray>

namespace tarnwick::devservice::api {

namespace {

// 525600 is 365 × 24 × 60, the minutes in a 365-day year.
constexpr int kLongestMinutes = 525600;

// A knockId that does not parse answers KNOCK_NOT_FOUND, the same code the gate uses for a knock
// that does not exist.
Result<QUuid> knockOf(const ApiCall& call) {
    return call.id(QStringLiteral("knockId"), QStringLiteral("KNOCK_NOT_FOUND"));
}

} // namespace

// Each knock route resolves the room caller before the knock id. A bad token is therefore refused
// even when the knock id is malformed.
void installGate(RestApi& api, Membership& membership, GateService& gate) {
    const QString knocks = QStringLiteral("/rooms/{roomId}/knocks");

    api.add("GET", knocks, [&](const ApiCall& call) -> ApiResult {
        TW_TRY(caller, roomCaller(call, membership));
        // Whether the caller may see the knock list is decided inside gate.knocks, not here.
        TW_TRY(list, gate.knocks(*caller));
        return ApiReply::ok(*list);
    });
    api.add("POST", knocks + QStringLiteral("/{knockId}/accept"), [&](const ApiCall& call) -> ApiResult {
        TW_TRY(caller, roomCaller(call, membership));
        TW_TRY(knockId, knockOf(call));
        TW_CHECK(gate.accept(*caller, *knockId));
        return ApiReply::noContent();
    });
    api.add("POST", knocks + QStringLiteral("/{knockId}/reject"), [&](const ApiCall& call) -> ApiResult {
        TW_TRY(caller, roomCaller(call, membership));
        TW_TRY(knockId, knockOf(call));
        TW_CHECK(gate.reject(*caller, *knockId));
        return ApiReply::noContent();
    });
    api.add(
        "POST", knocks + QStringLiteral("/{knockId}/ban"),
        [&](const ApiCall& call) -> ApiResult {
            TW_TRY(caller, roomCaller(call, membership));
            TW_TRY(knockId, knockOf(call));
            TW_TRY(body, call.body());
            JsonCheck check(*body);
            // Only the exact upper-case words DEVICE or ADDRESS pass. The bans list below instead
            // defaults its query scope to lower-case "device".
            const QString scope =
                check.oneOf(QStringLiteral("scope"), {QStringLiteral("DEVICE"), QStringLiteral("ADDRESS")});
            // Zero and values above kLongestMinutes are refused. A null minutes reaches gate.ban
            // as an empty optional.
            const auto minutes = check.nullableInteger(QStringLiteral("minutes"), 1, kLongestMinutes);
            if (!check.ok())
                return std::unexpected(check.error());
            TW_TRY(ban, gate.ban(*caller, *knockId, scope, minutes));
            // A successful ban answers with created and the ban record.
            return ApiReply::created(*ban);
        },
        Wrap::Wrapped);
}

void installBans(RestApi& api, Membership& membership, BanService& bans) {
    const QString room = QStringLiteral("/rooms/{roomId}");

    api.add("GET", room + QStringLiteral("/bans"), [&](const ApiCall& call) -> ApiResult {
        TW_TRY(caller, roomCaller(call, membership));
        // The default "device" is used only when scope is absent from the query. A present but
        // empty value, as in ?scope=, is passed on as an empty string, and bans.list decides what
        // it means.
        const QString scope = call.request().query.hasQueryItem(QStringLiteral("scope"))
                                  ? call.request().queryValue(QStringLiteral("scope"))
                                  : QStringLiteral("device");
        TW_TRY(list, bans.list(*caller, scope));
        return ApiReply::ok(*list);
    });
    api.add("DELETE", room + QStringLiteral("/bans/{banId}"), [&](const ApiCall& call) -> ApiResult {
        TW_TRY(caller, roomCaller(call, membership));
        TW_TRY(banId, call.id(QStringLiteral("banId"), QStringLiteral("BAN_NOT_FOUND")));
        TW_CHECK(bans.lift(*caller, *banId));
        return ApiReply::noContent();
    });
    api.add("GET", room + QStringLiteral("/country-blocks"), [&](const ApiCall& call) -> ApiResult {
        TW_TRY(caller, roomCaller(call, membership));
        TW_TRY(list, bans.countryBlocks(*caller));
        return ApiReply::ok(*list);
    });
    api.add(
        "POST", room + QStringLiteral("/country-blocks"),
        [&](const ApiCall& call) -> ApiResult {
            TW_TRY(caller, roomCaller(call, membership));
            TW_TRY(body, call.body());
            JsonCheck check(*body);
            // The code must be exactly two characters. Its case and letters are not checked here.
            const QString code = check.string(QStringLiteral("countryCode"), {.min = 2, .max = 2});
            if (!check.ok())
                return std::unexpected(check.error());
            TW_TRY(block, bans.blockCountry(*caller, code));
            return ApiReply::created(*block);
        },
        Wrap::Wrapped);
    api.add(
        "DELETE", room + QStringLiteral("/country-blocks/{blockId}"), [&](const ApiCall& call) -> ApiResult {
            TW_TRY(caller, roomCaller(call, membership));
            // A malformed blockId answers COUNTRY_BLOCK_NOT_FOUND, matching the code for a block
            // that does not exist.
            TW_TRY(blockId, call.id(QStringLiteral("blockId"), QStringLiteral("COUNTRY_BLOCK_NOT_FOUND")));
            TW_CHECK(bans.unblockCountry(*caller, *blockId));
            return ApiReply::noContent();
        });
}

} // namespace tarnwick::devservice::api
