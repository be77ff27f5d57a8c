// SPDX-License-Identifier: MIT
#include "home/zones/ZonePicture.h"

#include "home/zones/FlagTable.h"

namespace tarnwick {
namespace {

constexpr char32_t kRegionalA = 0x1F1E6;
constexpr char32_t kRegionalZ = 0x1F1FF;

// The text must be exactly two code points, each a regional-indicator symbol. Each one maps to a
// capital letter by its offset from kRegionalA; for example, kRegionalA + 1 gives 'B'.
std::optional<QString> regionalIndicatorCode(const QString& icon) {
    // toUcs4 counts each symbol once even though each takes a surrogate pair in UTF-16. A
    // two-symbol flag is four QChars but two points.
    const QList<uint> points = icon.toUcs4();
    if (points.size() != 2)
        return std::nullopt;
    QString code;
    for (const uint point : points) {
        if (point < kRegionalA || point > kRegionalZ)
            return std::nullopt;
        code += QChar(u'A' + static_cast<char16_t>(point - kRegionalA));
    }
    return code;
}

std::optional<QString> nonEmpty(const std::optional<QString>& text) {
    // An empty string is treated the same as an absent value.
    return text && !text->isEmpty() ? text : std::nullopt;
}

} // namespace

std::optional<QString> zoneFlagCode(const Zone& zone) {
    if (const auto code = nonEmpty(zone.flagCode))
        return code;
    return regionalIndicatorCode(zone.icon);
}

std::optional<QUrl> zonePictureUrl(const Zone& zone, const QUrl& apiBase) {
    // A service-supplied image always wins over a flag.
    if (const auto imageUrl = nonEmpty(zone.imageUrl))
        return apiBase.resolved(QUrl(*imageUrl));
    const auto code = zoneFlagCode(zone);
    // The code is lower-cased because hasFlag accepts only lower-case letters and hyphens. For
    // example, "SA" spelled by an icon is looked up as "sa".
    if (code && hasFlag(code->toLower()))
        return flagUrl(code->toLower());
    return std::nullopt;
}

QString zonePictureFallback(const Zone& zone) {
    const auto code = zoneFlagCode(zone);
    return code ? code->toUpper() : zone.icon;
}

bool zonePictureFallbackIsIcon(const Zone& zone) {
    return !zoneFlagCode(zone);
}

void PictureFailures::remember(const QUrl& url) {
    // Remembering the same address again emits nothing, so views are not re-notified for a known
    // failure.
    if (m_failed.contains(url))
        return;
    m_failed.insert(url);
    emit changed();
}

} // namespace tarnwick
