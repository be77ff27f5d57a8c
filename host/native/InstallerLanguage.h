// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <optional>

namespace tarnwick {

/// The interface language named by the installer's "Installer Language" value: a Windows language
/// identifier as unsigned 32-bit decimal text (blanks around it and one leading "+" allowed).
/// Arabic → "ar", English → "en"; any other language or malformed text → none.
std::optional<QString> parseInstallerLanguage(const QString& text);

/// Reads HKEY_CURRENT_USER\Software\{publisher}\{productName}\Installer Language and parses it.
/// None when the publisher or product name is not configured, when the value cannot be read, and
/// always off Windows.
std::optional<QString> readInstallerLanguage(const std::optional<QString>& publisher,
                                             const QString& productName);

} // namespace tarnwick
