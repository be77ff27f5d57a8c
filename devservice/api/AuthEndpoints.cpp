// SPDX-License-Identifier: MIT
#include "devservice/api/Endpoints.h"
#include "devservice/domain/UserService.h"

namespace tarnwick::devservice::api {

// The handlers capture users by reference, so it must outlive the routes.
void installAuth(RestApi& api, UserService& users) {
    api.add(
        "POST", QStringLiteral("/auth/login"),
        [&](const ApiCall& call) -> ApiResult {
            TW_TRY(body, call.body());
            TW_TRY(answer, users.login(*body));
            return ApiReply::ok(*answer);
        },
        Wrap::Wrapped);
    api.add("POST", QStringLiteral("/auth/register"), [&](const ApiCall& call) -> ApiResult {
        TW_TRY(body, call.body());
        TW_TRY(answer, users.registerUser(*body));
        // Registration answers 201 Created; login, refresh and me answer 200.
        return ApiReply::created(*answer);
    });
    api.add("POST", QStringLiteral("/auth/refresh"), [&](const ApiCall& call) -> ApiResult {
        TW_TRY(body, call.body());
        // Refresh reads only the body; no bearer token is passed.
        TW_TRY(tokens, users.refresh(*body));
        return ApiReply::ok(*tokens);
    });
    api.add("POST", QStringLiteral("/auth/logout"), [&](const ApiCall& call) -> ApiResult {
        // An empty body counts as an empty object here, and the header token, empty when absent,
        // goes along with it, so logout gets both.
        TW_TRY(body, call.body(true));
        TW_CHECK(users.logout(call.bearerToken(), *body));
        return ApiReply::noContent();
    });
    api.add(
        "GET", QStringLiteral("/auth/me"),
        [&](const ApiCall& call) -> ApiResult {
            // No body is read; a missing or malformed header reaches me as an empty token.
            TW_TRY(user, users.me(call.bearerToken()));
            return ApiReply::ok(*user);
        },
        Wrap::Wrapped);
}

} // namespace tarnwick::devservice::api
