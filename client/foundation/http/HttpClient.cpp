// SPDX-License-Identifier: MIT
#include "foundation/http/HttpClient.h"

#include "foundation/errors/HttpFailure.h"
#include "foundation/logging/Logger.h"
#include "foundation/timing/Timer.h"

#include <QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QPointer>

namespace tarnwick {

// The request kept whole, so that the repeat after a token refresh reuses the same method, path,
// body and options; only the authorization passed to exchange differs between the two tries.
struct HttpClient::Call {
    HttpMethod method;
    QString path;
    QJsonValue body;
    RequestOptions options;
};

namespace {

// Made on first use as a function-local static, then shared by every later call.
const Logger& httpLog() {
    static const Logger logger = Logger::app().child(u"http");
    return logger;
}

// Deleter for the reply's unique_ptr: hands the object to deleteLater, so it is destroyed from the
// event loop after the coroutine lets go of it rather than at once.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

// Each key and value is percent-encoded on its own and joined as "key=value" with '&', in list
// order; a pair whose value is absent is dropped, so [("q","a b"), ("page", none)] gives
// "q=a%20b", and an all-absent or empty list gives "".
QString encodedQuery(const QueryParams& params) {
    QStringList pairs;
    for (const auto& [key, value] : params) {
        if (value) {
            pairs << QString::fromLatin1(QUrl::toPercentEncoding(key) + '=' +
                                         QUrl::toPercentEncoding(*value));
        }
    }
    return pairs.join(u'&');
}

// Any JSON value may stand at the top, which QJsonDocument alone does not read.
std::optional<QJsonValue> parseJsonValue(const QByteArray& body) {
    QJsonParseError error{};
    // Wrapping the body in brackets lets QJsonDocument read a bare scalar: `42` becomes `[42]`, an
    // array of one.
    const QJsonDocument document = QJsonDocument::fromJson('[' + body + ']', &error);
    // Exactly one element is required: a body of `1,2` parses as two elements and a blank body as
    // none, and both are refused.
    if (error.error != QJsonParseError::NoError || document.array().size() != 1)
        return std::nullopt;
    return document.array().first();
}

// A 2xx answer: the plain value, or the `data` of a {data, requestId} envelope; nothing when empty.
std::expected<QJsonValue, Failure> successValue(const QByteArray& body) {
    // A body with no bytes yields Undefined, which callers can tell apart from a JSON null.
    if (body.isEmpty())
        return QJsonValue(QJsonValue::Undefined);
    const std::optional<QJsonValue> value = parseJsonValue(body);
    // A body that is not JSON is a SchemaFailure whose problem has an empty location.
    if (!value)
        return std::unexpected(SchemaFailure{{SchemaProblem{{}, QStringLiteral("Expected a JSON answer")}}});
    // toObject gives an empty object for arrays and scalars, so those fall through unchanged; only
    // an object holding both `data` and `requestId` is unwrapped, and one with `data` alone is
    // returned whole.
    const QJsonObject object = value->toObject();
    if (object.contains(QLatin1String("data")) && object.contains(QLatin1String("requestId")))
        return object.value(QLatin1String("data"));
    return *value;
}

// Any JSON value as compact text; QJsonDocument alone writes only objects and arrays.
QByteArray jsonText(const QJsonValue& value) {
    // The mirror of parseJsonValue: the value is written as a one-element compact array and the
    // bracket at each end cut off, so the string hi goes out as "hi", quotes included.
    return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).sliced(1).chopped(1);
}

// The refresh request itself is never refreshed, whatever options its caller gave.
bool isRefreshRequest(const QString& path) {
    // Built once, on the first call, and then compared as whole text with each call's path.
    static const QString refreshPath = apiPath(u"auth.refresh").value();
    return path == refreshPath;
}

// Only an HttpAnswer with status 401 counts; any other failure never starts a refresh.
bool isUnauthorized(const std::expected<QJsonValue, Failure>& outcome) {
    if (outcome)
        return false;
    const auto* answer = std::get_if<HttpAnswer>(&outcome.error());
    return answer && answer->status == 401;
}

} // namespace

HttpClient::HttpClient(HttpClientConfig config, TokenStore& tokens, Scheduler& scheduler,
                       const Translator& translator)
    : m_config(std::move(config))
    , m_tokens(tokens)
    , m_scheduler(scheduler)
    , m_translator(translator) {
    // Replies stay ours until their coroutine is done with them.
    m_network.setAutoDeleteReplies(false);
}

HttpClient::~HttpClient() = default;

// get and del pass Undefined, which exchange sends as an empty body.
AsyncResult<QJsonValue> HttpClient::get(ApiPath path, RequestOptions options) {
    return send(HttpMethod::Get, std::move(path), QJsonValue::Undefined, std::move(options));
}

AsyncResult<QJsonValue> HttpClient::post(ApiPath path, QJsonValue body, RequestOptions options) {
    return send(HttpMethod::Post, std::move(path), std::move(body), std::move(options));
}

AsyncResult<QJsonValue> HttpClient::put(ApiPath path, QJsonValue body, RequestOptions options) {
    return send(HttpMethod::Put, std::move(path), std::move(body), std::move(options));
}

AsyncResult<QJsonValue> HttpClient::patch(ApiPath path, QJsonValue body, RequestOptions options) {
    return send(HttpMethod::Patch, std::move(path), std::move(body), std::move(options));
}

AsyncResult<QJsonValue> HttpClient::del(ApiPath path, RequestOptions options) {
    return send(HttpMethod::Delete, std::move(path), QJsonValue::Undefined, std::move(options));
}

