// SPDX-License-Identifier: MIT
#include "foundation/errors/AppError.h"

#include <QJsonArray>
#include <QJsonObject>

namespace tarnwick {

// Every enumerator has its own case. The names are camelCase, and kindMessage uses them as keys
// under "errors.kinds.".
QString kindName(ErrorKind kind) {
    switch (kind) {
    case ErrorKind::Network:
        return QStringLiteral("network");
    case ErrorKind::Timeout:
        return QStringLiteral("timeout");
    case ErrorKind::Canceled:
        return QStringLiteral("canceled");
    case ErrorKind::Auth:
        return QStringLiteral("auth");
    case ErrorKind::Forbidden:
        return QStringLiteral("forbidden");
    case ErrorKind::NotFound:
        return QStringLiteral("notFound");
    case ErrorKind::Conflict:
        return QStringLiteral("conflict");
    case ErrorKind::Validation:
        return QStringLiteral("validation");
    case ErrorKind::RateLimited:
        return QStringLiteral("rateLimited");
    case ErrorKind::Server:
        return QStringLiteral("server");
    case ErrorKind::Websocket:
        return QStringLiteral("websocket");
    case ErrorKind::Native:
        return QStringLiteral("native");
    case ErrorKind::Unknown:
        return QStringLiteral("unknown");
    }
    // Reached only when `kind` holds a value outside the listed enumerators, such as one cast from
    // an integer.
    return QStringLiteral("unknown");
}

bool isRetryableByDefault(ErrorKind kind) {
    return kind == ErrorKind::Network || kind == ErrorKind::Timeout || kind == ErrorKind::Server ||
           kind == ErrorKind::RateLimited;
}

// Only kind, message, code and retryable are set here. Status, traceId, fieldErrors, cause and
// detail stay empty for callers to fill. A caller may still overwrite `retryable` afterwards.
AppError AppError::make(ErrorKind kind, QString message, std::optional<QString> code) {
    AppError error;
    error.kind = kind;
    error.message = std::move(message);
    error.code = std::move(code);
    error.retryable = isRetryableByDefault(kind);
    return error;
}

// Each field's message list becomes a QVariant in the map, so QML sees an object from field path
// to a list of texts. With no field errors the map is empty.
QVariantMap AppError::fieldErrorsMap() const {
    QVariantMap map;
    for (auto it = fieldErrors.cbegin(); it != fieldErrors.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

// Name, kind and message are always present. The optional entries appear only when set, and
// `detail` is never written. Example: a 404 with a reference gives
// {"name":"AppError","kind":"notFound","message":…,"status":404,"traceId":…}.
QJsonValue AppError::toLogContext() const {
    QJsonObject object{{QStringLiteral("name"), QStringLiteral("AppError")},
                       {QStringLiteral("kind"), kindName(kind)},
                       {QStringLiteral("message"), message}};
    if (code)
        object.insert(QStringLiteral("code"), *code);
    if (status)
        object.insert(QStringLiteral("status"), *status);
    if (traceId)
        object.insert(QStringLiteral("traceId"), *traceId);
    // Left out entirely when empty rather than written as an empty object.
    if (!fieldErrors.isEmpty()) {
        QJsonObject fields;
        for (auto it = fieldErrors.cbegin(); it != fieldErrors.cend(); ++it)
            fields.insert(it.key(), QJsonArray::fromStringList(it.value()));
        object.insert(QStringLiteral("fieldErrors"), fields);
    }
    // An empty cause counts as absent.
    if (!cause.isEmpty())
        object.insert(QStringLiteral("cause"), cause);
    return object;
}

} // namespace tarnwick
