// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/errors/AppError.h"

#include <optional>

namespace tarnwick {

class Translator;

/// The code a room hub failure carries: the word of capitals and underscores that ends the text
/// right after "HubException: " (trailing blanks allowed), else CONNECTION_LOST (also for no text).
QString hubErrorCode(const std::optional<QString>& errorText);

/// RATE_LIMITED rateLimited, VALIDATION_FAILED validation, NOT_IN_ROOM and MUTED forbidden,
/// SESSION_ENDED auth, CONNECTION_LOST websocket, anything else unknown.
ErrorKind hubErrorKind(const QString& code);

/// The record for a failed hub call or a dropped connection. The message is the chat-sending
/// variant if any, else the code's message, else the kind's. The hub's text becomes the cause.
AppError fromHubFailure(const std::optional<QString>& errorText, const Translator& translator);

} // namespace tarnwick
