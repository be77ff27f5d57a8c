// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringView>

namespace tarnwick {

/// A text as the mention test compares it: Unicode NFKC, lower case by the rules of `language`
/// (an ICU locale name such as "en" or "ar"), then without the Arabic marks U+064B–U+065F and
/// U+0670 and the tatweel U+0640, so that a name typed with diacritics or stretched still matches.
QString mentionForm(QStringView text, const char* language);

/// Whether a chat line names the user: the name, normalised and trimmed, found literally where it
/// stands as a whole word (at an edge of the text or next to something that is not a letter, digit
/// or underscore in the Unicode sense). An at sign before it is such a character, so "@Ali," names
/// Ali and "alibaba" does not. Names shorter than two characters never match.
class MentionMatcher {
public:
    MentionMatcher(QStringView name, const char* language);

    bool mentions(QStringView text) const;

private:
    QString m_name; // empty: matches nothing
    QByteArray m_language;
};

} // namespace tarnwick
