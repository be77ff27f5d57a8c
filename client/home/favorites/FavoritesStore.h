// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/storage/PersistedStore.h"

#include <QStringList>

namespace tarnwick {

/// The rooms the user starred, in the order they were added, persisted under
/// "tarnwick.rooms:favorites" (version 1). Ids of rooms that no longer exist stay and simply never
/// match. When another window writes the key, the store reloads so both windows agree.
class FavoritesStore : public PersistedStore {
    Q_OBJECT
    Q_PROPERTY(QStringList roomIds READ roomIds NOTIFY roomIdsChanged)

public:
    FavoritesStore(LocalStorage* storage, StorageWriter writer, QObject* parent = nullptr);

    const QStringList& roomIds() const { return m_roomIds; }
    bool contains(const QString& roomId) const { return m_roomIds.contains(roomId); }
    /// Removes the room if it is a favourite, otherwise appends it.
    void toggle(const QString& roomId);

signals:
    void roomIdsChanged();

protected:
    QJsonObject persistedState() const override;
    void mergePersisted(const QJsonObject& state) override;

private:
    void apply(QStringList roomIds);

    QStringList m_roomIds;
};

} // namespace tarnwick
