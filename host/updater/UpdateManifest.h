// SPDX-License-Identifier: MIT
#pragma once

#include "updater/SemVer.h"

#include <QDateTime>
#include <QUrl>
#include <expected>
#include <optional>

namespace tarnwick {

/// The release a manifest offers for this platform.
struct UpdateRelease {
    QString version; ///< as the manifest writes it
    QString notes;
    std::optional<QDateTime> publishedAt;
    QUrl url;
    QString signature; ///< base64 of the minisign signature file
};

/// The manifest's key for the running platform, e.g. "windows-x86_64" or "linux-x86_64".
QString currentPlatformKey();

/// Reads an update manifest: `version` (or `name`), optional `notes` and `pub_date`, and the
/// `platforms` entry for `platformKey` (or top-level `url` and `signature`). Answers none when the
/// offered version is not newer than `running`; an unusable manifest is an error text.
std::expected<std::optional<UpdateRelease>, QString>
readUpdateManifest(const QByteArray& json, const QString& platformKey, const SemVer& running);

/// Percent of a download: none while the total is unknown, else min(100, round(received / total × 100)).
std::optional<int> downloadPercent(qint64 received, std::optional<qint64> total);

} // namespace tarnwick
