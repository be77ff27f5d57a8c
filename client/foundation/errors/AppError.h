// SPDX-License-Identifier: MIT
#pragma once

#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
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

/// How a platform failure described itself (a camera that would not start, a publish the media
/// engine gave up on): its name, its own words, and the capture constraint it could not meet when
/// it named one. Some failure toasts show it after the message.
struct FailureDetail {
    QString name;
    QString message;
    QString constraint;
    friend bool operator==(const FailureDetail&, const FailureDetail&) = default;
};

/// The one error record every failure becomes before a view sees it. QML reads it as the value
/// type `appError`; an absent code, status or reference reads as "" or 0 there.
struct AppError {
    Q_GADGET
    QML_VALUE_TYPE(appError)
    Q_PROPERTY(QString message READ messageText)
    Q_PROPERTY(QString kind READ kindText)
    Q_PROPERTY(QString code READ codeText)
    Q_PROPERTY(int status READ statusValue)
    Q_PROPERTY(QString traceId READ traceIdText)
    Q_PROPERTY(bool retryable READ isRetryable)
    Q_PROPERTY(QVariantMap fieldErrors READ fieldErrorsMap)

public:
    QString message; ///< user-facing, already translated
    ErrorKind kind = ErrorKind::Unknown;
    std::optional<QString> code;
    std::optional<int> status;
    FieldErrors fieldErrors;
    std::optional<QString> traceId;
    bool retryable = false;
    QString cause; ///< the underlying failure, for logs only
    std::optional<FailureDetail> detail;

    /// A record with `retryable` taken from the kind.
    static AppError make(ErrorKind kind, QString message, std::optional<QString> code = std::nullopt);

    /// A compact form for log contexts; never holds secrets because records never carry them.
    QJsonValue toLogContext() const;

    QString messageText() const { return message; }
    QString kindText() const { return kindName(kind); }
    QString codeText() const { return code.value_or(QString()); }
    int statusValue() const { return status.value_or(0); }
    QString traceIdText() const { return traceId.value_or(QString()); }
    bool isRetryable() const { return retryable; }
    QVariantMap fieldErrorsMap() const;

    friend bool operator==(const AppError&, const AppError&) = default;
};

template <class T> using Result = std::expected<T, AppError>;

} // namespace tarnwick
