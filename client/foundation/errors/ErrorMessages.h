// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/errors/AppError.h"

#include <optional>

namespace tarnwick {

class Translator;

/// The kind's message in the translator's language; a missing text yields its key.
QString kindMessage(ErrorKind kind, const Translator& translator);
/// The code's message (`errors.codes.<CODE>`), or none when the table has no such code.
std::optional<QString> codeMessage(const QString& code, const Translator& translator);
/// The chat-sending variant (`errors.chat.<CODE>`) used for room hub failures, or none.
std::optional<QString> chatCodeMessage(const QString& code, const Translator& translator);
/// The message for a room session that ended: the code's message, or CONNECTION_LOST's when the
/// code is absent or unknown.
QString sessionEndMessage(const std::optional<QString>& code, const Translator& translator);

} // namespace tarnwick
