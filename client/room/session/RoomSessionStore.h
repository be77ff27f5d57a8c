// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/room/RoomRecords.h"
#include "room/records/Presence.h"
#include "room/records/Ranks.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace tarnwick {

class Clock;

/// The room of a session; `name` is the room's title.
struct ActiveRoom {
    QString id;
    QString name;

    friend bool operator==(const ActiveRoom&, const ActiveRoom&) = default;
};

/// The user in the room of a session.
struct SessionUser {
    QString id;
    QString name;
    JoinMode mode = JoinMode::Guest;
    std::optional<AccountRank> rank;
    bool isMasterGirl = false;
    int avatarIndex = 0; ///< into the avatar table
    PresenceStatus status = PresenceStatus::Available;

    DisplayRank displayRank() const { return tarnwick::displayRank(mode, rank, isMasterGirl); }

    friend bool operator==(const SessionUser&, const SessionUser&) = default;
};

/// The one live copy of a room session in a window, in memory only: a reloaded window starts
/// empty. Every change is announced by `changed` after it is made; the status, the room-audio flag
/// and the expiry also have signals of their own for the code that follows just them.
class RoomSessionStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each window owns its room session")
    Q_PROPERTY(bool active READ isActive NOTIFY changed)
    Q_PROPERTY(QString roomId READ roomId NOTIFY changed)
    Q_PROPERTY(QString roomName READ roomName NOTIFY changed)
    Q_PROPERTY(bool hasMe READ hasMe NOTIFY changed)
    Q_PROPERTY(QString meId READ meId NOTIFY changed)
    Q_PROPERTY(QString meName READ meName NOTIFY changed)
    /// A DisplayRank; a guest while there is no user.
    Q_PROPERTY(int rank READ rankValue NOTIFY changed)
    Q_PROPERTY(int avatarIndex READ avatarIndex NOTIFY changed)
    /// A PresenceStatus; available while there is no user.
    Q_PROPERTY(int status READ statusValue NOTIFY changed)
    Q_PROPERTY(bool speakerMuted READ speakerMuted NOTIFY changed)

public:
    explicit RoomSessionStore(const Clock& clock, QObject* parent = nullptr);

    const std::optional<ActiveRoom>& activeRoom() const { return m_activeRoom; }
    const std::optional<SessionUser>& me() const { return m_me; }
    const std::optional<QString>& sessionToken() const { return m_sessionToken; }
    /// Epoch milliseconds; none when the token does not expire or no session is held.
    std::optional<qint64> expiresAt() const { return m_expiresAt; }
    /// The local time at which this window took the session over.
    std::optional<qint64> joinedAt() const { return m_joinedAt; }
    bool speakerMuted() const { return m_speakerMuted; }

    /// Takes the join answer: the room, the user with `avatarIndex` and status available, the token
    /// and its expiry; joined now; room audio on.
    void enterRoom(const JoinResponse& response, int avatarIndex);
    /// Forgets the session: every field none, room audio on.
    void leaveRoom();
    /// Adopts a session lent by the owner window: as enterRoom, with the lent expiry.
    void fromHandoff(const SessionHandoff& handoff);

    /// Replace the field of the user; nothing happens while there is no user.
    void setStatus(PresenceStatus status);
    void setAvatarIndex(int index);
    void setSpeakerMuted(bool muted);

    /// The token, only while it is held for that room and has not expired at `now` (epoch ms).
    std::optional<QString> validToken(const QString& roomId, qint64 now) const;
    /// The same at the clock's time.
    std::optional<QString> validToken(const QString& roomId) const;
    /// The session to lend to an owned window of that room; none without the room, a user or a token.
    std::optional<SessionHandoff> toHandoff(const QString& roomId) const;

    bool isActive() const { return m_activeRoom.has_value(); }
    QString roomId() const { return m_activeRoom ? m_activeRoom->id : QString(); }
    QString roomName() const { return m_activeRoom ? m_activeRoom->name : QString(); }
    bool hasMe() const { return m_me.has_value(); }
    QString meId() const { return m_me ? m_me->id : QString(); }
    QString meName() const { return m_me ? m_me->name : QString(); }
    int rankValue() const { return static_cast<int>(m_me ? m_me->displayRank() : DisplayRank::Guest); }
    int avatarIndex() const { return m_me ? m_me->avatarIndex : 0; }
    PresenceStatus status() const { return m_me ? m_me->status : PresenceStatus::Available; }
    int statusValue() const { return static_cast<int>(status()); }

signals:
    void changed();
    void statusChanged(tarnwick::PresenceStatuses::PresenceStatus status);
    void speakerMutedChanged(bool muted);
    void expiresAtChanged();

private:
    struct Snapshot {
        std::optional<PresenceStatus> status;
        bool speakerMuted;
        std::optional<qint64> expiresAt;
    };
    Snapshot snapshot() const;
    /// Announces the change since `before`.
    void announce(const Snapshot& before);
    void adopt(ActiveRoom room, SessionUser me, QString token, std::optional<qint64> expiresAt);

    const Clock& m_clock;
    std::optional<ActiveRoom> m_activeRoom;
    std::optional<SessionUser> m_me;
    std::optional<QString> m_sessionToken;
    std::optional<qint64> m_expiresAt;
    std::optional<qint64> m_joinedAt;
    bool m_speakerMuted = false;
};

} // namespace tarnwick
