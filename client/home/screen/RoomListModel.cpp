// SPDX-License-Identifier: MIT
#include "home/screen/RoomListModel.h"

#include "home/favorites/FavoritesStore.h"

namespace tarnwick {

RoomListModel::RoomListModel(const FavoritesStore& favorites, QObject* parent)
    : QAbstractListModel(parent)
    , m_favorites(favorites) {
    // A favourites change never adds or removes rows, only the favourite flag. So all rows are
    // re-notified for FavouriteRole alone, and views keep their delegates instead of rebuilding
    // them.
    connect(&favorites, &FavoritesStore::roomIdsChanged, this, [this] { allChanged({FavouriteRole}); });
}

void RoomListModel::setRooms(QList<Room> rooms) {
    // An identical list emits nothing at all.
    if (rooms == m_rooms)
        return;
    // Only the ids are compared, in order and with the lengths matched. For example, old [a, b]
    // and new [a, b] with new counts gives true and a dataChanged; new [b, a] or [a] gives false
    // and a full reset.
    const bool sameRows = std::ranges::equal(rooms, m_rooms, {}, &Room::id, &Room::id);
    // The reset must begin before m_rooms is replaced so that views never read the new list under
    // the old row count.
    if (!sameRows)
        beginResetModel();
    m_rooms = std::move(rooms);
    if (sameRows)
        allChanged(); // a refetch moved counts: keep the cards (and the scroll position) in place
    else
        endResetModel();
}

int RoomListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rooms.size());
}

QVariant RoomListModel::data(const QModelIndex& index, int role) const {
    // This rejects out-of-range rows and child indexes, which keeps the at() below in bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Room& room = m_rooms.at(index.row());
    switch (role) {
    case RoomIdRole:
        return room.id;
    case TitleRole:
        return room.title;
    case TopicRole:
        return room.topic.value_or(QString());
    case FeaturedRole:
        return room.isFeatured;
    case LockedRole:
        return room.isLocked;
    case OnlineRole:
        // The online flag is true only for a positive count; 0 gives false.
        return room.onlineCount > 0;
    case OnlineTextRole:
        return QString::number(room.onlineCount);
    case OnlineTooltipRole:
        // For example, onlineCount 5 and capacity 50 give "5 / 50".
        return QString::number(room.onlineCount) + QStringLiteral(" / ") + QString::number(room.capacity);
    case FavouriteRole:
        // The favourite state is read live from the store on every call. That is why the store's
        // change signal only has to re-notify this role.
        return m_favorites.contains(room.id);
    default:
        return {};
    }
}

QHash<int, QByteArray> RoomListModel::roleNames() const {
    return {
        {RoomIdRole, "roomId"},         {TitleRole, "title"},
        {TopicRole, "topic"},           {FeaturedRole, "featured"},
        {LockedRole, "locked"},         {OnlineRole, "online"},
        {OnlineTextRole, "onlineText"}, {OnlineTooltipRole, "onlineTooltip"},
        {FavouriteRole, "favourite"},
    };
}

// An empty roles list tells views that every role changed. The guard avoids index(-1) on an empty
// list.
void RoomListModel::allChanged(const QList<int>& roles) {
    if (!m_rooms.isEmpty())
        emit dataChanged(index(0), index(rowCount() - 1), roles);
}

} // namespace tarnwick
