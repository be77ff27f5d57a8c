// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/settings/Constants.h"
#include "foundation/settings/Settings.h"

#include <QSize>
#include <QString>
#include <expected>
#include <optional>

namespace tarnwick {

struct UpdaterSettings {
    QString endpoint;
    QString publicKey; ///< minisign public key file, base64; without one no update is installed
};

/// The host's compiled-in configuration, with the client's validated settings.
struct HostConfig {
    QString productName = QStringLiteral("Tarnwick");
    QString productVersion; ///< the project version; also what the updater compares against
    QString identifier = QStringLiteral("com.tarnwick.desktop");
    std::optional<QString> publisher; ///< not set in this release
    UpdaterSettings updater;
    Settings settings;
    AppConstants constants;
};

/// The validated settings' text as a build wrote it. Each is a CMake cache string, so each is given,
/// also when empty.
struct SettingsText {
    const char* apiBaseUrl;
    const char* wsUrl;
    const char* appEnv;
    const char* apiTimeoutMs;
    const char* enableDevtools;
    const char* salesRoomId;
};

/// The settings as validation reads them: every text given as it is, empty or not.
RawSettings settingsFromText(const SettingsText& text);

/// The settings compiled into this executable.
RawSettings compiledSettings();

/// Builds the configuration from the compiled-in values; the error is the message to print.
std::expected<HostConfig, QString> buildHostConfig(const RawSettings& raw);

/// Runs buildHostConfig on its own thread with an 8 MiB stack and waits for it.
std::expected<HostConfig, QString> buildHostConfigOnThread(const RawSettings& raw);

} // namespace tarnwick
