// SPDX-License-Identifier: MIT
#pragma once

#include "devservice/domain/Room.h"
#include "devservice/domain/ServiceError.h"

#include <QJsonArray>
#include <memory>
#include <vector>

namespace tarnwick::devservice {

/// All zones and rooms of the service.
class Directory {
public:
    static constexpr auto kFeatured = "featured";

    void addZone(Zone zone);
    Room& addRoom(std::unique_ptr<Room> room);

    Room* room(const QUuid& id);
    const Room* room(const QUuid& id) const;
    bool hasZone(const QString& id) const;
    const std::vector<std::unique_ptr<Room>>& rooms() const { return m_rooms; }

    /// Zone records with their room and online counts.
    QJsonArray zonesJson() const;

    struct Query {
        QString zone;
        QString search;
        int page = 1;
        int size = 20;
    };
    /// One page of rooms: featured first, then the busiest. An unknown zone is refused.
    Result<QJsonObject> list(const Query& query) const;

private:
    std::vector<Zone> m_zones;
    std::vector<std::unique_ptr<Room>> m_rooms;

    bool inZone(const Room& room, const QString& zone) const;
};

} // namespace tarnwick::devservice
