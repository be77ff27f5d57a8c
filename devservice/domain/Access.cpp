// SPDX-License-Identifier: MIT
#include "devservice/domain/Access.h"

#include "devservice/domain/SelfService.h"

namespace tarnwick::devservice::access {

// The guest check comes first, so a guest hears GUEST_NOT_ALLOWED whatever rank it shows.
Result<void> moderator(const Caller& caller) {
    const Participant& actor = caller.participant;
    if (actor.mode == JoinMode::Guest)
        return fail(QStringLiteral("GUEST_NOT_ALLOWED"));
    if (!isModerator(actor.displayRank()))
        return fail(QStringLiteral("RANK_TOO_LOW"));
    return {};
}

// A failed moderator check is returned first via TW_CHECK. A missing permission is reported as
// RANK_TOO_LOW, not as its own code.
Result<void> holds(const Caller& caller, const QString& permission) {
    TW_CHECK(moderator(caller));
    if (!permissionsOf(caller.room, caller.participant).contains(permission))
        return fail(QStringLiteral("RANK_TOO_LOW"));
    return {};
}

Result<void> masterOrAbove(const Caller& caller) {
    TW_CHECK(moderator(caller));
    const Participant& actor = caller.participant;
    // Staff pass on mode alone. Everyone else needs their own account rank to be Root or Master,
    // not just a displayed rank.
    if (actor.mode == JoinMode::Staff || actor.rank == Rank::Root || actor.rank == Rank::Master)
        return {};
    return fail(QStringLiteral("RANK_TOO_LOW"));
}

Result<void> changeSettings(const Caller& caller) {
    TW_CHECK(holds(caller, QStringLiteral("CHANGE_SETTINGS")));
    // A missing "advanced" object or key reads as true, so masters may change settings unless the
    // room turns this off.
    const bool mastersMay = caller.room.settings.toJson()
                                .value(QStringLiteral("advanced"))
                                .toObject()
                                .value(QStringLiteral("allowMastersToChangeSettings"))
                                .toBool(true);
    // Only the Master rank is held back here. Roots and the other ranks pass once they hold
    // CHANGE_SETTINGS.
    if (caller.participant.rank == Rank::Master && !mastersMay)
        return fail(QStringLiteral("ROOT_ONLY"));
    return {};
}

} // namespace tarnwick::devservice::access
