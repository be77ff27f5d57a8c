// SPDX-License-Identifier: MIT
#include "foundation/hub/Negotiation.h"

#include "foundation/hub/HubFailure.h"
#include "foundation/json/JsonReader.h"
#include "foundation/timing/Timer.h"

#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QUrlQuery>

namespace tarnwick {
namespace {

// Checked at the top of each pass as `redirects > kMaxRedirects`, so the loop posts at most 101
// times: the first request plus 100 followed redirections, and a 101st redirection fails on the
// next pass.
constexpr int kMaxRedirects = 100;

// Deleter for the per-pass reply: deleteLater hands the deletion to the event loop, so leaving a
// pass by co_return or continue does not destroy the reply directly.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

// For example, a detail of "no answer in time" gives "Failed to complete negotiation with the
// server: no answer in time".
QString failedText(const QString& detail) {
    return QStringLiteral("Failed to complete negotiation with the server: %1").arg(detail);
}

// The transport name must be non-empty text, and each entry of transferFormats is read as text.
AvailableTransport decodeTransport(const JsonReader& r) {
    return AvailableTransport{r.text(u"transport", {.minLength = 1}),
                              r.list(u"transferFormats", [](const JsonReader& f) { return f.asText(); })};
}

} // namespace

// The three shapes are tried in order (error, then url, then connection), and the first one
// present ends decoding, so an answer carrying both `error` and `url` decodes as an error.
std::expected<NegotiateAnswer, SchemaFailure> decodeNegotiateAnswer(const QJsonValue& value) {
    return decodeJson(value, [](const JsonReader& r) {
        NegotiateAnswer answer;
        // Reading stops at once when the value is not an object.
        if (!r.expectObject())
            return answer;
        answer.error = r.optionalText(u"error");
        if (answer.error)
            return answer;
        // A redirection reads only `accessToken` besides the url; any connection fields next to it
        // are ignored.
        answer.url = r.optionalText(u"url", {.minLength = 1});
        if (answer.url) {
            answer.accessToken = r.optionalText(u"accessToken");
            return answer;
        }
        // A missing negotiateVersion counts as 0; a present one must be an integer of at least 0.
        answer.negotiateVersion = static_cast<int>(r.optional(u"negotiateVersion", [](const JsonReader& v) {
                                                        return v.asInteger({.min = 0});
                                                    }).value_or(0));
        answer.connectionId = r.text(u"connectionId", {.minLength = 1});
        // At version 0 the token is the id: {"connectionId":"abc"} gives connectionToken "abc".
        // From version 1, a non-empty connectionToken is required.
        answer.connectionToken =
            answer.negotiateVersion >= 1 ? r.text(u"connectionToken", {.minLength = 1}) : answer.connectionId;
        answer.availableTransports = r.list(u"availableTransports", decodeTransport);
        return answer;
    });
}

QUrl negotiateUrl(const QUrl& hubUrl) {
    QUrl url = hubUrl;
    QString path = url.path();
    path += path.endsWith(u'/') ? QStringLiteral("negotiate") : QStringLiteral("/negotiate");
    url.setPath(path);
    QUrlQuery query(url);
    query.removeAllQueryItems(QStringLiteral("negotiateVersion"));
    query.addQueryItem(QStringLiteral("negotiateVersion"), QStringLiteral("1"));
    url.setQuery(query);
    return url;
}

// Any existing `id` item is replaced, so the query never carries two ids.
QUrl transportUrl(const QUrl& hubUrl, const QString& connectionToken) {
    QUrl url = hubUrl;
    QUrlQuery query(url);
    query.removeAllQueryItems(QStringLiteral("id"));
    query.addQueryItem(QStringLiteral("id"), QString::fromLatin1(QUrl::toPercentEncoding(connectionToken)));
    url.setQuery(query);
    return url;
}

QNetworkRequest hubRequest(const QUrl& url, const QString& accessToken) {
    QNetworkRequest request(url);
    // The hub authorises by bearer token only; no cookie is sent or kept.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // With an empty token, no Authorization header is added.
    if (!accessToken.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + accessToken.toUtf8());
    return request;
}

// Each pass posts to the current url and reads the answer. A redirection replaces the url (and the
// token, when one is given) and starts another pass, while an error, a refusal or a connection
// ends the loop. Cancellation is checked before each post and again after each reply.
AsyncResult<Negotiated> negotiate(QNetworkAccessManager& network, Scheduler& scheduler,
                                  NegotiateRequest request) {
    QUrl url = request.url;
    QString token = request.accessToken;
    // Stays empty until a redirection brings a token. Once set, a later redirection without a
    // token keeps both it and `token`.
    std::optional<QString> redirectedToken;
    for (int redirects = 0;; ++redirects) {
        if (request.cancel.isCanceled())
            co_return std::unexpected(AppError::make(ErrorKind::Canceled, hubtext::stoppedDuringStart()));
        if (redirects > kMaxRedirects)
            co_return std::unexpected(hubFailure(QStringLiteral("Negotiate redirection limit exceeded.")));

        // The POST has an empty body.
        QNetworkRequest post = hubRequest(negotiateUrl(url), token);
        post.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/plain;charset=UTF-8"));
        const std::unique_ptr<QNetworkReply, DeleteLater> reply(network.post(post, QByteArray()));
        // The timer and cancel callbacks may run after the reply is gone, and the QPointer makes
        // them skip the abort then.
        const QPointer<QNetworkReply> watched(reply.get());
        // Both a timeout and a cancel end in abort(), so this flag, shared with the timer
        // callback, is what tells a timeout apart from other failures.
        const auto timedOut = std::make_shared<bool>(false);
        const Timer limit(scheduler, request.timeout, [watched, timedOut] {
            *timedOut = true;
            if (watched)
                watched->abort();
        });
        // Cancelling aborts the reply, which ends the co_await below; the check right after it
        // reports Canceled rather than the abort's network error.
        request.cancel.whenCanceled(reply.get(), [watched] {
            if (watched)
                watched->abort();
        });
        co_await reply.get();

        if (request.cancel.isCanceled())
            co_return std::unexpected(AppError::make(ErrorKind::Canceled, hubtext::stoppedDuringStart()));
        // Qt gives status 0 when no HTTP response arrived, for example after an abort or a
        // connection failure.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Checked before the status because a timed-out reply was aborted and would otherwise read
        // as a plain network error.
        if (*timedOut)
            co_return std::unexpected(hubFailure(failedText(QStringLiteral("no answer in time"))));
        if (status == 0)
            co_return std::unexpected(hubFailure(failedText(reply->errorString())));
        // Any status other than 200, including other 2xx codes, is a refusal, and the status is
        // passed on with it.
        if (status != 200) {
            const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
            co_return std::unexpected(hubFailure(
                failedText(QStringLiteral("%1: Status code '%2'").arg(reason).arg(status)), status));
        }
        QJsonParseError parseError{};
        const QJsonDocument document = QJsonDocument::fromJson(reply->readAll(), &parseError);
        // A body that is not valid JSON, or is JSON but not an object, is handed to the decoder as
        // an empty value.
        const bool isObject = parseError.error == QJsonParseError::NoError && document.isObject();
        const auto answer = decodeNegotiateAnswer(isObject ? QJsonValue(document.object()) : QJsonValue());
        if (!answer)
            co_return std::unexpected(hubFailure(failedText(QStringLiteral("the answer could not be read"))));
        // The server's error text is passed on unchanged, without the failedText prefix.
        if (answer->error)
            co_return std::unexpected(hubFailure(*answer->error));
        if (answer->url) {
            url = QUrl(*answer->url);
            if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https"))
                co_return std::unexpected(hubFailure(failedText(QStringLiteral("invalid redirection"))));
            if (answer->accessToken) {
                token = *answer->accessToken;
                redirectedToken = token;
            }
            continue;
        }
        // `url` is the last redirection's address, or the caller's when there was none.
        Negotiated negotiated{url, redirectedToken, answer->connectionId, answer->connectionToken, {}};
        // Keeps offers whose name hubTransportFromName knows and whose formats include "Text",
        // drops repeats, and keeps the server's order. An offer with only "Binary" is skipped.
        for (const AvailableTransport& offered : answer->availableTransports) {
            const auto type = hubTransportFromName(offered.transport);
            if (type && offered.transferFormats.contains(QStringLiteral("Text")) &&
                !negotiated.transports.contains(*type))
                negotiated.transports << *type;
        }
        co_return negotiated;
    }
}

} // namespace tarnwick
