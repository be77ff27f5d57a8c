// SPDX-License-Identifier: MIT
#include "devservice/domain/GateService.h"

#include "devservice/domain/Access.h"

#include <QJsonArray>

namespace tarnwick::devservice {

// Lists only the pending knocks, oldest first by knockedAt. Accepted or rejected knocks that the
// room still keeps for a while are left out. Moderators only.
Result<QJsonArray> GateService::knocks(const Caller& caller) const {
    TW_CHECK(access::moderator(caller));
    std::vector<const Knock*> waiting;
    // The pointers point into the room's knock map, which nothing changes while this const method
    // builds the list.
    for (const auto& [id, knock] : caller.room.knocks) {
        if (knock.state == Knock::State::Pending)
            waiting.push_back(&knock);
    }
    std::ranges::sort(waiting, [](const Knock* a, const Knock* b) { return a->knockedAt < b->knockedAt; });
    QJsonArray out;
    for (const Knock* knock : waiting)
        out.append(knock->toJson());
    return out;
}

// This lookup is shared by accept, reject and ban. A missing knock and an already decided one both
// answer KNOCK_NOT_FOUND, so a second decision on the same knock fails here, before anything is
// audited.
Result<const Knock*> GateService::pending(const Caller& caller, const QUuid& knockId) const {
    TW_CHECK(access::moderator(caller));
    const auto it = caller.room.knocks.find(knockId);
    if (it == caller.room.knocks.end() || it->second.state != Knock::State::Pending)
        return fail(QStringLiteral("KNOCK_NOT_FOUND"));
    return &it->second;
}

void GateService::audit(Room& room, const Participant& actor, const QString& action, const QString& name) {
    AuditEntry entry = auditBy(actor, action, m_core.random.uuid(), m_core.now());
    entry.targetType = QStringLiteral("KNOCK");
    entry.targetName = name;
    room.audit.record(std::move(entry));
}

Result<void> GateService::accept(const Caller& caller, const QUuid& knockId) {
    TW_TRY(knock, pending(caller, knockId));
    // The audit entry is written before the decision. pending() has just checked the caller and
    // the knock's state, so decideKnock sees the same pending knock.
    audit(caller.room, caller.participant, QStringLiteral("room.entry_accepted"), (*knock)->name);
    return m_membership.decideKnock(caller.room, knockId, true);
}

Result<void> GateService::reject(const Caller& caller, const QUuid& knockId) {
    TW_TRY(knock, pending(caller, knockId));
    audit(caller.room, caller.participant, QStringLiteral("room.entry_rejected"), (*knock)->name);
    return m_membership.decideKnock(caller.room, knockId, false);
}

// Needs DEVICE_BAN on top of the moderator check that pending() makes. Scope "DEVICE" bans by
// device id, and any other scope string bans by address. Each fails when the knock lacks that
// detail. The ban is added and audited before the knock is rejected.
Result<QJsonObject> GateService::ban(const Caller& caller, const QUuid& knockId, const QString& scope,
                                     std::optional<int> minutes) {
    TW_CHECK(access::holds(caller, QStringLiteral("DEVICE_BAN")));
    TW_TRY(found, pending(caller, knockId));
    const Knock& knock = **found;
    const bool device = scope == QLatin1String("DEVICE");
    if (device && !knock.deviceId)
        return fail(QStringLiteral("NO_DEVICE_ID"));
    if (!device && !knock.address)
        return fail(QStringLiteral("NO_ADDRESS"));
    // The subject carries only the chosen identifier, device or address, along with the name,
    // account and country.
    BanSubject subject{knock.name, knock.accountId, device ? knock.deviceId : std::nullopt,
                       device ? std::nullopt : knock.address, knock.country};
    const QJsonObject answer =
        m_bans.add(caller.room, caller.participant, subject, std::nullopt, minutes).toJson();
    audit(caller.room, caller.participant, QStringLiteral("room.participant_banned"), knock.name);
    // Rejecting marks the knock decided, so the knocker's next poll or join reads REJECTED.
    TW_CHECK(m_membership.decideKnock(caller.room, knockId, false));
    return answer;
}

} // namespace tarnwick::devservice
