// SPDX-License-Identifier: MIT
#include "home/favorites/FavoritesStore.h"

#include <QJsonArray>

namespace tarnwick {

// Keeps the starred room ids in memory and in storage. The constructor loads what is stored,
// toggle changes the list and writes it back, and mergePersisted turns a stored object into the
// list, keeping the current list when the stored shape is wrong. apply is the only place the list
// changes, and it emits roomIdsChanged only on a real difference, so a reload that yields the same
// ids stays silent.
FavoritesStore::FavoritesStore(LocalStorage* storage, StorageWriter writer, QObject* parent)
    : PersistedStore(KeyValueAdapter(storage, QStringLiteral("tarnwick.rooms"), writer),
                     QStringLiteral("favorites"), 1, parent) {
    reload();
    if (storage) {
        // Only other windows' writes are heard; this window already holds its own.
        connect(storage, &LocalStorage::changed, this,
                [this, writer](const QString& key, StorageWriter from) {
                    if (from != writer && key == storageKey())
                        reload();
                });
    }
}

// removeOne drops only the first match. For example, ["a","b"] toggled with "a" gives ["b"], and
// then toggled with "c" gives ["b","c"].
void FavoritesStore::toggle(const QString& roomId) {
    QStringList next = m_roomIds;
    if (!next.removeOne(roomId))
        next.append(roomId);
    apply(std::move(next));
    // The list is written only after apply has updated it, because persist saves the state that
    // persistedState reads.
    persist();
}

QJsonObject FavoritesStore::persistedState() const {
    return {{QStringLiteral("roomIds"), QJsonArray::fromStringList(m_roomIds)}};
}

void FavoritesStore::mergePersisted(const QJsonObject& state) {
    const QJsonValue stored = state.value(QStringLiteral("roomIds"));
    // A missing or non-array value leaves the current list untouched.
    if (!stored.isArray())
        return;
    QStringList ids;
    for (const QJsonValue& id : stored.toArray()) {
        // A list with anything but texts is not ours to trust.
        if (!id.isString())
            return;
        ids.append(id.toString());
    }
    apply(std::move(ids));
}

void FavoritesStore::apply(QStringList roomIds) {
    if (roomIds == m_roomIds)
        return;
    m_roomIds = std::move(roomIds);
    emit roomIdsChanged();
}

} // namespace tarnwick
