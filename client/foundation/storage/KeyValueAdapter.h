// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/storage/LocalStorage.h"

#include <QMap>
#include <QPointer>

namespace tarnwick {

/// Texts under one namespace of local storage ("namespace:name"). When local storage cannot be
/// written it keeps the values in memory for the window's life instead, after one warning.
class KeyValueAdapter {
public:
    /// `storage` may be null (no local storage at all).
    KeyValueAdapter(LocalStorage* storage, QString nameSpace, StorageWriter writer = 0);
    /// An adapter that only ever keeps values in memory.
    static KeyValueAdapter inMemory(QString nameSpace);

    std::optional<QString> get(const QString& name) const;
    void set(const QString& name, const QString& value);
    void remove(const QString& name);
    /// Removes every key of local storage that begins with the namespace and a colon.
    void clear();

    QString key(const QString& name) const { return m_namespace + u':' + name; }
    const QString& nameSpace() const { return m_namespace; }
    bool isInMemory() const { return m_storage.isNull(); }

private:
    KeyValueAdapter(QString nameSpace)
        : m_namespace(std::move(nameSpace)) {}

    QPointer<LocalStorage> m_storage;
    QString m_namespace;
    StorageWriter m_writer = 0;
    QMap<QString, QString> m_memory;
};

} // namespace tarnwick
