// SPDX-License-Identifier: MIT
#include "room/timeline/Mention.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

namespace tarnwick {
namespace {

// The reinterpret_casts below treat Qt's UTF-16 units as ICU UChars, which needs equal sizes.
static_assert(sizeof(UChar) == sizeof(char16_t));

const UChar* uchars(QStringView text) {
    return reinterpret_cast<const UChar*>(text.utf16());
}

// Runs an ICU conversion that reports the length it needs, growing the output once if asked.
template <class Convert> QString converted(QStringView text, Convert&& convert) {
    // First attempt: room for the input plus 16 units. If ICU reports an overflow together with
    // the length it needs, the second call gets exactly that length.
    QString out(text.size() + 16, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = convert(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.resize(length);
        status = U_ZERO_ERROR;
        length = convert(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), status);
    }
    if (U_FAILURE(status))
        return text.toString(); // ICU refused (it does not for valid input): compare as typed
    // ICU returns the number of units it wrote, which may be fewer than the buffer's size.
    out.truncate(length);
    return out;
}

bool isArabicMark(char16_t c) {
    return (c >= 0x064B && c <= 0x065F) || c == 0x0670 || c == 0x0640;
}

// Letters and digits in the Unicode sense, and the underscore: what a name may not touch.
bool isWordCharacter(char32_t c) {
    // U_GET_GC_MASK turns the general category into a bit, so one test covers every letter (L) and
    // number (N) category.
    return c == U'_' || (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

char32_t codePointBefore(QStringView text, qsizetype at) {
    // Callers pass at ≥ 1. A low surrogate pairs only with a high one before it; a lone surrogate
    // is returned as is, and it is neither a letter nor a digit.
    const char16_t low = text[at - 1].unicode();
    if (QChar::isLowSurrogate(low) && at >= 2 && QChar::isHighSurrogate(text[at - 2].unicode()))
        return QChar::surrogateToUcs4(text[at - 2].unicode(), low);
    return low;
}

char32_t codePointAt(QStringView text, qsizetype at) {
    // Callers pass at < size; a high surrogate at the end, or one not followed by a low surrogate,
    // is returned alone.
    const char16_t high = text[at].unicode();
    if (QChar::isHighSurrogate(high) && at + 1 < text.size() && QChar::isLowSurrogate(text[at + 1].unicode()))
        return QChar::surrogateToUcs4(high, text[at + 1].unicode());
    return high;
}

} // namespace

QString mentionForm(QStringView text, const char* language) {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfkc = unorm2_getNFKCInstance(&status);
    // If ICU cannot supply NFKC, lower-casing and mark removal still run on the text as typed.
    QString form =
        U_SUCCESS(status)
            ? converted(text,
                        [&](UChar* out, int32_t capacity, UErrorCode& error) {
                            return unorm2_normalize(nfkc, uchars(text), static_cast<int32_t>(text.size()),
                                                    out, capacity, &error);
                        })
            : text.toString();
    form = converted(form, [&](UChar* out, int32_t capacity, UErrorCode& error) {
        return u_strToLower(out, capacity, uchars(form), static_cast<int32_t>(form.size()), language, &error);
    });
    // Marks are dropped last, after NFKC and lower-casing.
    form.removeIf([](QChar c) { return isArabicMark(c.unicode()); });
    return form;
}

MentionMatcher::MentionMatcher(QStringView name, const char* language)
    : m_name(mentionForm(name, language).trimmed())
    , m_language(language) {
    // Trimming comes after normalising, so a name such as " A " becomes "a" and is then cleared.
    if (m_name.size() < 2)
        m_name.clear();
}

bool MentionMatcher::mentions(QStringView text) const {
    if (m_name.isEmpty())
        return false;
    // The line goes through the same form, in the same language, as the name.
    const QString form = mentionForm(text, m_language.constData());
    // Each occurrence is tried in turn, starting one unit past the last, so overlaps count. For
    // the name "ali" in "alibaba ali", the hit at 0 fails on the following "b", and the hit at 8
    // ends the text and matches.
    for (qsizetype at = form.indexOf(m_name); at >= 0; at = form.indexOf(m_name, at + 1)) {
        const qsizetype end = at + m_name.size();
        const bool startsWord = at == 0 || !isWordCharacter(codePointBefore(form, at));
        const bool endsWord = end == form.size() || !isWordCharacter(codePointAt(form, end));
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

} // namespace tarnwick
