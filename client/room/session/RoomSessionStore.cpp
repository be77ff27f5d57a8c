// SPDX-License-Identifier: MIT
#include "room/session/RoomSessionStore.h"

#include "foundation/timing/Clock.h"
#include "room/records/Avatars.h"

namespace tarnwick {

// Only the clock is kept from construction. The store holds no room, user, token or expiry until
// adopt runs.
RoomSessionStore::RoomSessionStore(const Clock& clock, QObject* parent)
    : QObject(parent)
    , m_clock(clock) {
}

// Captures the three values that have their own change signals. The status is nullopt while no
// user is held, so entering or leaving a room also counts as a status change.
RoomSessionStore::Snapshot RoomSessionStore::snapshot() const {
    return Snapshot{
        .status = m_me ? std::optional(m_me->status) : std::nullopt,
        .speakerMuted = m_speakerMuted,
        .expiresAt = m_expiresAt,
    };
}

// Emits changed on every call, even when nothing differs. Each specific signal fires only when its
// snapshot value differs, so setStatus(Away) from Available emits changed and then statusChanged.
void RoomSessionStore::announce(const Snapshot& before) {
    emit changed();
    const Snapshot after = snapshot();
    if (after.status != before.status)
        emit statusChanged(status());
    if (after.speakerMuted != before.speakerMuted)
        emit speakerMutedChanged(m_speakerMuted);
    if (after.expiresAt != before.expiresAt)
        emit expiresAtChanged();
}

// Replaces every field before any signal goes out, so listeners see the whole new session. The
// join time is read from the clock, and the speaker always starts unmuted.
void RoomSessionStore::adopt(ActiveRoom room, SessionUser me, QString token,
                             std::optional<qint64> expiresAt) {
    const Snapshot before = snapshot();
    m_activeRoom = std::move(room);
    m_me = std::move(me);
    m_sessionToken = std::move(token);
    m_expiresAt = expiresAt;
    m_joinedAt = m_clock.now().count();
    m_speakerMuted = false;
    announce(before);
}

// The user starts Available whatever the join response holds, and the avatar index is passed
// through tarnwick::avatarIndex.
void RoomSessionStore::enterRoom(const JoinResponse& response, int avatarIndex) {
    const RoomIdentity& identity = response.identity;
    adopt({response.roomId, response.roomTitle},
          SessionUser{
              .id = identity.id,
              .name = identity.name,
              .mode = identity.mode,
              .rank = identity.rank,
              .isMasterGirl = identity.isMasterGirl,
              .avatarIndex = tarnwick::avatarIndex(avatarIndex),
              .status = PresenceStatus::Available,
          },
          response.sessionToken, response.expiresAt);
}

// Builds the same session from a handoff. The status and speaker state do not travel in a handoff,
// so they reset to Available and unmuted.
void RoomSessionStore::fromHandoff(const SessionHandoff& handoff) {
    adopt({handoff.roomId, handoff.roomName},
          SessionUser{
              .id = handoff.meId,
              .name = handoff.meName,
              .mode = handoff.mode,
              .rank = handoff.rank,
              .isMasterGirl = handoff.isMasterGirl,
              .avatarIndex = tarnwick::avatarIndex(handoff.avatarIndex),
              .status = PresenceStatus::Available,
          },
          handoff.sessionToken, handoff.expiresAt);
}

// Clears every field at once. Since the expiry goes too, a held expiry triggers expiresAtChanged,
// and the watch on the store then cancels its timer.
void RoomSessionStore::leaveRoom() {
    const Snapshot before = snapshot();
    m_activeRoom.reset();
    m_me.reset();
    m_sessionToken.reset();
    m_expiresAt.reset();
    m_joinedAt.reset();
    m_speakerMuted = false;
    announce(before);
}

// Does nothing without a user, and then emits no signal either.
void RoomSessionStore::setStatus(PresenceStatus status) {
    if (!m_me)
        return;
    const Snapshot before = snapshot();
    m_me->status = status;
    announce(before);
}

void RoomSessionStore::setAvatarIndex(int index) {
    if (!m_me)
        return;
    const Snapshot before = snapshot();
    m_me->avatarIndex = tarnwick::avatarIndex(index);
    announce(before);
}

// Works even without a room. speakerMutedChanged fires only when the value actually flips.
void RoomSessionStore::setSpeakerMuted(bool muted) {
    const Snapshot before = snapshot();
    m_speakerMuted = muted;
    announce(before);
}

// Returns a token only for the held room and only before its expiry. An expiry equal to now
// already counts as expired, and with no expiry the token never lapses.
std::optional<QString> RoomSessionStore::validToken(const QString& roomId, qint64 now) const {
    if (!m_sessionToken || !m_activeRoom || m_activeRoom->id != roomId)
        return std::nullopt;
    if (m_expiresAt && *m_expiresAt <= now)
        return std::nullopt;
    return m_sessionToken;
}

std::optional<QString> RoomSessionStore::validToken(const QString& roomId) const {
    return validToken(roomId, m_clock.now().count());
}

// Requires a matching room, a user and a token. The expiry may be absent and is passed on as it
// is.
std::optional<SessionHandoff> RoomSessionStore::toHandoff(const QString& roomId) const {
    if (!m_activeRoom || m_activeRoom->id != roomId || !m_me || !m_sessionToken)
        return std::nullopt;
    return SessionHandoff{
        .roomId = m_activeRoom->id,
        .roomName = m_activeRoom->name,
        .meId = m_me->id,
        .meName = m_me->name,
        .mode = m_me->mode,
        .rank = m_me->rank,
        .isMasterGirl = m_me->isMasterGirl,
        .avatarIndex = m_me->avatarIndex,
        .sessionToken = *m_sessionToken,
        .expiresAt = m_expiresAt,
    };
}

} // namespace tarnwick
