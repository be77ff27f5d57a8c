// SPDX-License-Identifier: MIT
#include "devservice/api/RestApi.h"

#include "devservice/core/Time.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QUuid>

// Off unless asked for: one line per request, path only.
Q_LOGGING_CATEGORY(lcApi, "devservice.api", QtInfoMsg)

namespace tarnwick::devservice::api {

namespace {

// Codes missing from the table return the code itself as the message. For example, RANK_TOO_LOW
// has the message "RANK_TOO_LOW".
QString englishText(const QString& code) {
    // A hint for people reading answers by hand; the client shows its own translated text.
    static const QHash<QString, QString> texts{
        {QStringLiteral("VALIDATION_FAILED"), QStringLiteral("Some of the information sent is invalid.")},
        {QStringLiteral("NOT_FOUND"), QStringLiteral("There is nothing at this address.")},
        {QStringLiteral("METHOD_NOT_ALLOWED"), QStringLiteral("This address does not take that method.")},
        {QStringLiteral("ROOM_NOT_FOUND"), QStringLiteral("The room doesn't exist.")},
        {QStringLiteral("ROOM_SESSION_REQUIRED"), QStringLiteral("Join the room first.")},
        {QStringLiteral("TOKEN_EXPIRED"), QStringLiteral("Your room session has expired.")},
    };
    return texts.value(code, code);
}

} // namespace

RestApi::RestApi(EnvelopeMode mode)
    : m_mode(mode) {
}

// Each routed call gets a fresh request id before its handler runs. The result becomes either a
// success or an error response carrying that id, both in the body when enveloped and in
// x-request-id. The lambda captures this, so the RestApi must outlive its router.
void RestApi::add(const QByteArray& method, const QString& pattern, Handler handler, Wrap wrap) {
    m_router.add(method, pattern,
                 [this, handler = std::move(handler), wrap](const http::HttpRequest& request,
                                                            const http::PathParams& params,
                                                            http::Responder responder) {
                     const QString requestId = newRequestId();
                     const ApiResult result = handler(ApiCall(request, params));
                     const http::HttpResponse response = result ? successResponse(*result, wrap, requestId)
                                                                : errorResponse(result.error(), requestId);
                     qCDebug(lcApi).noquote() << request.method << request.path << response.status;
                     responder.send(response);
                 });
}

bool RestApi::owns(const QString& path) {
    const QLatin1String base(kBasePath);
    // Only the base itself or the base followed by a slash is owned. A path that just continues
    // the base's letters with no slash is not.
    return path == base || path.startsWith(base + u'/');
}

void RestApi::handle(const http::HttpRequest& request, const http::Responder& responder) const {
    // The base is cut off by length alone, so owns() must have accepted the path first. Otherwise
    // the first characters are dropped regardless of what they are.
    const QString path = request.path.mid(static_cast<qsizetype>(qstrlen(kBasePath)));
    const http::Router::Match match = m_router.match(request.method, path);
    if (match.outcome == http::Router::Outcome::Found) {
        (*match.handler)(request, match.params, responder);
        return;
    }
    const QString requestId = newRequestId();
    if (match.outcome == http::Router::Outcome::MethodNotAllowed) {
        http::HttpResponse response =
            errorResponse(ServiceError::of(QStringLiteral("METHOD_NOT_ALLOWED")), requestId);
        // The Allow header lists the methods the router reports for this path, joined with ", ".
        response.withHeader("Allow", match.allowed.join(", "));
        responder.send(response);
        return;
    }
    responder.send(errorResponse(ServiceError::of(QStringLiteral("NOT_FOUND")), requestId));
}

http::HttpResponse RestApi::successResponse(const ApiReply& reply, Wrap wrap,
                                            const QString& requestId) const {
    // The branches run in order. A raw response passes through with only x-request-id added, a
    // reply without a value becomes an empty body with its status, and anything else becomes JSON.
    if (reply.raw) {
        http::HttpResponse response = *reply.raw;
        return response.withHeader("x-request-id", requestId.toLatin1());
    }
    if (!reply.value)
        return http::HttpResponse::empty(reply.status).withHeader("x-request-id", requestId.toLatin1());
    // Always wraps every JSON reply, and Mixed wraps only Wrap::Wrapped routes. In Mixed mode, GET
    // /rooms therefore answers {"data": page, "requestId": id}, while an unwrapped route answers
    // the bare value.
    const bool wrapped =
        m_mode == EnvelopeMode::Always || (m_mode == EnvelopeMode::Mixed && wrap == Wrap::Wrapped);
    const QJsonValue body = wrapped ? QJsonValue(QJsonObject{{QStringLiteral("data"), *reply.value},
                                                             {QStringLiteral("requestId"), requestId}})
                                    : *reply.value;
    return http::HttpResponse::json(reply.status, body).withHeader("x-request-id", requestId.toLatin1());
}

// Errors are enveloped under error with requestId in every mode. The fields object is added only
// when the error carries field messages, with each key mapping to its list of texts.
http::HttpResponse RestApi::errorResponse(const ServiceError& error, const QString& requestId) {
    QJsonObject detail{{QStringLiteral("code"), error.code},
                       {QStringLiteral("message"), englishText(error.code)}};
    if (!error.fields.isEmpty()) {
        QJsonObject fields;
        for (auto it = error.fields.cbegin(); it != error.fields.cend(); ++it)
            fields.insert(it.key(), QJsonArray::fromStringList(it.value()));
        detail.insert(QStringLiteral("fields"), fields);
    }
    return http::HttpResponse::json(error.status, QJsonObject{{QStringLiteral("error"), detail},
                                                              {QStringLiteral("requestId"), requestId}})
        .withHeader("x-request-id", requestId.toLatin1());
}

QString RestApi::newRequestId() {
    // Each id comes from a new random UUID rendered by idText.
    return idText(QUuid::createUuid());
}

} // namespace tarnwick::devservice::api
