// SPDX-License-Identifier: MIT
#pragma once

#include "devservice/domain/Membership.h"

#include <QJsonArray>

namespace tarnwick::devservice {

/// What a participant does about themself: status, room audio, their own permissions.
class SelfService {
public:
    explicit SelfService(ServiceCore& core)
        : m_core(core) {}

    Result<void> setStatus(const Caller& caller, const QString& status) {
        return setStatus(caller.room, caller.participant, status);
    }
    Result<void> setStatus(Room& room, Participant& participant, const QString& status);
    void setSpeakerMuted(const Caller& caller, bool muted);
    /// The permission keys the session holds.
    QStringList permissions(const Caller& caller) const;

private:
    ServiceCore& m_core;
};

/// The permission keys a participant holds in their room.
QStringList permissionsOf(Room& room, const Participant& participant);

} // namespace tarnwick::devservice
