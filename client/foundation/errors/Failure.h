// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/errors/AppError.h"

#include <QByteArray>
#include <QList>
#include <utility>
#include <variant>
#include <vector>

namespace tarnwick {

// The failures `normalize` understands. Each source hands over what it knows and nothing more.

/// One step of a path into a value: an object key or an array index.
using PathStep = std::variant<QString, qsizetype>;

/// One reason a value did not match its schema; an empty path means the whole value.
struct SchemaProblem {
    std::vector<PathStep> path;
    QString message;
};

/// An answer, payload or form that did not match its schema.
struct SchemaFailure {
    std::vector<SchemaProblem> problems;
};

/// The caller cancelled the operation.
struct Cancellation {};

/// The HTTP client gave up waiting (its time-out, or the connection timed out).
struct HttpTimeout {};

/// The request got no answer at all: refused, unreachable, TLS or DNS failure.
struct HttpNoAnswer {
    QString reason; ///< the network layer's own words, for logs
};

/// Response headers as QNetworkReply::rawHeaderPairs() gives them.
using HeaderList = QList<std::pair<QByteArray, QByteArray>>;

/// The service answered with a failing status.
struct HttpAnswer {
    int status = 0;
    QByteArray body;
    HeaderList headers;
};

/// Any other failure, described for logs.
struct OtherFailure {
    QString description;
};

using Failure =
    std::variant<AppError, SchemaFailure, Cancellation, HttpTimeout, HttpNoAnswer, HttpAnswer, OtherFailure>;

} // namespace tarnwick
