// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/errors/AppError.h"
#include "foundation/query/QueryValue.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <optional>

namespace tarnwick {

namespace QueryStatus {
Q_NAMESPACE
QML_NAMED_ELEMENT(QueryStatus)

/// Loading: no answer and no failure yet. Success: an answer is held. Error: the last fetch
/// failed (an earlier answer may still be held).
enum class Value { Loading, Success, Error };
Q_ENUM_NS(Value)
} // namespace QueryStatus

/// What the cache holds for one key.
struct QueryState {
    QueryStatus::Value status = QueryStatus::Value::Loading;
    QueryValue data;
    std::optional<AppError> error;
    std::chrono::milliseconds updatedAt{0}; ///< when `data` arrived
    bool invalidated = false;               ///< stale whatever its age
    bool fetching = false;
};

} // namespace tarnwick
