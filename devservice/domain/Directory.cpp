// SPDX-License-Identifier: MIT
#include "devservice/domain/Directory.h"

#include <QJsonObject>
#include <algorithm>

namespace tarnwick::devservice {

void Directory::addZone(Zone zone) {
    m_zones.push_back(std::move(zone));
}

// The directory owns the room; the returned reference stays valid as the vector grows because each
// room lives in its own unique_ptr allocation.
Room& Directory::addRoom(std::unique_ptr<Room> room) {
    m_rooms.push_back(std::move(room));
    return *m_rooms.back();
}

// A linear search by id, giving null when no room has it.
Room* Directory::room(const QUuid& id) {
    for (const auto& room : m_rooms) {
        if (room->id == id)
            return room.get();
    }
    return nullptr;
}

const Room* Directory::room(const QUuid& id) const {
    // The const overload reuses the mutable search and hands back a const pointer, so both share
    // one lookup.
    return const_cast<Directory*>(this)->room(id);
}

bool Directory::hasZone(const QString& id) const {
    return std::ranges::any_of(m_zones, [&id](const Zone& zone) { return zone.id == id; });
}

bool Directory::inZone(const Room& room, const QString& zone) const {
    // The featured zone is virtual: it holds every room flagged featured, whatever its own zone,
    // so one room can count in two zones.
    return zone == QLatin1String(kFeatured) ? room.featured : room.zone == zone;
}

QJsonArray Directory::zonesJson() const {
    QJsonArray out;
    for (const Zone& zone : m_zones) {
        int rooms = 0;
        int online = 0;
        for (const auto& room : m_rooms) {
            // Each zone scans every room, summing the online counts of the rooms it holds.
            if (inZone(*room, zone.id)) {
                ++rooms;
                online += room->onlineCount();
            }
        }
        const auto textOrNull = [](const std::optional<QString>& text) {
            return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
        };
        out.append(QJsonObject{{QStringLiteral("id"), zone.id},
                               {QStringLiteral("nameEn"), zone.nameEn},
                               {QStringLiteral("nameAr"), zone.nameAr},
                               {QStringLiteral("icon"), zone.icon},
                               {QStringLiteral("flagCode"), textOrNull(zone.flagCode)},
                               {QStringLiteral("imageUrl"), textOrNull(zone.imageUrl)},
                               {QStringLiteral("roomCount"), rooms},
                               {QStringLiteral("onlineCount"), online}});
    }
    return out;
}

Result<QJsonObject> Directory::list(const Query& query) const {
    // An empty zone means all zones; a named zone that does not exist is refused rather than
    // giving an empty page.
    if (!query.zone.isEmpty() && !hasZone(query.zone))
        return fail(QStringLiteral("ZONE_NOT_FOUND"));
    std::vector<const Room*> matches;
    for (const auto& room : m_rooms) {
        if (!query.zone.isEmpty() && !inZone(*room, query.zone))
            continue;
        // The search is a case-insensitive substring of the title or the topic; a room without a
        // topic can match on its title only.
        if (!query.search.isEmpty() && !room->title().contains(query.search, Qt::CaseInsensitive) &&
            !room->topic.value_or(QString()).contains(query.search, Qt::CaseInsensitive))
            continue;
        matches.push_back(room.get());
    }
    // Featured rooms come first, then the most people online; the stable sort keeps insertion
    // order between rooms that tie on both.
    std::ranges::stable_sort(matches, [](const Room* a, const Room* b) {
        if (a->featured != b->featured)
            return a->featured;
        return a->onlineCount() > b->onlineCount();
    });
    const int total = static_cast<int>(matches.size());
    // Pages round up: 45 matches at size 20 give 3 pages.
    const int totalPages = (total + query.size - 1) / query.size;
    QJsonArray items;
    // Page 2 of size 20 covers matches 20 to 39; a page past the end gets no items but the same
    // totals.
    const qsizetype first = static_cast<qsizetype>(query.page - 1) * query.size;
    for (qsizetype i = first; i < total && i < first + query.size; ++i)
        items.append(matches[static_cast<std::size_t>(i)]->toJson());
    return QJsonObject{{QStringLiteral("items"), items},
                       {QStringLiteral("total"), total},
                       {QStringLiteral("page"), query.page},
                       {QStringLiteral("size"), query.size},
                       {QStringLiteral("totalPages"), totalPages}};
}

} // namespace tarnwick::devservice
