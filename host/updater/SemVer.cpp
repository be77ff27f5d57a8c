// SPDX-License-Identifier: MIT
#include "host/updater/SemVer.h"

#include <QRegularExpression>

namespace tarnwick {
namespace {

// Parses one numeric version part: "0" and "12" pass, while "" and "007" give none. toULongLong
// also fails above the quint64 range, so an overflowing part gives none too.
std::optional<quint64> number(QStringView text) {
    // Leading zeros are not allowed in numeric parts.
    if (text.isEmpty() || (text.size() > 1 && text.front() == u'0'))
        return std::nullopt;
    bool ok = false;
    const quint64 value = text.toULongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// True only for a non-empty run of ASCII digits. This choice decides whether a pre-release
// identifier is compared by value or as text.
bool isNumeric(const QString& identifier) {
    return !identifier.isEmpty() &&
           std::all_of(identifier.begin(), identifier.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Two numeric identifiers compare by value, so "2" sorts before "10". A numeric identifier sorts
// before any alphanumeric one. Otherwise the order is plain case-sensitive string order, so "Beta"
// sorts before "alpha".
std::strong_ordering compareIdentifiers(const QString& a, const QString& b) {
    const bool aNumeric = isNumeric(a);
    const bool bNumeric = isNumeric(b);
    if (aNumeric && bNumeric)
        return a.toULongLong() <=> b.toULongLong();
    if (aNumeric != bNumeric)
        return aNumeric ? std::strong_ordering::less : std::strong_ordering::greater;
    const int order = QString::compare(a, b, Qt::CaseSensitive);
    return order <=> 0;
}

} // namespace

std::optional<SemVer> SemVer::parse(QStringView text) {
    static const QRegularExpression pattern(
        QStringLiteral("^v?(\\d+)\\.(\\d+)\\.(\\d+)(?:-([0-9A-Za-z-]+(?:\\.[0-9A-Za-z-]+)*))?"
                       "(?:\\+([0-9A-Za-z-]+(?:\\.[0-9A-Za-z-]+)*))?$"));
    // Surrounding whitespace is trimmed before matching. The pattern is anchored at both ends, so
    // trailing text such as "1.2.3 x" fails.
    const QRegularExpressionMatch match = pattern.match(text.trimmed().toString());
    if (!match.hasMatch())
        return std::nullopt;
    const auto major = number(match.capturedView(1));
    const auto minor = number(match.capturedView(2));
    const auto patch = number(match.capturedView(3));
    // A core part with a leading zero or too many digits rejects the whole version, not just that
    // part.
    if (!major || !minor || !patch)
        return std::nullopt;
    // The build part is captured(5), which is empty when there is no "+..." suffix. Comparisons
    // never read it.
    SemVer version{*major, *minor, *patch, {}, match.captured(5)};
    if (match.hasCaptured(4)) {
        version.preRelease = match.captured(4).split(u'.');
        for (const QString& identifier : std::as_const(version.preRelease)) {
            // Numeric pre-release identifiers with a leading zero are rejected, so "1.0.0-beta.01"
            // fails. Alphanumeric ones such as "0a" are kept.
            if (isNumeric(identifier) && !number(identifier))
                return std::nullopt;
        }
    }
    return version;
}

std::strong_ordering operator<=>(const SemVer& a, const SemVer& b) {
    if (const auto order = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch);
        order != 0)
        return order;
    // A release, with an empty pre-release list, outranks any pre-release of the same core:
    // 1.0.0-rc.1 < 1.0.0. Two releases are equal.
    if (a.preRelease.isEmpty() || b.preRelease.isEmpty())
        return b.preRelease.size() == 0
                   ? (a.preRelease.isEmpty() ? std::strong_ordering::equal : std::strong_ordering::less)
                   : std::strong_ordering::greater;
    for (qsizetype i = 0; i < std::min(a.preRelease.size(), b.preRelease.size()); ++i) {
        if (const auto order = compareIdentifiers(a.preRelease[i], b.preRelease[i]); order != 0)
            return order;
    }
    // When one list is a prefix of the other, the longer list sorts later: 1.0.0-alpha <
    // 1.0.0-alpha.1.
    return a.preRelease.size() <=> b.preRelease.size();
}

} // namespace tarnwick
