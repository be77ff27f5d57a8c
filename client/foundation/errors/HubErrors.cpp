// SPDX-License-Identifier: MIT
#include "foundation/errors/HubErrors.h"

#include "foundation/errors/ErrorCodes.h"
#include "foundation/errors/ErrorMessages.h"

#include <QRegularExpression>

namespace tarnwick {

QString hubErrorCode(const std::optional<QString>& errorText) {
    // `\z` pins the code to the very end, and only capitals and underscores match. "…HubException:
    // MUTED " gives MUTED, while "HubException: MUTED later" or a code containing digits gives
    // CONNECTION_LOST.
    static const QRegularExpression ending(QStringLiteral("HubException: ([A-Z_]+)\\s*\\z"));
    if (errorText) {
        if (const QRegularExpressionMatch match = ending.match(*errorText); match.hasMatch())
            return match.captured(1);
    }
    return codes::connectionLost();
}

ErrorKind hubErrorKind(const QString& code) {
    if (code == u"RATE_LIMITED")
        return ErrorKind::RateLimited;
    if (code == u"VALIDATION_FAILED")
        return ErrorKind::Validation;
    if (code == u"NOT_IN_ROOM" || code == u"MUTED")
        return ErrorKind::Forbidden;
    if (code == u"SESSION_ENDED")
        return ErrorKind::Auth;
    if (code == codes::connectionLost())
        return ErrorKind::Websocket;
    return ErrorKind::Unknown;
}

// The kind comes from the code, so a drop with no text is websocket and not retryable by default.
// Its cause is then empty.
AppError fromHubFailure(const std::optional<QString>& errorText, const Translator& translator) {
    const QString code = hubErrorCode(errorText);
    const ErrorKind kind = hubErrorKind(code);
    // The chat table is consulted first, so its wording overrides the general one for the same
    // code.
    std::optional<QString> message = chatCodeMessage(code, translator);
    if (!message)
        message = codeMessage(code, translator);
    AppError error = AppError::make(kind, message.value_or(kindMessage(kind, translator)), code);
    error.cause = errorText.value_or(QString());
    return error;
}

} // namespace tarnwick
