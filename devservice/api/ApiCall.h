// SPDX-License-Identifier: MIT
#pragma once

#include "devservice/domain/ServiceError.h"
#include "devservice/http/HttpRequest.h"
#include "devservice/http/HttpResponse.h"
#include "devservice/http/Router.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QUuid>
#include <optional>

namespace tarnwick::devservice::api {

/// What an endpoint answers when it succeeds: a JSON value (or nothing) and its status, or a
/// ready-made response for bodies that are not JSON (pictures).
struct ApiReply {
    int status = 200;
    std::optional<QJsonValue> value;
    std::optional<http::HttpResponse> raw;

    static ApiReply ok(QJsonValue value) { return ApiReply{200, std::move(value), {}}; }
    static ApiReply created(QJsonValue value) { return ApiReply{201, std::move(value), {}}; }
    static ApiReply noContent() { return ApiReply{204, {}, {}}; }
    static ApiReply response(http::HttpResponse response) {
        return ApiReply{response.status, {}, std::move(response)};
    }
};
using ApiResult = Result<ApiReply>;

/// One REST request as an endpoint sees it: the HTTP request, its path values and helpers that
/// turn malformed input into the right refusal.
class ApiCall {
public:
    ApiCall(const http::HttpRequest& request, const http::PathParams& params)
        : m_request(request)
        , m_params(params) {}

    const http::HttpRequest& request() const { return m_request; }
    /// A path value that must be a UUID; anything else is the given not-found code.
    Result<QUuid> id(const QString& name, const QString& notFoundCode) const;
    /// The bearer token of the Authorization header, or empty.
    QString bearerToken() const;
    /// The body as one JSON object (see parseObjectBody).
    Result<QJsonObject> body(bool emptyIsObject = false) const;
    /// Where the request came from, as recorded with sessions and bans.
    QString peerAddress() const;

private:
    const http::HttpRequest& m_request;
    const http::PathParams& m_params;
};

} // namespace tarnwick::devservice::api
