// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/storage/KeyValueAdapter.h"

#include <QJsonObject>
#include <QObject>

namespace tarnwick {

/// Base of the observable stores that keep some of their fields in local storage, stored as
/// {"state": {...persisted fields}, "version": N} under "namespace:name".
class PersistedStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loaded READ isLoaded NOTIFY loadedChanged)

public:
    bool isLoaded() const { return m_loaded; }
    QString storageKey() const { return m_adapter.key(m_name); }
    const KeyValueAdapter& adapter() const { return m_adapter; }

    /// Reads the stored value again: absent keeps the current fields; unparseable is removed and
    /// logged; another version is ignored; otherwise the stored fields replace the current ones.
    void reload();

signals:
    void loadedChanged();

protected:
    PersistedStore(KeyValueAdapter adapter, QString name, int version, QObject* parent = nullptr);

    /// The fields to store.
    virtual QJsonObject persistedState() const = 0;
    /// Takes the stored fields that are present and valid; others keep their values.
    virtual void mergePersisted(const QJsonObject& state) = 0;
    /// Writes the persisted fields; subclasses call it after every change.
    void persist();

private:
    KeyValueAdapter m_adapter;
    QString m_name;
    int m_version;
    bool m_loaded = false;
};

} // namespace tarnwick
