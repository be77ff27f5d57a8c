// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/logging/Logger.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <expected>
#include <optional>

namespace tarnwick {

/// The settings as compiled in: each one a string, or absent when the build gave none.
struct RawSettings {
    std::optional<QString> apiBaseUrl = std::nullopt;
    std::optional<QString> wsUrl = std::nullopt;
    std::optional<QString> appEnv = std::nullopt;
    std::optional<QString> apiTimeoutMs = std::nullopt;
    std::optional<QString> enableDevtools = std::nullopt;
    std::optional<QString> salesRoomId = std::nullopt;
};

enum class AppEnv { Development, Staging, Production };

/// The validated settings with their converted values and derived flags.
struct Settings {
    QUrl apiBaseUrl;
    QString wsUrl;
    AppEnv appEnv = AppEnv::Development;
    int apiTimeoutMs = 15000;
    bool enableDevtools = false;
    std::optional<QString> salesRoomId = std::nullopt;

    bool isDevelopment() const { return appEnv == AppEnv::Development; }
    bool isProduction() const { return appEnv == AppEnv::Production; }
    bool devtoolsEnabled() const { return enableDevtools && !isProduction(); }
    /// Debug with devtools, warn in production, info otherwise.
    LogLevel logThreshold() const;
};

/// Why the compiled-in settings were refused: one "KEY: message" problem per failed rule.
struct SettingsError {
    QStringList problems;
    /// The whole report, starting "Invalid environment configuration:".
    QString message() const;
};

std::expected<Settings, SettingsError> validateSettings(const RawSettings& raw);

/// True for the 8-4-4-4-12 hexadecimal form.
bool isUuid(QStringView text);
bool isUuid(QLatin1StringView text);

} // namespace tarnwick
