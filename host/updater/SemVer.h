// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <compare>
#include <optional>

namespace tarnwick {

/// A semantic version, MAJOR.MINOR.PATCH with optional pre-release and build parts.
struct SemVer {
    quint64 major = 0;
    quint64 minor = 0;
    quint64 patch = 0;
    QStringList preRelease; ///< dot-separated identifiers; empty for a release
    QString build;          ///< ignored by comparisons

    /// Parses "1.2.3", "1.2.3-beta.1+abc" (a leading "v" is accepted); none when malformed.
    static std::optional<SemVer> parse(QStringView text);

    /// Precedence as semantic versioning defines it: a pre-release sorts before its release.
    friend std::strong_ordering operator<=>(const SemVer& a, const SemVer& b);
    friend bool operator==(const SemVer& a, const SemVer& b) { return (a <=> b) == 0; }
};

} // namespace tarnwick
