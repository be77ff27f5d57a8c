// SPDX-License-Identifier: MIT
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <expected>

namespace tarnwick::devservice {

/// Per-field problems, keyed by the field's path ("style.size", "_" for the whole body).
using FieldErrors = QMap<QString, QStringList>;

/// A refusal the client understands: a code from its table and the HTTP status that goes with it.
struct ServiceError {
    QString code;
    int status = 400;
    FieldErrors fields;

    /// The error for a code, with the status the code always travels with.
    static ServiceError of(const QString& code);
    static ServiceError invalid(FieldErrors fields);
    static ServiceError invalid(const QString& field, const QString& problem);
};

/// A value or the reason it could not be had.
template <typename T> using Result = std::expected<T, ServiceError>;

/// A refusal, ready to return from any function that answers Result.
inline std::unexpected<ServiceError> fail(const QString& code) {
    return std::unexpected(ServiceError::of(code));
}

/// Binds `name` to the value of a Result expression, or returns its error from the enclosing
/// function (which must itself answer a Result).
#define TW_TRY(name, expr)                                                                                   \
    auto name = (expr);                                                                                      \
    if (!name)                                                                                               \
    return std::unexpected(std::move(name).error())

/// Returns the error of a Result<void> expression, if it has one.
#define TW_CHECK(expr)                                                                                       \
    if (auto tw_checked = (expr); !tw_checked)                                                               \
    return std::unexpected(std::move(tw_checked).error())

/// The status a code travels with: one table, so every endpoint answers alike.
int statusForCode(const QString& code);

} // namespace tarnwick::devservice
