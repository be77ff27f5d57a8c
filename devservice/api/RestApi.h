// SPDX-License-Identifier: MIT
#pragma once

#include "devservice/api/ApiCall.h"
#include "devservice/http/Responder.h"
#include "devservice/http/Router.h"

#include <functional>

namespace tarnwick::devservice::api {

/// How success answers are dressed: some endpoints wrap their value in `data` with a
/// `requestId`, as the real service does, unless a run asks for one form everywhere.
enum class EnvelopeMode { Mixed, Always, Never };
/// Whether an endpoint wraps its answer in mixed mode.
enum class Wrap { Plain, Wrapped };

/// The REST API under its base path: routes, the success and error envelopes, request ids.
class RestApi {
public:
    static constexpr auto kBasePath = "/api/v1";

    using Handler = std::function<ApiResult(const ApiCall&)>;

    explicit RestApi(EnvelopeMode mode = EnvelopeMode::Mixed);
    // Routes hold a pointer back to the API, so it stays where it was made.
    RestApi(const RestApi&) = delete;
    RestApi& operator=(const RestApi&) = delete;

    void add(const QByteArray& method, const QString& pattern, Handler handler, Wrap wrap = Wrap::Plain);
    /// Whether a path belongs to the API.
    static bool owns(const QString& path);
    /// Answers one request whose path the API owns.
    void handle(const http::HttpRequest& request, const http::Responder& responder) const;

    /// The error envelope with the code's status and the request id in body and header.
    static http::HttpResponse errorResponse(const ServiceError& error, const QString& requestId);
    static QString newRequestId();

private:
    EnvelopeMode m_mode;
    http::Router m_router;

    http::HttpResponse successResponse(const ApiReply& reply, Wrap wrap, const QString& requestId) const;
};

} // namespace tarnwick::devservice::api
