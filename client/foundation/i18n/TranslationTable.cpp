// SPDX-License-Identifier: MIT
#include "foundation/i18n/TranslationTable.h"

#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>

namespace tarnwick {
namespace {

// A missing file aborts the program. A file that is not a JSON object gives an empty table in
// which every lookup misses.
TranslationTable loadResource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("Missing translation table %s", qPrintable(path));
    return TranslationTable(QJsonDocument::fromJson(file.readAll()).object());
}

// Every non-object value is a leaf, not only strings: {"a":{"b":"x","c":1}} yields "a.b" and
// "a.c".
void collectKeys(const QJsonObject& node, const QString& prefix, QStringList& out) {
    for (auto it = node.constBegin(); it != node.constEnd(); ++it) {
        const QString key = prefix.isEmpty() ? it.key() : prefix + u'.' + it.key();
        if (it->isObject())
            collectKeys(it->toObject(), key, out);
        else
            out << key;
    }
}

} // namespace

// Every language other than Ar gives "en".
QString languageCode(Language language) {
    return language == Language::Ar ? QStringLiteral("ar") : QStringLiteral("en");
}

std::optional<Language> languageFromCode(QStringView code) {
    if (code == u"ar")
        return Language::Ar;
    if (code == u"en")
        return Language::En;
    return std::nullopt;
}

// Walks one dotted step per level. With {"a":{"b":"x"}}, "a.b" gives "x", while "a" (a group) and
// "a.c" (a missing step) give none.
std::optional<QString> TranslationTable::text(QStringView key) const {
    QJsonObject node = m_root;
    const auto steps = key.split(u'.');
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const auto found = node.constFind(steps[i]);
        if (found == node.constEnd())
            return std::nullopt;
        if (i + 1 == steps.size())
            return found->isString() ? std::optional(found->toString()) : std::nullopt;
        if (!found->isObject())
            return std::nullopt;
        node = found->toObject();
    }
    return std::nullopt;
}

QStringList TranslationTable::keys() const {
    QStringList out;
    collectKeys(m_root, QString(), out);
    return out;
}

// Built on the first call only, after which the same instance is returned.
const Translations& Translations::builtIn() {
    static const Translations translations(loadResource(QStringLiteral(":/tarnwick/i18n/ar.json")),
                                           loadResource(QStringLiteral(":/tarnwick/i18n/en.json")));
    return translations;
}

// Example: "Hi {name}, {x}" with name=Ann gives "Hi Ann, {x}". With no params the text is returned
// without being scanned.
QString interpolate(const QString& text, const QVariantMap& params) {
    if (params.isEmpty())
        return text;
    static const QRegularExpression placeholder(QStringLiteral("\\{([A-Za-z0-9_]+)\\}"));
    QString out;
    out.reserve(text.size());
    qsizetype last = 0;
    for (auto it = placeholder.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const auto value = params.constFind(match.captured(1));
        if (value == params.constEnd())
            continue;
        out += QStringView(text).mid(last, match.capturedStart() - last);
        out += value->toString();
        last = match.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

std::optional<QString> lookup(const Translations& translations, QStringView key, const QVariantMap& params,
                              Language language) {
    const std::optional<QString> text = translations.table(language).text(key);
    if (!text)
        return std::nullopt;
    return interpolate(*text, params);
}

QString translate(const Translations& translations, QStringView key, const QVariantMap& params,
                  Language language) {
    // A key with no text falls back to the key itself, filled: a missing "a.b" yields "a.b".
    return lookup(translations, key, params, language).value_or(interpolate(key.toString(), params));
}

} // namespace tarnwick
