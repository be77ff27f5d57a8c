// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/errors/AppError.h"
#include "foundation/query/QueryKey.h"

namespace tarnwick {

/// Logs a failed read ("Query failed") or write ("Mutation failed") at error level under
/// app:query, with the key and the error record.
void logQueryFailure(const QString& message, const QueryKey& key, const AppError& error);

} // namespace tarnwick
