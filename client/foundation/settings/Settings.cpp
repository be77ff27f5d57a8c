// SPDX-License-Identifier: MIT
#include "foundation/settings/Settings.h"

#include <array>
#include <cmath>
#include <string_view>

namespace tarnwick {
namespace {

// Turns the compiled-in raw settings into typed Settings. validateSettings checks each key in turn
// with the helpers here and appends a "KEY: message" line for every failed rule rather than
// stopping at the first. It returns either the filled Settings or a SettingsError holding every
// problem. isUuid checks room ids with a table lookup, and logThreshold derives the log level from
// the environment and the devtools flag. kRequired is the message for a key the build left absent.
const QString kRequired = QStringLiteral("Required");

// Follows the number conversion of the original schema: blank text is zero, anything else must
// be a whole decimal literal.
std::optional<double> toNumber(const QString& text) {
    // Whitespace is trimmed first, so " 15000 " gives 15000 and "   " gives 0, which
    // validateSettings then refuses as not greater than 0.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0.0;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    // Text that does not convert, or converts to infinity or NaN, yields none, which the caller
    // reports as "received nan".
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool isAbsoluteUrl(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.scheme().isEmpty() && !url.isRelative();
}

} // namespace

namespace {

template <class View> bool isUuidText(View text) {
    // 8-4-4-4-12 hexadecimal digits; checked by hand, as every hub event carries several. Each
    // character's class must be the one its place asks for: no branch per character.
    static constexpr auto classOf = [] {
        // Class 1 marks a hexadecimal digit, 2 a hyphen, and 0 any other ASCII character.
        std::array<unsigned char, 128> table{};
        for (char c : std::string_view("0123456789abcdefABCDEF"))
            table[static_cast<std::size_t>(c)] = 1;
        table['-'] = 2;
        return table;
    }();
    // Each digit of places is the class wanted at that index, so its 36 digits match the 36
    // characters checked.
    static constexpr std::string_view places = "111111112111121111211112111111111111";
    if (text.size() != 36)
        return false;
    unsigned wrong = 0;
    for (qsizetype i = 0; i < 36; ++i) {
        const char16_t c = text[i].unicode();
        const auto wanted = static_cast<unsigned>(places[static_cast<std::size_t>(i)] - '0');
        // Characters at or above 128 take class 0, which no place asks for. XOR is zero only on a
        // match, so any mismatch leaves a bit set in wrong for good.
        wrong |= (c < 128 ? classOf[c] : 0u) ^ wanted;
    }
    return wrong == 0;
}

} // namespace

bool isUuid(QStringView text) {
    return isUuidText(text);
}

bool isUuid(QLatin1StringView text) {
    return isUuidText(text);
}

LogLevel Settings::logThreshold() const {
    if (isProduction())
        return LogLevel::Warn;
    // Production gives Warn even when enableDevtools is set, because devtoolsEnabled is false
    // there.
    return devtoolsEnabled() ? LogLevel::Debug : LogLevel::Info;
}

QString SettingsError::message() const {
    QStringList lines;
    for (const QString& problem : problems)
        lines << QStringLiteral("  - ") + problem;
    return QStringLiteral("Invalid environment configuration:\n") + lines.join(u'\n') +
           QStringLiteral("\n\nCopy .env.example to .env.development and fill it in.");
}

std::expected<Settings, SettingsError> validateSettings(const RawSettings& raw) {
    Settings settings;
    QStringList problems;
    // Collecting every problem lets the report list all failed keys at once.
    const auto fail = [&problems](const char* key, const QString& message) {
        problems << QString::fromLatin1(key) + QStringLiteral(": ") + message;
    };

    if (!raw.apiBaseUrl)
        fail("API_BASE_URL", kRequired);
    else if (!isAbsoluteUrl(*raw.apiBaseUrl))
        fail("API_BASE_URL", QStringLiteral("API_BASE_URL must be an absolute URL"));
    else
        settings.apiBaseUrl = QUrl(*raw.apiBaseUrl);

    if (!raw.wsUrl)
        fail("WS_URL", kRequired);
    else if (!raw.wsUrl->startsWith(u"ws://") && !raw.wsUrl->startsWith(u"wss://"))
        fail("WS_URL", QStringLiteral("WS_URL must start with ws:// or wss://"));
    else
        settings.wsUrl = *raw.wsUrl;

    // An absent APP_ENV counts as development. The comparison is exact, so "Production" is
    // refused.
    const QString env = raw.appEnv.value_or(QStringLiteral("development"));
    if (env == u"development")
        settings.appEnv = AppEnv::Development;
    else if (env == u"staging")
        settings.appEnv = AppEnv::Staging;
    else if (env == u"production")
        settings.appEnv = AppEnv::Production;
    else
        fail("APP_ENV", QStringLiteral("Invalid enum value. Expected 'development' | 'staging' | "
                                       "'production', received '%1'")
                            .arg(env));

    // An absent key keeps the default of 15000. "1.5" fails as a float, "0" or blank fails as not
    // greater than 0, and 3000000000 fails as above the int maximum.
    if (raw.apiTimeoutMs) {
        const std::optional<double> number = toNumber(*raw.apiTimeoutMs);
        if (!number)
            fail("API_TIMEOUT_MS", QStringLiteral("Expected number, received nan"));
        else if (std::trunc(*number) != *number)
            fail("API_TIMEOUT_MS", QStringLiteral("Expected integer, received float"));
        else if (*number <= 0)
            fail("API_TIMEOUT_MS", QStringLiteral("Number must be greater than 0"));
        else if (*number > std::numeric_limits<int>::max())
            fail("API_TIMEOUT_MS", QStringLiteral("Number must be less than or equal to %1")
                                       .arg(std::numeric_limits<int>::max()));
        else
            settings.apiTimeoutMs = static_cast<int>(*number);
    }

    // Only the exact text "true" turns devtools on; any other value, or none, leaves them off.
    settings.enableDevtools = raw.enableDevtools.value_or(QString()) == u"true";

    if (raw.salesRoomId) {
        const QString trimmed = raw.salesRoomId->trimmed();
        // A blank room id means none, not an error; otherwise the trimmed text is kept.
        if (trimmed.isEmpty())
            settings.salesRoomId.reset();
        else if (!isUuid(trimmed))
            fail("SALES_ROOM_ID", QStringLiteral("SALES_ROOM_ID must be a room id (UUID)"));
        else
            settings.salesRoomId = trimmed;
    }

    // Settings is returned only when no rule failed; the partly filled settings are discarded
    // otherwise.
    if (!problems.isEmpty())
        return std::unexpected(SettingsError{problems});
    return settings;
}

} // namespace tarnwick
