// SPDX-License-Identifier: MIT
#pragma once

#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>

#include <expected>
#include <optional>

namespace tarnwick {

/// The class of a failure; each has a default message and retry rule.
enum class ErrorKind {
    Network,
    Timeout,
    Canceled,
    Auth,
    Forbidden,
    NotFound,
    Conflict,
    Validation,
    RateLimited,
    Server,
    Websocket,
    Native,
    Unknown,
};

/// The kind's wire and translation name: "network", "notFound", "rateLimited" …
QString kindName(ErrorKind kind);
/// True for network, timeout, server and rateLimited.
bool isRetryableByDefault(ErrorKind kind);

/// Per-field problems: field path (dot-joined, "_" for the whole value) to messages in order.
using FieldErrors = QMap<QString, QStringList>;

/// The one error record every failure becomes before a view sees it.
struct AppError {
    QString message; ///< user-facing, already translated
    ErrorKind kind = ErrorKind::Unknown;
    std::optional<QString> code;
    std::optional<int> status;
    FieldErrors fieldErrors;
    std::optional<QString> traceId;
    bool retryable = false;
    QString cause; ///< the underlying failure, for logs only

    /// A record with `retryable` taken from the kind.
    static AppError make(ErrorKind kind, QString message, std::optional<QString> code = std::nullopt);

    /// A compact form for log contexts; never holds secrets because records never carry them.
    QJsonValue toLogContext() const;

    friend bool operator==(const AppError&, const AppError&) = default;
};

template <class T>
using Result = std::expected<T, AppError>;

} // namespace tarnwick
