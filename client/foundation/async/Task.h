// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/errors/AppError.h"

#include <QCoroTask>

namespace tarnwick {

/// The one shape of an asynchronous operation in this program: a coroutine that yields the value
/// or one AppError. Cancellation yields an error of kind canceled.
template <class T> using AsyncResult = QCoro::Task<Result<T>>;

} // namespace tarnwick
