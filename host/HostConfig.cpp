// SPDX-License-Identifier: MIT
#include "host/HostConfig.h"

#include "BuildSettings.h"
#include "Version.h"

#include <QThread>
#include <memory>

namespace tarnwick {

// Each field is converted from UTF-8 as it is, so every pointer in text must point to a string,
// even an empty one.
RawSettings settingsFromText(const SettingsText& text) {
    // Empty text stays given: an empty APP_ENV or API_TIMEOUT_MS must fail validation, not take
    // the default.
    return RawSettings{
        .apiBaseUrl = QString::fromUtf8(text.apiBaseUrl),
        .wsUrl = QString::fromUtf8(text.wsUrl),
        .appEnv = QString::fromUtf8(text.appEnv),
        .apiTimeoutMs = QString::fromUtf8(text.apiTimeoutMs),
        .enableDevtools = QString::fromUtf8(text.enableDevtools),
        .salesRoomId = QString::fromUtf8(text.salesRoomId),
    };
}

// The values come from macros the build writes into BuildSettings.h.
RawSettings compiledSettings() {
    return settingsFromText({
        .apiBaseUrl = TARNWICK_API_BASE_URL,
        .wsUrl = TARNWICK_WS_URL,
        .appEnv = TARNWICK_APP_ENV,
        .apiTimeoutMs = TARNWICK_API_TIMEOUT_MS,
        .enableDevtools = TARNWICK_ENABLE_DEVTOOLS,
        .salesRoomId = TARNWICK_SALES_ROOM_ID,
    });
}

// Validation runs first; on failure only its message is returned and no configuration is built.
std::expected<HostConfig, QString> buildHostConfig(const RawSettings& raw) {
    auto settings = validateSettings(raw);
    if (!settings)
        return std::unexpected(settings.error().message());
    HostConfig config;
    config.productVersion = QStringLiteral(TARNWICK_VERSION);
    config.settings = std::move(*settings);
    // constants.version repeats productVersion so both carry the same version.
    config.constants.version = config.productVersion;
    config.constants.publicWebUrl = QString::fromUtf8(TARNWICK_PUBLIC_WEB_URL);
    config.constants.supportEmail = QString::fromUtf8(TARNWICK_SUPPORT_EMAIL);
    config.updater = {QString::fromUtf8(TARNWICK_UPDATE_ENDPOINT),
                      QString::fromUtf8(TARNWICK_UPDATE_PUBLIC_KEY)};
    return config;
}

std::expected<HostConfig, QString> buildHostConfigOnThread(const RawSettings& raw) {
    // Starts as an error, so the caller still gets a message if the thread's function never ran.
    std::expected<HostConfig, QString> result =
        std::unexpected(QStringLiteral("configuration thread did not run"));
    const std::unique_ptr<QThread> thread(QThread::create([&] { result = buildHostConfig(raw); }));
    // 8 * 1024 * 1024 is 8388608 bytes; it is set before start, since the stack size applies when
    // the thread begins.
    thread->setStackSize(8u * 1024u * 1024u);
    thread->start();
    // wait blocks until the function ends, which keeps the by-reference captures of result and raw
    // valid for its whole run.
    thread->wait();
    return result;
}

} // namespace tarnwick
