// SPDX-License-Identifier: MIT
#include "foundation/errors/HttpFailure.h"

#include "foundation/errors/ErrorMessages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>

namespace tarnwick {
namespace {

// The service sends each field's problems as a list; a lone text is accepted as a list of one.
FieldErrors fieldErrorsOf(const QJsonObject& fields) {
    FieldErrors out;
    // A value that is neither a string nor an array converts to an empty array, so that field is
    // dropped. Non-string items inside an array are skipped. Example:
    // {"email":"taken","age":[1,"too low"],"x":5} gives email ["taken"] and age ["too low"], with
    // no entry for x.
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
        QStringList messages;
        if (it.value().isString()) {
            messages << it.value().toString();
        } else {
            for (const QJsonValue& item : it.value().toArray()) {
                if (item.isString())
                    messages << item.toString();
            }
        }
        if (!messages.isEmpty())
            out.insert(it.key(), messages);
    }
    return out;
}

// Header names are compared without regard to case, as HTTP names are. The first match with a
// non-empty value wins, so an empty duplicate does not hide a later one.
std::optional<QString> headerValue(const HeaderList& headers, QByteArrayView name) {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0 && !value.isEmpty())
            return QString::fromLatin1(value);
    }
    return std::nullopt;
}

} // namespace

ErrorKind kindForStatus(int status) {
    switch (status) {
    case 400:
    case 422:
        return ErrorKind::Validation;
    case 401:
        return ErrorKind::Auth;
    case 403:
        return ErrorKind::Forbidden;
    case 404:
        return ErrorKind::NotFound;
    case 409:
        return ErrorKind::Conflict;
    case 429:
        return ErrorKind::RateLimited;
    default:
        // Statuses not listed, such as 418 or a 3xx, are unknown; 503 is server.
        return status >= 500 ? ErrorKind::Server : ErrorKind::Unknown;
    }
}

AppError fromHttpAnswer(const HttpAnswer& answer, const Translator& translator) {
    // The message is left empty until the body's code is known. `retryable` follows the kind, so
    // 503 is retryable and 404 is not.
    AppError error = AppError::make(kindForStatus(answer.status), QString());
    error.status = answer.status;
    error.cause = QStringLiteral("HTTP %1").arg(answer.status);

    // A body that is not JSON, or not a JSON object, reads as an empty object. The record then
    // keeps only kind, status, cause and the header reference.
    const QJsonObject body = QJsonDocument::fromJson(answer.body).object();
    if (body.contains(QLatin1String("error"))) {
        // An "error" value that is not an object reads as empty, giving no code and no field
        // errors.
        const QJsonObject detail = body.value(QLatin1String("error")).toObject();
        if (const QJsonValue code = detail.value(QLatin1String("code"));
            code.isString() && !code.toString().isEmpty())
            error.code = code.toString();
        error.fieldErrors = fieldErrorsOf(detail.value(QLatin1String("fields")).toObject());
    }
    // The body's requestId wins over the header. An empty string counts as absent.
    if (const QJsonValue requestId = body.value(QLatin1String("requestId"));
        requestId.isString() && !requestId.toString().isEmpty())
        error.traceId = requestId.toString();
    else
        error.traceId = headerValue(answer.headers, "x-request-id");

    // A code without a table entry falls back to the kind's text. Example: a 409 with an unknown
    // code shows the conflict message.
    const std::optional<QString> codeText = error.code ? codeMessage(*error.code, translator) : std::nullopt;
    error.message = codeText.value_or(kindMessage(error.kind, translator));
    return error;
}

Failure failureOfReply(QNetworkReply& reply, bool timedOut) {
    // `timedOut` is checked before the cancellation test because the client's own abort also
    // reports a cancel.
    if (timedOut || reply.error() == QNetworkReply::TimeoutError)
        return HttpTimeout{};
    if (reply.error() == QNetworkReply::OperationCanceledError)
        return Cancellation{};
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The status attribute is missing or zero when no HTTP response arrived. That case falls to
    // no-answer, with the network layer's error text as the reason.
    if (status.isValid() && status.toInt() > 0)
        return HttpAnswer{
            .status = status.toInt(), .body = reply.readAll(), .headers = reply.rawHeaderPairs()};
    return HttpNoAnswer{.reason = reply.errorString()};
}

} // namespace tarnwick
