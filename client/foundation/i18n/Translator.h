// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/i18n/TranslationTable.h"

#include <QJSValue>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace tarnwick {

/// A window's current language and the lookups bound to it. Views read texts through `Tr.t(key, params)`:
/// `t` is a property, so a binding that calls it is re-evaluated when the language changes.
class Translator : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Tr)
    QML_SINGLETON
    Q_PROPERTY(QString language READ languageName NOTIFY languageChanged)
    Q_PROPERTY(QJSValue t READ boundTranslate NOTIFY languageChanged)

public:
    explicit Translator(const Translations& translations, QObject* parent = nullptr);
    static Translator* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    Language language() const { return m_language; }
    QString languageName() const { return languageCode(m_language); }
    void setLanguage(Language language);

    QString translate(QStringView key, const QVariantMap& params = {}) const;
    std::optional<QString> lookup(QStringView key, const QVariantMap& params = {}) const;
    const Translations& translations() const { return m_translations; }

    Q_INVOKABLE QString text(const QString& key, const QVariantMap& params = {}) const {
        return translate(key, params);
    }

signals:
    void languageChanged();

private:
    QJSValue boundTranslate() const;

    const Translations& m_translations;
    Language m_language = Language::Ar;
};

} // namespace tarnwick
