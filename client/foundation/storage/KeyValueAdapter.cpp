// SPDX-License-Identifier: MIT
#include "foundation/storage/KeyValueAdapter.h"

#include "foundation/logging/Logger.h"

#include <QJsonObject>

namespace tarnwick {
namespace {

const Logger& log() {
    static const Logger logger = Logger::app().child(u"storage");
    return logger;
}

} // namespace

KeyValueAdapter::KeyValueAdapter(LocalStorage* storage, QString nameSpace, StorageWriter writer)
    : m_storage(storage)
    , m_namespace(std::move(nameSpace))
    , m_writer(writer) {
    // Every store of every window asks at start; a probe that wrote would replace the file twice
    // each time, waiting for the disk on every replacement.
    if (!storage || !storage->probe()) {
        log().warn(QStringLiteral("localStorage unavailable, falling back to in-memory storage"));
        m_storage.clear();
    }
}

KeyValueAdapter KeyValueAdapter::inMemory(QString nameSpace) {
    return KeyValueAdapter(std::move(nameSpace));
}

std::optional<QString> KeyValueAdapter::get(const QString& name) const {
    if (m_storage)
        return m_storage->getItem(key(name));
    const auto found = m_memory.constFind(name);
    return found == m_memory.constEnd() ? std::nullopt : std::optional(*found);
}

void KeyValueAdapter::set(const QString& name, const QString& value) {
    if (!m_storage) {
        m_memory.insert(name, value);
        return;
    }
    if (const auto written = m_storage->setItem(key(name), value, m_writer); !written) {
        log().warn(QStringLiteral("Failed to persist value"),
                   QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("error"), written.error()}});
    }
}

void KeyValueAdapter::remove(const QString& name) {
    if (!m_storage) {
        m_memory.remove(name);
        return;
    }
    // A failed removal is kept in memory like a failed write; the next write retries the file.
    if (const auto removed = m_storage->removeItem(key(name), m_writer); !removed)
        log().warn(QStringLiteral("Failed to persist value"),
                   QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("error"), removed.error()}});
}

void KeyValueAdapter::clear() {
    if (!m_storage) {
        m_memory.clear();
        return;
    }
    const QString prefix = m_namespace + u':';
    for (const QString& storedKey : m_storage->keys()) {
        if (storedKey.startsWith(prefix))
            remove(storedKey.mid(prefix.size()));
    }
}

} // namespace tarnwick
