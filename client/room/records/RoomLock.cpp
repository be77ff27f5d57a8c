// SPDX-License-Identifier: MIT
#include "room/records/RoomLock.h"

#include <array>

namespace tarnwick {
namespace {

// Wire words for LockMode as lockModeNames hands them to readers; RoomLock::read matches a present
// lockMode against this table.
constexpr std::array<std::pair<QStringView, LockMode>, 2> kLockModes{{
    {u"EVERYONE", LockMode::Everyone},
    {u"MEMBERS_AND_MODERATORS_ONLY", LockMode::MembersAndModeratorsOnly},
}};

} // namespace

EnumNames<LockMode> lockModeNames() {
    return kLockModes;
}

QString wireName(LockMode mode) {
    // Any value other than Everyone writes the members-and-moderators word, so these two strings
    // must match kLockModes for toJson output to read back as the same mode.
    return mode == LockMode::Everyone ? QStringLiteral("EVERYONE")
                                      : QStringLiteral("MEMBERS_AND_MODERATORS_ONLY");
}

RoomLock RoomLock::read(const JsonReader& r) {
    // lockMode and entryGatewayEnabled are optional: an absent lockMode reads as Everyone and an
    // absent gate flag as false, while locked goes through r.boolean with no fallback here.
    const JsonReader mode = r.at(u"lockMode");
    const JsonReader gate = r.at(u"entryGatewayEnabled");
    return RoomLock{
        .locked = r.boolean(u"locked"),
        .lockMode = mode.isPresent() ? mode.asEnum(lockModeNames()) : LockMode::Everyone,
        .reason = r.optionalText(u"reason"),
        .entryGatewayEnabled = gate.isPresent() && gate.asBoolean(),
    };
}

Decoded<RoomLock> RoomLock::decode(const QJsonValue& json) {
    return decodeJson(json, &RoomLock::read);
}

// An empty reason is written as JSON null rather than left out, so every key is always present in
// the object.
QJsonObject RoomLock::toJson() const {
    return QJsonObject{
        {QStringLiteral("locked"), locked},
        {QStringLiteral("lockMode"), wireName(lockMode)},
        {QStringLiteral("reason"), reason ? QJsonValue(*reason) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("entryGatewayEnabled"), entryGatewayEnabled},
    };
}

} // namespace tarnwick
