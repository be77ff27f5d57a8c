// SPDX-License-Identifier: MIT
#pragma once

#include "devservice/domain/Ranks.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <optional>

namespace tarnwick::devservice {

/// Someone in a room: one per room session.
struct Participant {
    QUuid id;
    QUuid roomId;
    QString name;
    JoinMode mode = JoinMode::Guest;
    std::optional<Rank> rank;
    bool masterGirl = false;
    std::optional<QUuid> accountId;
    QDateTime joinedAt;

    bool muted = false;
    std::optional<QDateTime> mutedUntil;
    bool speaker = false;
    std::optional<QDateTime> handRaisedAt;
    QString status = QStringLiteral("AVAILABLE");
    bool speakerMuted = false;
    bool cameraOn = false;

    // What the service knows of where they come from, for bans and the info dialog.
    std::optional<QString> country;
    std::optional<QString> address;
    std::optional<QString> deviceId;
    /// Played by the demo script rather than a real client.
    bool scripted = false;

    DisplayRank displayRank() const { return tarnwick::devservice::displayRank(mode, rank, masterGirl); }
    bool isMutedAt(const QDateTime& now) const { return muted && (!mutedUntil || *mutedUntil > now); }

    /// The Participant record of the participant list and `RoomJoined`.
    QJsonObject toJson() const;
    /// The RoomIdentity record (join answer, message senders).
    QJsonObject identityJson() const;
    /// The ParticipantInfo record.
    QJsonObject infoJson() const;
};

/// The wire presence statuses; anything else is refused on input.
bool isPresenceStatus(const QString& status);

} // namespace tarnwick::devservice
