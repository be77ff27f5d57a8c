// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/update/UpdateHost.h"
#include "host/updater/SemVer.h"

#include <expected>
#include <optional>

namespace tarnwick {

/// The manifest's key for the running platform, e.g. "windows-x86_64" or "linux-x86_64".
QString currentPlatformKey();

/// Reads an update manifest: `version` (or `name`), optional `notes` and `pub_date`, and the
/// `platforms` entry for `platformKey` (or top-level `url` and `signature`). Answers none when the
/// offered version is not newer than `running`; an unusable manifest is an error text.
std::expected<std::optional<UpdateRelease>, QString>
readUpdateManifest(const QByteArray& json, const QString& platformKey, const SemVer& running);

} // namespace tarnwick
