// SPDX-License-Identifier: MIT
#include "foundation/storage/PersistedStore.h"

#include "foundation/logging/Logger.h"

#include <QJsonDocument>

namespace tarnwick {

PersistedStore::PersistedStore(KeyValueAdapter adapter, QString name, int version, QObject* parent)
    : QObject(parent)
    , m_adapter(std::move(adapter))
    , m_name(std::move(name))
    , m_version(version) {
}

// Text that parses but is not an object stays stored and is ignored; only unparseable text is
// removed.
void PersistedStore::reload() {
    static const Logger logger = Logger::app().child(u"store:persist");
    if (const std::optional<QString> stored = m_adapter.get(m_name)) {
        QJsonParseError parseError{};
        const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8(), &parseError);
        if (parseError.error != QJsonParseError::NoError) {
            logger.warn(QStringLiteral("Discarding corrupt persisted state: ") + storageKey());
            m_adapter.remove(m_name);
        } else if (document.isObject()) {
            const QJsonObject object = document.object();
            const QJsonValue version = object.value(QStringLiteral("version"));
            // A missing or non-number version counts as matching, so the state is merged. Stored
            // version 2 with m_version 3 is skipped: the fields keep their values until the next
            // persist overwrites the record.
            const bool otherVersion = version.isDouble() && version.toDouble() != m_version;
            if (!otherVersion)
                mergePersisted(object.value(QStringLiteral("state")).toObject());
        }
    }
    // loaded turns true after the first reload, whatever it found, so loadedChanged fires once.
    if (!m_loaded) {
        m_loaded = true;
        emit loadedChanged();
    }
}

// The whole state and version are written on each call. An in-memory adapter keeps them only for
// the adapter's life.
void PersistedStore::persist() {
    const QJsonObject value{{QStringLiteral("state"), persistedState()},
                            {QStringLiteral("version"), m_version}};
    m_adapter.set(m_name, QString::fromUtf8(QJsonDocument(value).toJson(QJsonDocument::Compact)));
}

} // namespace tarnwick
