// SPDX-License-Identifier: MIT
#include "foundation/errors/Normalize.h"

#include "foundation/errors/ErrorMessages.h"
#include "foundation/errors/HttpFailure.h"

namespace tarnwick {
namespace {

// Merges the lambdas into one visitor. A Failure alternative with no matching lambda fails to
// compile.
template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };

// Example: the step 2 becomes "2" and the key "items" stays "items".
QString stepText(const PathStep& step) {
    if (const auto* key = std::get_if<QString>(&step))
        return *key;
    return QString::number(std::get<qsizetype>(step));
}

// Cancellation and time-out pass no cause, so theirs stays empty.
AppError withKindMessage(ErrorKind kind, const Translator& translator, QString cause = {}) {
    AppError error = AppError::make(kind, kindMessage(kind, translator));
    error.cause = std::move(cause);
    return error;
}

// Problems sharing a path accumulate in order. Two problems on ["items",2,"qty"] give key
// "items.2.qty" with both messages and a cause of "items.2.qty: a; items.2.qty: b". With no
// problems the result is validation with no field errors and an empty cause.
AppError fromSchemaFailure(const SchemaFailure& failure, const Translator& translator) {
    AppError error = AppError::make(ErrorKind::Validation, kindMessage(ErrorKind::Validation, translator));
    QStringList causes;
    for (const SchemaProblem& problem : failure.problems) {
        const QString key = fieldKey(problem.path);
        error.fieldErrors[key].append(problem.message);
        causes << key + QStringLiteral(": ") + problem.message;
    }
    error.cause = causes.join(QStringLiteral("; "));
    return error;
}

} // namespace

QString fieldKey(const std::vector<PathStep>& path) {
    if (path.empty())
        return QStringLiteral("_");
    QStringList parts;
    parts.reserve(static_cast<qsizetype>(path.size()));
    for (const PathStep& step : path)
        parts << stepText(step);
    return parts.join(u'.');
}

// A ready record is returned as is; its message is not translated again.
AppError normalize(const Failure& failure, const Translator& translator) {
    return std::visit(
        Overloaded{
            [](const AppError& error) { return error; },
            [&](const SchemaFailure& schema) { return fromSchemaFailure(schema, translator); },
            [&](const Cancellation&) { return withKindMessage(ErrorKind::Canceled, translator); },
            [&](const HttpTimeout&) { return withKindMessage(ErrorKind::Timeout, translator); },
            [&](const HttpNoAnswer& none) {
                return withKindMessage(ErrorKind::Network, translator, none.reason);
            },
            [&](const HttpAnswer& answer) { return fromHttpAnswer(answer, translator); },
            [&](const OtherFailure& other) {
                return withKindMessage(ErrorKind::Unknown, translator, other.description);
            },
        },
        failure);
}

} // namespace tarnwick
