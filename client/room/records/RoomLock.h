// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/room/RoomRecords.h"

#include <QJsonObject>
#include <optional>

namespace tarnwick {

enum class LockMode { Everyone, MembersAndModeratorsOnly };

EnumNames<LockMode> lockModeNames();
QString wireName(LockMode mode);

/// The room's lock, as GET /rooms/{roomId}/lock answers it.
struct RoomLock {
    bool locked = false;
    LockMode lockMode = LockMode::Everyone;
    std::optional<QString> reason;
    bool entryGatewayEnabled = false;

    /// Knocks wait at the entry gate.
    bool gateOn() const { return locked && entryGatewayEnabled; }

    static RoomLock read(const JsonReader& reader);
    static Decoded<RoomLock> decode(const QJsonValue& json);
    QJsonObject toJson() const;

    friend bool operator==(const RoomLock&, const RoomLock&) = default;
};

} // namespace tarnwick
