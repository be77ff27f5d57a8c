// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/errors/Failure.h"

namespace tarnwick {

class Translator;

/// The key of a schema problem's path: its steps joined with ".", or "_" for the whole value.
QString fieldKey(const std::vector<PathStep>& path);

/// Turns any failure into the error record views show. A record passes unchanged; a schema
/// failure is validation with per-field problems; a cancellation is canceled; a time-out is
/// timeout; no answer is network; a failing answer is read by `fromHttpAnswer`; anything else is
/// unknown with its description kept as the cause.
AppError normalize(const Failure& failure, const Translator& translator);

} // namespace tarnwick
