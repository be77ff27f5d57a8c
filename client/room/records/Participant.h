// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/room/RoomRecords.h"
#include "room/records/Presence.h"
#include "room/records/Ranks.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstring>
#include <optional>

namespace tarnwick {

/// Exact equality of two ids, for the lists that are searched on every event: ids share one length
/// and nearly always differ in their first characters, which are compared as one word first.
inline bool equalIds(QStringView a, QStringView b) {
    if (a.size() != b.size())
        return false;
    if (a.size() >= 4) {
        quint64 x = 0;
        quint64 y = 0;
        std::memcpy(&x, a.utf16(), sizeof x);
        std::memcpy(&y, b.utf16(), sizeof y);
        if (x != y)
            return false;
    }
    return std::memcmp(a.utf16(), b.utf16(), static_cast<std::size_t>(a.size()) * sizeof(char16_t)) == 0;
}

/// One person in the room, as the participant list and the room hub describe them.
struct Participant {
    QString id;
    QString name;
    JoinMode mode = JoinMode::Guest;
    std::optional<AccountRank> rank;
    qint64 joinedAt = 0; ///< epoch milliseconds
    bool isMuted = false;
    /// With `isMuted`, none means muted until unmuted.
    std::optional<qint64> mutedUntil;
    /// Holds the microphone.
    bool isSpeaker = false;
    std::optional<qint64> handRaisedAt;
    PresenceStatus status = PresenceStatus::Available;
    /// Has muted the room's audio for themself.
    bool isSpeakerMuted = false;
    bool isMasterGirl = false;

    DisplayRank displayRank() const { return tarnwick::displayRank(mode, rank, isMasterGirl); }

    /// Reads a participant where it sits in a larger record (a list, a hub event).
    static Participant read(const JsonReader& reader);
    static Decoded<Participant> decode(const QJsonValue& json);
    QJsonObject toJson() const;

    friend bool operator==(const Participant&, const Participant&) = default;
};

} // namespace tarnwick

// Texts and plain values only: lists of participants move them as bytes when people come and go.
Q_DECLARE_TYPEINFO(tarnwick::Participant, Q_RELOCATABLE_TYPE);

namespace tarnwick {

/// The participant list of a room.
Decoded<QList<Participant>> decodeParticipants(const QJsonValue& json);

/// What moderators may learn about one participant.
struct ParticipantInfo {
    QString id;
    QString name;
    JoinMode mode = JoinMode::Guest;
    std::optional<AccountRank> rank;
    qint64 joinedAt = 0; ///< epoch milliseconds
    std::optional<QString> country;
    std::optional<QString> addressId;
    std::optional<QString> deviceId;

    DisplayRank displayRank() const { return tarnwick::displayRank(mode, rank, false); }

    static Decoded<ParticipantInfo> decode(const QJsonValue& json);

    friend bool operator==(const ParticipantInfo&, const ParticipantInfo&) = default;
};

/// The permission keys the current session holds in the room.
struct MyPermissions {
    QStringList permissions;

    bool has(const QString& key) const { return permissions.contains(key); }

    static MyPermissions read(const JsonReader& reader);
    static Decoded<MyPermissions> decode(const QJsonValue& json);

    friend bool operator==(const MyPermissions&, const MyPermissions&) = default;
};

} // namespace tarnwick
