// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/i18n/Language.h"

#include <QJsonObject>
#include <QVariantMap>
#include <optional>

namespace tarnwick {

/// One language's tree of groups and texts, addressed by dotted keys.
class TranslationTable {
public:
    TranslationTable() = default;
    explicit TranslationTable(QJsonObject root)
        : m_root(std::move(root)) {}

    /// The text at `key`, or none when a step is missing or the key names a group.
    std::optional<QString> text(QStringView key) const;
    /// Every leaf key, in the table's order, for checks.
    QStringList keys() const;

private:
    QJsonObject m_root;
};

/// The Arabic and English tables compiled into the program.
class Translations {
public:
    Translations(TranslationTable ar, TranslationTable en)
        : m_ar(std::move(ar))
        , m_en(std::move(en)) {}
    static const Translations& builtIn();

    const TranslationTable& table(Language language) const { return language == Language::Ar ? m_ar : m_en; }

private:
    TranslationTable m_ar;
    TranslationTable m_en;
};

/// Replaces each "{name}" whose name is in `params` by that value as text; others stay as they are.
QString interpolate(const QString& text, const QVariantMap& params);

/// The key's text in `language` with placeholders filled, or none when the key has no text.
std::optional<QString> lookup(const Translations& translations, QStringView key, const QVariantMap& params,
                              Language language);
/// As lookup, but a key without text yields the key itself, also filled.
QString translate(const Translations& translations, QStringView key, const QVariantMap& params,
                  Language language);

} // namespace tarnwick
