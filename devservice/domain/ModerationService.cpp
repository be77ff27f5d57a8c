// SPDX-License-Identifier: MIT
#include "devservice/domain/ModerationService.h"

#include "devservice/core/Time.h"
#include "devservice/domain/Access.h"

namespace tarnwick::devservice {

// The departure hook drops a participant's pending mute-end timer when they leave, so m_muteEnds
// only holds timers for people still in a room.
ModerationService::ModerationService(ServiceCore& core, Membership& membership, BanService& bans,
                                     VoiceService& voice)
    : m_core(core)
    , m_membership(membership)
    , m_bans(bans)
    , m_voice(voice) {
    m_core.events.onDeparture(
        [this](Room&, const Participant& participant) { m_muteEnds.erase(participant.id); });
}

// The checks run in a fixed order, so a caller without `permission` gets that failure even when
// the target is missing. Staff are refused before ranks are compared, whatever their rank.
Result<Participant*> ModerationService::target(const Caller& caller, const QUuid& targetId,
                                               const QString& permission) const {
    TW_CHECK(access::holds(caller, permission));
    Participant* target = caller.room.participant(targetId);
    if (!target)
        return fail(QStringLiteral("PARTICIPANT_NOT_FOUND"));
    if (target->mode == JoinMode::Staff)
        return fail(QStringLiteral("STAFF_CANNOT_BE_MODERATED"));
    // Display ranks are compared, not raw ranks, so the join mode and masterGirl flag count as
    // well as the rank itself.
    if (!canModerate(caller.participant.displayRank(), target->displayRank()))
        return fail(QStringLiteral("RANK_TOO_LOW"));
    return target;
}

void ModerationService::audit(Room& room, const Participant& actor, const QString& action,
                              const Participant& target, std::optional<QJsonObject> details) {
    // Each audit entry gets a fresh id and the current time from the core.
    AuditEntry entry = auditBy(actor, action, m_core.random.uuid(), m_core.now());
    entry.targetType = QStringLiteral("PARTICIPANT");
    entry.targetName = target.name;
    entry.details = std::move(details);
    room.audit.record(std::move(entry));
}

Result<void> ModerationService::mute(const Caller& caller, const QUuid& targetId,
                                     std::optional<int> minutes) {
    TW_TRY(target, this->target(caller, targetId, QStringLiteral("MUTE")));
    Participant& muted = **target;
    muted.muted = true;
    // The minutes are widened to qint64 before multiplying, so a large count cannot overflow int.
    // For example, 15 minutes gives now plus 900 seconds; with no minutes the mute has no end
    // time.
    muted.mutedUntil = minutes ? std::optional(m_core.now().addSecs(qint64{*minutes} * 60)) : std::nullopt;
    // A muted person may not talk or film either; their places wait for the mute to end.
    m_voice.muteChanged(caller.room, muted);
    const QUuid roomId = caller.room.id;
    // A timed mute replaces any earlier timer for this id. A mute without minutes erases the old
    // timer, so an earlier timed mute cannot lift this one.
    if (minutes) {
        m_muteEnds.insert_or_assign(
            targetId, Timer(m_core.clock, std::chrono::minutes{*minutes}, [this, roomId, targetId] {
                Room* room = m_core.directory.room(roomId);
                if (Participant* p = room ? room->participant(targetId) : nullptr)
                    lift(*room, *p);
            }));
    } else {
        m_muteEnds.erase(targetId);
    }
    // The audit details always carry "minutes", as null for a mute without an end.
    audit(caller.room, caller.participant, QStringLiteral("room.participant_muted"), muted,
          QJsonObject{{QStringLiteral("minutes"), minutes ? QJsonValue(*minutes) : QJsonValue()}});
    // Everyone in the room hears the mute, with "until" as an ISO time or null.
    m_core.events.send(caller.room.everyone(), QStringLiteral("ParticipantMuted"),
                       QJsonObject{{QStringLiteral("roomId"), idText(roomId)},
                                   {QStringLiteral("participantId"), idText(targetId)},
                                   {QStringLiteral("until"), isoTimeOrNull(muted.mutedUntil)}});
    return {};
}

// Shared by unmute and the expiry timer. It clears the flag and end time, drops any timer, and
// then tells the voice service and the room.
void ModerationService::lift(Room& room, Participant& target) {
    target.muted = false;
    target.mutedUntil.reset();
    m_muteEnds.erase(target.id);
    m_voice.muteChanged(room, target);
    m_core.events.send(room.everyone(), QStringLiteral("ParticipantUnmuted"),
                       QJsonObject{{QStringLiteral("roomId"), idText(room.id)},
                                   {QStringLiteral("participantId"), idText(target.id)}});
}

// Unmuting needs the same MUTE permission as muting. It audits and broadcasts even if the target
// was not muted.
Result<void> ModerationService::unmute(const Caller& caller, const QUuid& targetId) {
    TW_TRY(target, this->target(caller, targetId, QStringLiteral("MUTE")));
    audit(caller.room, caller.participant, QStringLiteral("room.participant_unmuted"), **target);
    lift(caller.room, **target);
    return {};
}

Result<void> ModerationService::kick(const Caller& caller, const QUuid& targetId) {
    TW_TRY(target, this->target(caller, targetId, QStringLiteral("KICK")));
    // The audit comes before end(), because end() removes the participant and the reference from
    // target() would then be left dangling.
    audit(caller.room, caller.participant, QStringLiteral("room.participant_kicked"), **target);
    m_membership.end(caller.room, targetId, QStringLiteral("KICKED"));
    return {};
}

Result<QJsonObject> ModerationService::ban(const Caller& caller, const QUuid& targetId,
                                           const std::optional<QString>& reason, std::optional<int> minutes) {
    // A ban needs DEVICE_BAN. The subject copies every identifying field the service recorded, so
    // BanService can match on any of them.
    TW_TRY(target, this->target(caller, targetId, QStringLiteral("DEVICE_BAN")));
    const Participant& banned = **target;
    const Ban& record =
        m_bans.add(caller.room, caller.participant,
                   BanSubject{banned.name, banned.accountId, banned.deviceId, banned.address, banned.country},
                   reason, minutes);
    // The answer and audit are built before end() removes the banned participant that `banned`
    // refers to.
    const QJsonObject answer = record.toJson();
    audit(caller.room, caller.participant, QStringLiteral("room.participant_banned"), banned,
          QJsonObject{{QStringLiteral("minutes"), minutes ? QJsonValue(*minutes) : QJsonValue()},
                      {QStringLiteral("reason"), reason ? QJsonValue(*reason) : QJsonValue()}});
    m_membership.end(caller.room, targetId, QStringLiteral("BANNED"));
    return answer;
}

Result<void> ModerationService::warn(const Caller& caller, const QUuid& targetId, const QString& message) {
    // warn skips target(), so it checks no named permission. Any moderator rank may warn; a guest
    // gets GUEST_NOT_ALLOWED and other non-moderators get RANK_TOO_LOW.
    const Participant& actor = caller.participant;
    if (!isModerator(actor.displayRank()))
        return fail(actor.mode == JoinMode::Guest ? QStringLiteral("GUEST_NOT_ALLOWED")
                                                  : QStringLiteral("RANK_TOO_LOW"));
    Participant* target = caller.room.participant(targetId);
    if (!target)
        return fail(QStringLiteral("PARTICIPANT_NOT_FOUND"));
    if (target->mode == JoinMode::Staff)
        return fail(QStringLiteral("STAFF_CANNOT_BE_MODERATED"));
    if (!canModerate(actor.displayRank(), target->displayRank()))
        return fail(QStringLiteral("RANK_TOO_LOW"));
    audit(caller.room, actor, QStringLiteral("room.participant_warned"), *target,
          QJsonObject{{QStringLiteral("message"), message}});
    // Only the warned participant receives the warning; the rest of the room sees nothing.
    m_core.events.send({targetId}, QStringLiteral("WarningReceived"),
                       QJsonObject{{QStringLiteral("roomId"), idText(caller.room.id)},
                                   {QStringLiteral("by"), actor.name},
                                   {QStringLiteral("message"), message},
                                   {QStringLiteral("sentAt"), isoTime(m_core.now())}});
    return {};
}

} // namespace tarnwick::devservice
