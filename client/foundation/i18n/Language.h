// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <optional>

namespace tarnwick {

/// The interface's two languages.
enum class Language { Ar, En };

QString languageCode(Language language);
/// The language of a code, exactly "ar" or "en"; anything else is none.
std::optional<Language> languageFromCode(QStringView code);

} // namespace tarnwick
