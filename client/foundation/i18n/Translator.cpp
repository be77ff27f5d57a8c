// SPDX-License-Identifier: MIT
#include "foundation/i18n/Translator.h"

#include "foundation/context/WindowContext.h"

#include <QJSEngine>
#include <QQmlEngine>

namespace tarnwick {

Translator::Translator(const Translations& translations, QObject* parent)
    : QObject(parent)
    , m_translations(translations) {
}

Translator* Translator::create(QQmlEngine* engine, QJSEngine*) {
    // QML gets the translator held by the engine's WindowContext, and no new instance is made.
    return &WindowContext::of(engine).translator();
}

void Translator::setLanguage(Language language) {
    // Setting the same language emits nothing, so bindings are not re-evaluated.
    if (language == m_language)
        return;
    m_language = language;
    emit languageChanged();
}

QString Translator::translate(QStringView key, const QVariantMap& params) const {
    return tarnwick::translate(m_translations, key, params, m_language);
}

std::optional<QString> Translator::lookup(QStringView key, const QVariantMap& params) const {
    return tarnwick::lookup(m_translations, key, params, m_language);
}

// Returns undefined when this translator is not known to any JS engine. Because `t` notifies on
// languageChanged, a binding that calls `Tr.t` depends on the language and is re-evaluated when it
// changes.
QJSValue Translator::boundTranslate() const {
    QJSEngine* engine = qjsEngine(this);
    if (!engine)
        return {};
    // The method object stays bound to this translator, so `Tr.t(key)` calls text(key).
    return engine->toScriptValue(const_cast<Translator*>(this)).property(QStringLiteral("text"));
}

} // namespace tarnwick
