// SPDX-License-Identifier: MIT
#pragma once

#include "room/records/Participant.h"
#include "room/session/RoomSessionStore.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace tarnwick {

/// One listed person as the members list shows them.
struct MemberView {
    QString id;
    QString name;
    int avatarIndex = 0;
    DisplayRank rank = DisplayRank::Guest;
    PresenceStatus status = PresenceStatus::Available;
    bool speaking = false;
    bool hasMic = false;
    std::optional<qint64> handRaisedAt;
    bool hasCamera = false;
    bool speakerMuted = false;
    bool typing = false;
    std::optional<qint64> joinedAt;

    friend bool operator==(const MemberView&, const MemberView&) = default;
};

/// What the list is built from besides the participants.
struct MemberSources {
    QSet<QString> typing;       ///< the hub's typing set
    QSet<QString> speaking;     ///< the voice layer's active speakers
    QSet<QString> cameraOwners; ///< the camera layer's
};

/// A member as someone else in the room.
MemberView memberOf(const Participant& participant, const MemberSources& sources);

/// Everyone but the user in the participant list's order, then the user (present even before the
/// list loads; what only the user's own participant record knows is then false or none).
QList<MemberView> buildMembers(const std::optional<QList<Participant>>& participants, const SessionUser& me,
                               bool speakerMuted, const MemberSources& sources);

/// The rows in their order: microphones first, then raised hands, then everyone else; within a
/// group the earlier hand, then the rank's list order; other ties keep the list's order.
QList<MemberView> orderedRows(QList<MemberView> members);

/// The raised hands' places in the queue, from 1, earliest first.
QHash<QString, int> handQueue(const QList<MemberView>& members);

/// How many hold a microphone.
int speakerCount(const QList<MemberView>& members);

} // namespace tarnwick