AsyncResult<QJsonValue> HttpClient::send(HttpMethod method, ApiPath path, QJsonValue body,
                                         RequestOptions options) {
    // A path that could not be built fails before any network traffic, normalised like every other
    // failure.
    if (!path)
        co_return std::unexpected(normalize(path.error(), m_translator));
    // A per-call token shuts off both the account token and refresh, so a 401 on a room token
    // never refreshes the account.
    if (options.bearerToken) {
        options.skipAuth = true;
        options.skipRefresh = true;
    }
    // The header comes from the explicit token, else nothing under skipAuth, else the account
    // token as it stands now, which may itself be none when no one is signed in.
    const std::optional<QString> authorization =
        options.bearerToken ? options.bearerToken
                            : (options.skipAuth ? std::nullopt : m_tokens.accessToken());
    const Call call{method, *path, std::move(body), std::move(options)};

    Outcome outcome = co_await exchange(call, authorization);
    // Read from call.options, after the bearer override above has set both flags.
    const bool mayRefresh =
        !call.options.skipAuth && !call.options.skipRefresh && !isRefreshRequest(call.path);
    if (mayRefresh && isUnauthorized(outcome)) {
        // Concurrent 401s share one refresh: if three requests fail together, the first runs
        // refreshTokens and the other two await its result, then each repeats once with the new
        // token.
        const Result<SessionTokens> tokens = co_await m_refreshFlight.run([this] { return refreshTokens(); });
        // When refresh fails, the session-expired handler runs and the caller gets the original
        // 401 failure, not the refresh's own error.
        if (!tokens) {
            httpLog().warn(QStringLiteral("Token refresh failed; ending session"),
                           tokens.error().toLogContext());
            if (m_handlers.onSessionExpired)
                m_handlers.onSessionExpired();
            co_return std::unexpected(normalize(outcome.error(), m_translator));
        }
        // One repeat only: its outcome is final, a second 401 included.
        outcome = co_await exchange(call, tokens->accessToken);
    }
    if (!outcome)
        co_return std::unexpected(normalize(outcome.error(), m_translator));
    co_return *outcome;
}

// Without a registered refresh handler this returns a task that fails at once with kind Unknown,
// so SingleFlight still has a task to await; the handler is read at call time, so a later
// registration takes effect.
AsyncResult<SessionTokens> HttpClient::refreshTokens() {
    if (!m_handlers.refresh) {
        return []() -> AsyncResult<SessionTokens> {
            co_return std::unexpected(
                AppError::make(ErrorKind::Unknown, QStringLiteral("No session handlers registered")));
        }();
    }
    return m_handlers.refresh();
}

QCoro::Task<HttpClient::Outcome> HttpClient::exchange(const Call& call,
                                                      std::optional<QString> authorization) {
    // A token already cancelled fails with Cancellation before any request is built.
    const std::optional<CancelToken> signal = call.options.signal;
    if (signal && signal->isCanceled())
        co_return std::unexpected(Failure(Cancellation{}));

    // The fully encoded base address and the already-encoded path are joined as text; apiPath has
    // done the segment encoding.
    QUrl url(m_config.baseUrl.toString(QUrl::FullyEncoded) + call.path, QUrl::StrictMode);
    // The query is set only when non-empty, so the URL gets no bare "?".
    if (const QString query = encodedQuery(call.options.params); !query.isEmpty())
        url.setQuery(query, QUrl::StrictMode);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // The service authorises by bearer token only; no cookie is sent or kept.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    if (authorization)
        request.setRawHeader("Authorization", "Bearer " + authorization->toUtf8());
    // Caller headers are set last, so one with the same name as Authorization or Content-Type
    // replaces it.
    for (const auto& [name, value] : call.options.headers)
        request.setRawHeader(name, value);
    // Undefined sends no bytes, while a JSON null is sent as the text null.
    const QByteArray body = call.body.isUndefined() ? QByteArray() : jsonText(call.body);

    // sendCustomRequest takes the verb as text, so one call serves all five methods; the
    // unique_ptr schedules the reply's deletion on every way out of the coroutine.
    const std::unique_ptr<QNetworkReply, DeleteLater> reply(
        m_network.sendCustomRequest(request, methodVerb(call.method), body));
    // The flag lives in a shared_ptr held by both the timer callback and this frame, and the
    // QPointer keeps abort from being called on a reply already gone.
    const auto timedOut = std::make_shared<bool>(false);
    const QPointer<QNetworkReply> watched(reply.get());
    // The callback marks the time-out before aborting, so the abort's error can be told apart from
    // an ordinary network failure.
    const Timer timeout(m_scheduler, m_config.timeout, [watched, timedOut] {
        *timedOut = true;
        if (watched)
            watched->abort();
    });
    if (signal)
        signal->whenCanceled(reply.get(), [watched] { watched->abort(); });

    // Resumes once the reply has finished, which an abort from the timer or the cancel token also
    // brings about.
    co_await reply.get();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Any reply error or a time-out goes to failureOfReply before the status is looked at.
    if (reply->error() != QNetworkReply::NoError || *timedOut)
        co_return std::unexpected(failureOfReply(*reply, *timedOut));
    // A reply without error whose status lies outside 200 to 299 becomes an HttpAnswer with its
    // status, raw body and headers.
    if (status < 200 || status > 299)
        co_return std::unexpected(Failure(HttpAnswer{status, reply->readAll(), reply->rawHeaderPairs()}));
    // A 2xx body is unwrapped by successValue, which can still fail on text that is not JSON.
    co_return successValue(reply->readAll());
}

} // namespace tarnwick
