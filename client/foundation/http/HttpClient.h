// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/async/Task.h"
#include "foundation/errors/Normalize.h"
#include "foundation/http/Endpoints.h"
#include "foundation/http/RequestOptions.h"
#include "foundation/http/SingleFlight.h"
#include "foundation/http/TokenStore.h"
#include "foundation/json/JsonReader.h"

#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QUrl>
#include <chrono>
#include <concepts>

namespace tarnwick {

class Scheduler;
class Translator;

/// Registered once by the account session: how to get new tokens, and what to do when that fails.
struct SessionHandlers {
    std::function<AsyncResult<SessionTokens>()> refresh;
    std::function<void()> onSessionExpired;
};

struct HttpClientConfig {
    QUrl baseUrl;                      ///< API_BASE_URL; every path is appended to it
    std::chrono::milliseconds timeout; ///< API_TIMEOUT_MS, per request
};

/// Something that reads a record from a JsonReader.
template <class F>
concept RecordDecoder = std::invocable<F&, const JsonReader&>;

/// A window's client for the service's REST API: JSON bodies, a time-out on the window's scheduler,
/// bearer authorisation with one shared refresh of the account token on 401, the success envelope
/// unwrapped, and every failure turned into one AppError. Certificates are always verified.
class HttpClient {
public:
    HttpClient(HttpClientConfig config, TokenStore& tokens, Scheduler& scheduler,
               const Translator& translator);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    /// A later registration replaces the earlier one.
    void setSessionHandlers(SessionHandlers handlers) { m_handlers = std::move(handlers); }
    bool hasSessionHandlers() const { return m_handlers.refresh && m_handlers.onSessionExpired; }

    // The unwrapped answer unchecked; an empty body is an undefined value. A body of Undefined
    // sends none.
    [[nodiscard]] AsyncResult<QJsonValue> get(ApiPath path, RequestOptions options = {});
    [[nodiscard]] AsyncResult<QJsonValue> post(ApiPath path, QJsonValue body, RequestOptions options = {});
    [[nodiscard]] AsyncResult<QJsonValue> put(ApiPath path, QJsonValue body, RequestOptions options = {});
    [[nodiscard]] AsyncResult<QJsonValue> patch(ApiPath path, QJsonValue body, RequestOptions options = {});
    [[nodiscard]] AsyncResult<QJsonValue> del(ApiPath path, RequestOptions options = {});
    [[nodiscard]] AsyncResult<QJsonValue> send(HttpMethod method, ApiPath path, QJsonValue body,
                                               RequestOptions options);

    // The unwrapped answer read by `decode`; an answer that does not match fails with kind validation.
    template <RecordDecoder F> auto get(ApiPath path, F decode, RequestOptions options = {}) {
        return decoded(get(std::move(path), std::move(options)), std::move(decode));
    }
    template <RecordDecoder F>
    auto post(ApiPath path, QJsonValue body, F decode, RequestOptions options = {}) {
        return decoded(post(std::move(path), std::move(body), std::move(options)), std::move(decode));
    }
    template <RecordDecoder F>
    auto put(ApiPath path, QJsonValue body, F decode, RequestOptions options = {}) {
        return decoded(put(std::move(path), std::move(body), std::move(options)), std::move(decode));
    }
    template <RecordDecoder F>
    auto patch(ApiPath path, QJsonValue body, F decode, RequestOptions options = {}) {
        return decoded(patch(std::move(path), std::move(body), std::move(options)), std::move(decode));
    }
    template <RecordDecoder F> auto del(ApiPath path, F decode, RequestOptions options = {}) {
        return decoded(del(std::move(path), std::move(options)), std::move(decode));
    }

    /// The window's network access, for downloads outside the JSON API (the room chat's pictures).
    QNetworkAccessManager& network() { return m_network; }
    const HttpClientConfig& config() const { return m_config; }

private:
    struct Call;
    using Outcome = std::expected<QJsonValue, Failure>;

    [[nodiscard]] QCoro::Task<Outcome> exchange(const Call& call, std::optional<QString> authorization);
    [[nodiscard]] AsyncResult<SessionTokens> refreshTokens();

    template <RecordDecoder F>
    [[nodiscard]] auto decoded(AsyncResult<QJsonValue> pending, F decode)
        -> AsyncResult<std::invoke_result_t<F&, const JsonReader&>> {
        Result<QJsonValue> answer = co_await std::move(pending);
        if (!answer)
            co_return std::unexpected(answer.error());
        auto record = decodeJson(*answer, decode);
        if (!record)
            co_return std::unexpected(normalize(record.error(), m_translator));
        co_return std::move(*record);
    }

    HttpClientConfig m_config;
    TokenStore& m_tokens;
    Scheduler& m_scheduler;
    const Translator& m_translator;
    QNetworkAccessManager m_network;
    SessionHandlers m_handlers;
    SingleFlight<SessionTokens> m_refreshFlight;
};

} // namespace tarnwick
