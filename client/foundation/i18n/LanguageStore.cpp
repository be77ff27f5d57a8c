// SPDX-License-Identifier: MIT
#include "foundation/i18n/LanguageStore.h"

#include "foundation/i18n/Translator.h"
#include "foundation/logging/Logger.h"
#include "foundation/native/NativeCalls.h"

namespace tarnwick {

LanguageStore::LanguageStore(LocalStorage* storage, StorageWriter writer, Translator& translator,
                             QObject* parent)
    : PersistedStore(KeyValueAdapter(storage, QStringLiteral("tarnwick.preferences"), writer),
                     QStringLiteral("language"), 0, parent)
    , m_translator(translator) {
    // Applies whatever is already stored as soon as the store exists.
    reload();
}

void LanguageStore::setLanguage(Language language) {
    apply(language);
    // Applied before it is persisted, so persistedState already holds the new language when it is
    // written.
    persist();
}

QJsonObject LanguageStore::persistedState() const {
    // No language is written as JSON null.
    return {{QStringLiteral("language"), m_language ? QJsonValue(languageCode(*m_language)) : QJsonValue()}};
}

// A string is read as a code, and an unknown code such as "fr" clears the language. Null also
// clears it, while a missing key or any other type leaves it unchanged.
void LanguageStore::mergePersisted(const QJsonObject& state) {
    const QJsonValue stored = state.value(QStringLiteral("language"));
    if (stored.isString())
        apply(languageFromCode(stored.toString()));
    else if (stored.isNull())
        apply(std::nullopt);
}

// The translator is set even when the language is unchanged, but languageChanged is emitted only
// on a real change. Clearing the language does not touch the translator.
void LanguageStore::apply(std::optional<Language> language) {
    if (language)
        m_translator.setLanguage(*language);
    if (language == m_language)
        return;
    m_language = language;
    emit languageChanged();
}

void runLanguageStartup(LanguageStore& store, NativeBridge* bridge, const QString& systemLanguage) {
    static const Logger logger = Logger::app().child(u"i18n");
    // The stored language wins whenever there is one.
    store.reload();
    if (store.language())
        return; // reload applied it
    std::optional<Language> chosen;
    if (bridge) {
        const Result<QJsonValue> answer =
            invokeNative(bridge, QStringLiteral("installer_language"), {}, store.translator());
        if (!answer)
            logger.warn(QStringLiteral("Could not read the installer language"),
                        answer.error().toLogContext());
        else if (answer->isString())
            chosen = languageFromCode(answer->toString());
    }
    if (!chosen)
        chosen = systemLanguage.toLower().startsWith(u"en") ? Language::En : Language::Ar;
    store.setLanguage(*chosen);
}

} // namespace tarnwick
