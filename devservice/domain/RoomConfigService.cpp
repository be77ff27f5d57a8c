// SPDX-License-Identifier: MIT
#include "devservice/domain/RoomConfigService.h"

#include "devservice/core/Time.h"
#include "devservice/domain/Access.h"

#include <QJsonArray>

namespace tarnwick::devservice {

void RoomConfigService::audit(Room& room, const Participant& actor, const QString& action) {
    // Each entry is filed against the room itself, with the room's current title as target name, a
    // fresh id and the service clock's time.
    AuditEntry entry = auditBy(actor, action, m_core.random.uuid(), m_core.now());
    entry.targetType = QStringLiteral("ROOM");
    entry.targetName = room.title();
    room.audit.record(std::move(entry));
}

void RoomConfigService::applySettings(Room& room, const Participant& actor, RoomSettings settings) {
    // The record is replaced whole, then the notice goes to everyone currently in the room. The
    // event carries only the room id and the actor's name, not the new settings.
    room.settings = std::move(settings);
    m_core.events.send(
        room.everyone(), QStringLiteral("RoomSettingsChanged"),
        QJsonObject{{QStringLiteral("roomId"), idText(room.id)}, {QStringLiteral("changedBy"), actor.name}});
}

void RoomConfigService::applyVoice(Room& room, VoiceSettings voice) {
    room.voice = std::move(voice);
    // Unset limits go out as null. The event carries only these three fields, not access levels,
    // image quality or speaking limits.
    const auto intOrNull = [](std::optional<int> value) {
        return value ? QJsonValue(*value) : QJsonValue();
    };
    m_core.events.send(room.everyone(), QStringLiteral("VoiceSettingsChanged"),
                       QJsonObject{{QStringLiteral("roomId"), idText(room.id)},
                                   {QStringLiteral("maxSpeakers"), intOrNull(room.voice.maxSpeakers)},
                                   {QStringLiteral("micMode"), room.voice.micMode},
                                   {QStringLiteral("maxCameras"), intOrNull(room.voice.maxCameras)}});
}

void RoomConfigService::applyLock(Room& room, LockSettings lock) {
    // Only the locked flag is broadcast. Lock mode, reason and gateway stay out of the event.
    room.lock = std::move(lock);
    m_core.events.send(room.everyone(), QStringLiteral("RoomLockChanged"),
                       QJsonObject{{QStringLiteral("roomId"), idText(room.id)},
                                   {QStringLiteral("locked"), room.lock.locked}});
}

Result<QJsonObject> RoomConfigService::updateSettings(const Caller& caller, const QJsonObject& record) {
    // The order is permission, then validation, then audit, then apply, so a refused or invalid
    // record returns before anything is logged or changed. Because audit runs before apply, the
    // entry's target name is the title before the change.
    TW_CHECK(access::changeSettings(caller));
    TW_TRY(settings, RoomSettings::fromJson(record));
    audit(caller.room, caller.participant, QStringLiteral("room.settings_changed"));
    applySettings(caller.room, caller.participant, std::move(*settings));
    return caller.room.settings.toJson();
}

Result<QJsonObject> RoomConfigService::updateVoice(const Caller& caller, const QJsonObject& record) {
    TW_CHECK(access::changeSettings(caller));
    TW_TRY(voice, VoiceSettings::fromJson(record));
    audit(caller.room, caller.participant, QStringLiteral("room.voice_settings_changed"));
    applyVoice(caller.room, std::move(*voice));
    return caller.room.voice.toJson();
}

Result<QJsonObject> RoomConfigService::updateLock(const Caller& caller, const QJsonObject& record) {
    TW_CHECK(access::changeSettings(caller));
    TW_TRY(lock, LockSettings::fromJson(record));
    // A reason made only of whitespace is dropped, so it is stored and reported as null instead of
    // blanks.
    if (lock->reason && lock->reason->trimmed().isEmpty())
        lock->reason.reset();
    audit(caller.room, caller.participant,
          lock->locked ? QStringLiteral("room.locked") : QStringLiteral("room.unlocked"));
    applyLock(caller.room, std::move(*lock));
    return caller.room.lock.toJson();
}

Result<QJsonArray> RoomConfigService::lockAllowed(const Caller& caller) const {
    // Any moderator may read this list, not only holders of the settings permission. The output
    // follows the accounts order, and allowed ids with no matching account are skipped.
    TW_CHECK(access::moderator(caller));
    QJsonArray out;
    for (const Account& account : caller.room.accounts) {
        if (caller.room.lockAllowed.contains(account.id))
            out.append(account.toJson());
    }
    return out;
}

Result<void> RoomConfigService::setLockAllowed(const Caller& caller, const QStringList& accountIds) {
    TW_CHECK(access::changeSettings(caller));
    QSet<QUuid> allowed;
    // Every id is checked before the stored set is touched, so a single unknown id leaves the old
    // list intact. Duplicates collapse in the set, and text that is not a UUID becomes the null
    // QUuid and is looked up like any other.
    for (const QString& text : accountIds) {
        const QUuid id(text);
        if (!caller.room.account(id))
            return fail(QStringLiteral("ACCOUNT_NOT_FOUND"));
        allowed.insert(id);
    }
    // The set is replaced wholesale, so an empty list clears it.
    caller.room.lockAllowed = allowed;
    // Audited after the change, and unlike the three records no event is sent to the room.
    audit(caller.room, caller.participant, QStringLiteral("room.lock_allowed_changed"));
    return {};
}

} // namespace tarnwick::devservice
