// SPDX-License-Identifier: MIT
#include "devservice/domain/SelfService.h"

#include "devservice/core/Time.h"
#include "devservice/domain/Permissions.h"

namespace tarnwick::devservice {

// Carries out what a participant changes about themself and reports it. A presence status or
// speaker mute is written onto the Participant, and the change is then sent to everyone in the
// room through the core's event bus. Permission keys come from permissionsOf. It gives a staff
// join the whole catalogue and gives no keys when the participant has no account id or the room
// finds no account for it. Otherwise it derives them from the account's rank and granted
// permissions.
QStringList permissionsOf(Room& room, const Participant& participant) {
    if (participant.mode == JoinMode::Staff)
        return permissions::catalogue();
    const Account* account = participant.accountId ? room.account(*participant.accountId) : nullptr;
    if (!account)
        return {};
    return permissions::effective(account->rank, account->permissions);
}

// The status is checked before the participant is touched, so a refused value keeps the old status
// and sends no event.
Result<void> SelfService::setStatus(Room& room, Participant& participant, const QString& status) {
    if (!isPresenceStatus(status))
        return std::unexpected(ServiceError::invalid(
            QStringLiteral("status"),
            QStringLiteral("Must be one of AVAILABLE, AWAY, BUSY, ON_PHONE, EATING, SLEEPING")));
    participant.status = status;
    m_core.events.send(room.everyone(), QStringLiteral("ParticipantStatusChanged"),
                       QJsonObject{{QStringLiteral("roomId"), idText(room.id)},
                                   {QStringLiteral("participantId"), idText(participant.id)},
                                   {QStringLiteral("status"), status}});
    return {};
}

void SelfService::setSpeakerMuted(const Caller& caller, bool muted) {
    caller.participant.speakerMuted = muted;
    m_core.events.send(caller.room.everyone(), QStringLiteral("ParticipantSpeakerMuted"),
                       QJsonObject{{QStringLiteral("roomId"), idText(caller.room.id)},
                                   {QStringLiteral("participantId"), idText(caller.participant.id)},
                                   {QStringLiteral("muted"), muted}});
}

QStringList SelfService::permissions(const Caller& caller) const {
    return permissionsOf(caller.room, caller.participant);
}

} // namespace tarnwick::devservice
