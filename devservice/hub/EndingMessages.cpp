// SPDX-License-Identifier: MIT
#include "devservice/hub/EndingMessages.h"

#include <QHash>

namespace tarnwick::devservice::hub {

namespace {

// A function-local static, so the table is built once on first use. Its keys are the ending codes.
const QHash<QString, QString>& endingTexts() {
    static const QHash<QString, QString> texts{
        {QStringLiteral("SESSION_ENDED"), QStringLiteral("Your room session has ended. Join again.")},
        {QStringLiteral("KICKED"), QStringLiteral("You were kicked from the room.")},
        {QStringLiteral("BANNED"), QStringLiteral("You're banned from this room.")},
        {QStringLiteral("ACCOUNT_REMOVED"), QStringLiteral("Your account was removed from this room.")},
        {QStringLiteral("PASSWORD_CHANGED"),
         QStringLiteral("Your password was changed. Join again with the new password.")},
        {QStringLiteral("ROOM_PASSWORD_CHANGED"),
         QStringLiteral("The room password was changed. Join again.")},
        {QStringLiteral("RANK_CHANGED"),
         QStringLiteral("Your rank was changed. Join again to get your new rank.")},
        {QStringLiteral("SIGNED_IN_ELSEWHERE"),
         QStringLiteral("You signed in from another device, so this session ended.")},
        {QStringLiteral("STAFF_SESSION_ENDED"), QStringLiteral("Your staff access ended. Sign in again.")},
        {QStringLiteral("NOT_IN_ROOM"),
         QStringLiteral("You're no longer in the room. Join again to take part.")},
        {QStringLiteral("TOKEN_EXPIRED"),
         QStringLiteral("Your room session has expired. Please join again.")},
        {QStringLiteral("ROOM_ON_HOLD"),
         QStringLiteral("This room is on hold until the subscription is renewed.")},
    };
    return texts;
}

} // namespace

// An unknown code gets the generic text, so callers use isEndingCode to tell a known code from the
// fallback.
QString endingMessage(const QString& code) {
    return endingTexts().value(code, QStringLiteral("Your room session has ended."));
}

bool isEndingCode(const QString& code) {
    return endingTexts().contains(code);
}

} // namespace tarnwick::devservice::hub
