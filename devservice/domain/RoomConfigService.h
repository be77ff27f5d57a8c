// SPDX-License-Identifier: MIT
#pragma once

#include "devservice/domain/Membership.h"

namespace tarnwick::devservice {

/// The room's three configuration records (settings, voice settings, lock) and the accounts
/// that may enter while it is locked. Everyone in the room reads them; changing them takes the
/// settings permission, and every change reaches the room as an event.
class RoomConfigService {
public:
    explicit RoomConfigService(ServiceCore& core)
        : m_core(core) {}

    Result<QJsonObject> updateSettings(const Caller& caller, const QJsonObject& record);
    Result<QJsonObject> updateVoice(const Caller& caller, const QJsonObject& record);
    Result<QJsonObject> updateLock(const Caller& caller, const QJsonObject& record);
    Result<QJsonArray> lockAllowed(const Caller& caller) const;
    Result<void> setLockAllowed(const Caller& caller, const QStringList& accountIds);

    /// Applies a settings record from a restored backup, as if `caller` had sent it.
    void applySettings(Room& room, const Participant& actor, RoomSettings settings);
    void applyVoice(Room& room, VoiceSettings voice);
    void applyLock(Room& room, LockSettings lock);

private:
    ServiceCore& m_core;

    void audit(Room& room, const Participant& actor, const QString& action);
};

} // namespace tarnwick::devservice
