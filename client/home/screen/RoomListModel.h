// SPDX-License-Identifier: MIT
#pragma once

#include "home/records/Room.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace tarnwick {

class FavoritesStore;

/// The room cards shown, in the answer's order.
///
/// Roles: roomId (Qt::UserRole), title, topic (empty when none), featured (bool), locked (bool),
/// online (bool, anyone in the room), onlineText (the count),
/// onlineTooltip ("5 / 50": people in the room and capacity), favourite (bool).
class RoomListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the home screen")

public:
    enum Role {
        RoomIdRole = Qt::UserRole,
        TitleRole,
        TopicRole,
        FeaturedRole,
        LockedRole,
        OnlineRole,
        OnlineTextRole,
        OnlineTooltipRole,
        FavouriteRole,
    };

    RoomListModel(const FavoritesStore& favorites, QObject* parent = nullptr);

    void setRooms(QList<Room> rooms);
    const QList<Room>& rooms() const { return m_rooms; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    void allChanged(const QList<int>& roles = {});

    const FavoritesStore& m_favorites;
    QList<Room> m_rooms;
};

} // namespace tarnwick
