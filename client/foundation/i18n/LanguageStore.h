// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/i18n/Language.h"
#include "foundation/storage/PersistedStore.h"

namespace tarnwick {

class Translator;

/// The chosen language, kept under "tarnwick.preferences:language". Every change to a language
/// also becomes the translator's current language.
class LanguageStore : public PersistedStore {
    Q_OBJECT

public:
    LanguageStore(LocalStorage* storage, StorageWriter writer, Translator& translator,
                  QObject* parent = nullptr);

    std::optional<Language> language() const { return m_language; }
    void setLanguage(Language language);
    const Translator& translator() const { return m_translator; }

signals:
    void languageChanged();

protected:
    QJsonObject persistedState() const override;
    void mergePersisted(const QJsonObject& state) override;

private:
    void apply(std::optional<Language> language);

    Translator& m_translator;
    std::optional<Language> m_language;
};

class NativeBridge;

/// Chooses the window's language: the stored one; else, on the desktop, the installer's; else
/// English when `systemLanguage` begins with "en" and Arabic otherwise. The result is stored.
void runLanguageStartup(LanguageStore& store, NativeBridge* bridge, const QString& systemLanguage);

} // namespace tarnwick
