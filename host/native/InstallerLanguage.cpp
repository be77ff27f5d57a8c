// SPDX-License-Identifier: MIT
#include "host/native/InstallerLanguage.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include "host/native/windows/WinRegistry.h"
#endif

#include <cstdint>
#include <limits>

namespace tarnwick {
namespace {

constexpr std::uint32_t kPrimaryLanguageMask = 0x3FF;
constexpr std::uint32_t kLangArabic = 0x01;
constexpr std::uint32_t kLangEnglish = 0x09;

// Accepts one optional leading '+', then ASCII digits only; empty text, a lone '+' or any other
// character gives none. For example "+42" gives 42 and " 42" gives none, which is why the caller
// trims first.
std::optional<std::uint32_t> parseUnsigned32(QStringView text) {
    if (text.startsWith(u'+'))
        text = text.mid(1);
    if (text.isEmpty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (const QChar c : text) {
        // Only ASCII digits: QChar::isDigit would also take Arabic-Indic and other digits.
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // The value is at most 4294967295 before this step, so times ten plus nine still fits in
        // 64 bits, and the check below catches the overflow after each digit: "4294967296" gives
        // none.
        value = value * 10 + static_cast<std::uint64_t>(c.unicode() - u'0');
        if (value > std::numeric_limits<std::uint32_t>::max())
            return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

} // namespace

std::optional<QString> parseInstallerLanguage(const QString& text) {
    const auto identifier = parseUnsigned32(QStringView(text).trimmed());
    if (!identifier)
        return std::nullopt;
    // Only the low ten bits, the primary language, decide, so sublanguage bits are ignored: 1025
    // (0x401) and 3073 (0xC01) both mask to 0x01 and give "ar", and 1033 (0x409) masks to 0x09 and
    // gives "en".
    switch (*identifier & kPrimaryLanguageMask) {
    case kLangArabic:
        return QStringLiteral("ar");
    case kLangEnglish:
        return QStringLiteral("en");
    default:
        return std::nullopt;
    }
}

std::optional<QString> readInstallerLanguage(const std::optional<QString>& publisher,
                                             const QString& productName) {
    // Unset or empty names return none before any registry access, so no key with an empty segment
    // is ever read.
    if (!publisher || publisher->isEmpty() || productName.isEmpty())
        return std::nullopt;
#ifdef Q_OS_WIN
    const QString subKey = QStringLiteral("Software\\") + *publisher + u'\\' + productName;
    const auto value = win::readCurrentUserString(subKey.toStdWString(), L"Installer Language");
    if (!value)
        return std::nullopt;
    return parseInstallerLanguage(QString::fromStdWString(*value));
#else
    return std::nullopt;
#endif
}

} // namespace tarnwick
