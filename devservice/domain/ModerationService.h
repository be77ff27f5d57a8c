// SPDX-License-Identifier: MIT
#pragma once

#include "devservice/domain/BanService.h"
#include "devservice/domain/VoiceService.h"

#include <map>

namespace tarnwick::devservice {

/// What staff do to one participant: mute, unmute, kick, ban and warn, each behind the rank
/// rules and the actor's permissions.
class ModerationService {
public:
    ModerationService(ServiceCore& core, Membership& membership, BanService& bans, VoiceService& voice);

    /// Mutes for `minutes`, or until unmuted when none.
    Result<void> mute(const Caller& caller, const QUuid& targetId, std::optional<int> minutes);
    Result<void> unmute(const Caller& caller, const QUuid& targetId);
    Result<void> kick(const Caller& caller, const QUuid& targetId);
    /// Bans for `minutes`, or for good when none; the answer is the ban record.
    Result<QJsonObject> ban(const Caller& caller, const QUuid& targetId, const std::optional<QString>& reason,
                            std::optional<int> minutes);
    Result<void> warn(const Caller& caller, const QUuid& targetId, const QString& message);

    /// The target of an action that needs `permission`, if the caller may act on them.
    Result<Participant*> target(const Caller& caller, const QUuid& targetId, const QString& permission) const;

private:
    ServiceCore& m_core;
    Membership& m_membership;
    BanService& m_bans;
    VoiceService& m_voice;
    std::map<QUuid, Timer> m_muteEnds;

    void audit(Room& room, const Participant& actor, const QString& action, const Participant& target,
               std::optional<QJsonObject> details = std::nullopt);
    void lift(Room& room, Participant& target);
};

} // namespace tarnwick::devservice
