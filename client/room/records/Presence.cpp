// SPDX-License-Identifier: MIT
#include "room/records/Presence.h"

#include "foundation/theme/Theme.h"

namespace tarnwick {
namespace {

struct StatusRow {
    PresenceStatus status;
    QStringView wire;
    QStringView local;
};

// The rows are indexed by the enum's value, so they must stay in the declaration order of
// PresenceStatus, one row per status.
constexpr std::array<StatusRow, 6> kRows{{
    {PresenceStatus::Available, u"AVAILABLE", u"available"},
    {PresenceStatus::Away, u"AWAY", u"away"},
    {PresenceStatus::Busy, u"BUSY", u"busy"},
    {PresenceStatus::OnPhone, u"ON_PHONE", u"phone"},
    {PresenceStatus::Eating, u"EATING", u"eating"},
    {PresenceStatus::Sleeping, u"SLEEPING", u"sleeping"},
}};

// This is direct indexing with no search. A row out of order would give another status's words.
const StatusRow& rowOf(PresenceStatus status) {
    return kRows[static_cast<std::size_t>(status)];
}

} // namespace

QString wireName(PresenceStatus status) {
    return rowOf(status).wire.toString();
}

QString localName(PresenceStatus status) {
    return rowOf(status).local.toString();
}

// The lookup is a linear pass over six rows with an exact, case-sensitive match, so "away" is not
// "AWAY" and reads as Available.
PresenceStatus presenceFromWire(QStringView word) {
    for (const StatusRow& row : kRows) {
        if (row.wire == word)
            return row.status;
    }
    return PresenceStatus::Available;
}

// Only the client's words match here: "AWAY" or "ON_PHONE" read as Available, while "phone" gives
// OnPhone.
PresenceStatus presenceFromLocal(QStringView word) {
    for (const StatusRow& row : kRows) {
        if (row.local == word)
            return row.status;
    }
    return PresenceStatus::Available;
}

// For example, OnPhone gives "statuses.phone", built from the local word rather than the wire
// word.
QString labelKey(PresenceStatus status) {
    return QStringLiteral("statuses.") + rowOf(status).local.toString();
}

QColor badgeColour(PresenceStatus status, const Theme& theme) {
    switch (status) {
    case PresenceStatus::Available:
        return theme.presenceAvailable();
    case PresenceStatus::Away:
        return theme.presenceAway();
    case PresenceStatus::Busy:
        return theme.presenceBusy();
    case PresenceStatus::OnPhone:
        return theme.presencePhone();
    case PresenceStatus::Eating:
        return theme.presenceEating();
    case PresenceStatus::Sleeping:
        return theme.presenceSleeping();
    }
    // This is reached only by a value outside the enum. Such a value takes the available colour.
    return theme.presenceAvailable();
}

} // namespace tarnwick
