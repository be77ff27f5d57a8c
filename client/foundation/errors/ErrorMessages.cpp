// SPDX-License-Identifier: MIT
#include "foundation/errors/ErrorMessages.h"

#include "foundation/errors/ErrorCodes.h"
#include "foundation/i18n/Translator.h"

#include <QRegularExpression>

namespace tarnwick {
namespace {

// A code is one word; anything else could walk into another part of the tables.
bool isCodeWord(const QString& code) {
    // The pattern is anchored at both ends and needs at least one character, so "" and "A.B" both
    // fail. It is static, so it is compiled once.
    static const QRegularExpression word(QStringLiteral("^[A-Za-z0-9_]+$"));
    return word.match(code).hasMatch();
}

// A code that is not one word yields none without consulting the translator. A word with no entry
// also yields none from `lookup`.
std::optional<QString> messageUnder(QStringView group, const QString& code, const Translator& translator) {
    if (!isCodeWord(code))
        return std::nullopt;
    return translator.lookup(group.toString() + code);
}

} // namespace

QString kindMessage(ErrorKind kind, const Translator& translator) {
    return translator.translate(QStringLiteral("errors.kinds.") + kindName(kind));
}

std::optional<QString> codeMessage(const QString& code, const Translator& translator) {
    return messageUnder(u"errors.codes.", code, translator);
}

std::optional<QString> chatCodeMessage(const QString& code, const Translator& translator) {
    return messageUnder(u"errors.chat.", code, translator);
}

// Example: the code "FOO" with no table entry falls through to CONNECTION_LOST's message, exactly
// as an absent code does.
QString sessionEndMessage(const std::optional<QString>& code, const Translator& translator) {
    if (code) {
        if (auto message = codeMessage(*code, translator))
            return *message;
    }
    // `translate` is the last resort for a table that lacks CONNECTION_LOST, so this function
    // always answers some text.
    return codeMessage(codes::connectionLost(), translator)
        .value_or(translator.translate(QStringLiteral("errors.codes.") + codes::connectionLost()));
}

} // namespace tarnwick
