// SPDX-License-Identifier: MIT
#include "room/timeline/ArrivalTime.h"

#include <unicode/udat.h>
#include <unicode/udatpg.h>

namespace tarnwick {

// Owns the ICU date format and closes it when destroyed. A null format means construction failed,
// and format() then returns empty text.
struct ArrivalTimeFormat::Formatter {
    UDateFormat* format = nullptr;
    ~Formatter() {
        if (format)
            udat_close(format);
    }
};

ArrivalTimeFormat::ArrivalTimeFormat(Language language, const QByteArray& timeZone, Fields fields)
    : d(std::make_unique<Formatter>()) {
    const bool arabic = language == Language::Ar;
    // With seconds, Arabic keeps its own pattern but uses Latin digits through the numbers=latn
    // keyword, and English is pinned to en_US. With minutes, plain "ar" or "en" lets the language
    // write its own digits.
    const char* locale =
        fields == Fields::Seconds ? (arabic ? "ar@numbers=latn" : "en_US") : (arabic ? "ar" : "en");
    UErrorCode status = U_ZERO_ERROR;
    UDateTimePatternGenerator* generator = udatpg_open(locale, &status);
    // "h:mm:ss a" in the locale's own order and marks; or the locale's usual hour and minute.
    const UChar* skeleton = fields == Fields::Seconds ? u"hmmss" : u"jmm";
    UChar pattern[64];
    // A length of -1 means the skeleton is NUL-terminated. If any step so far has failed, the
    // constructor returns with a null format.
    const int32_t length = udatpg_getBestPattern(generator, skeleton, -1, pattern, 64, &status);
    udatpg_close(generator);
    if (U_FAILURE(status))
        return;
    const QString zone = QString::fromLatin1(timeZone);
    // An empty zone passes a null id and zero length, so ICU uses the default zone.
    d->format = udat_open(UDAT_PATTERN, UDAT_PATTERN, locale,
                          zone.isEmpty() ? nullptr : reinterpret_cast<const UChar*>(zone.utf16()),
                          zone.isEmpty() ? 0 : static_cast<int32_t>(zone.size()), pattern, length, &status);
    // A format opened despite a failing status is closed, so format() sees null and returns empty
    // text.
    if (U_FAILURE(status) && d->format) {
        udat_close(d->format);
        d->format = nullptr;
    }
}

ArrivalTimeFormat::~ArrivalTimeFormat() = default;

QString ArrivalTimeFormat::format(qint64 epochMs) const {
    if (!d->format)
        return {};
    UChar text[64];
    UErrorCode status = U_ZERO_ERROR;
    // Epoch milliseconds are ICU's UDate unit, so the cast needs no scaling. A text longer than
    // the 64-unit buffer sets a failing status, and the result is then empty.
    const int32_t length = udat_format(d->format, static_cast<UDate>(epochMs), text, 64, nullptr, &status);
    if (U_FAILURE(status))
        return {};
    return QString(reinterpret_cast<const QChar*>(text), length);
}

} // namespace tarnwick
