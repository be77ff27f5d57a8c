// SPDX-License-Identifier: MIT
#include "devservice/domain/Membership.h"

#include "devservice/core/Time.h"
#include "devservice/domain/JsonCheck.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace tarnwick::devservice {

namespace {

// An unpolled pending knock lives 30 s, and no pending knock lives past 10 minutes from when it
// knocked. A decided knock is kept 60 s so its outcome can still be read.
constexpr std::chrono::seconds kKnockUnpolled{30};
constexpr std::chrono::minutes kKnockLongest{10};
constexpr std::chrono::seconds kDecidedKnockKept{60};

// Control, zero-width, bidirectional-override and byte-order characters make names that look
// like someone else's; the client refuses them and so does the service.
bool hasForbiddenCharacters(const QString& name) {
    // Static, so the pattern is built once. A single matching character anywhere in the name is
    // enough to refuse it.
    static const QRegularExpression forbidden(
        QStringLiteral("[\\x{0000}-\\x{001F}\\x{007F}-\\x{009F}\\x{200B}-\\x{200F}\\x{202A}-\\x{202E}"
                       "\\x{2060}-\\x{2064}\\x{FEFF}]"));
    return forbidden.match(name).hasMatch();
}

} // namespace

// Without a device id, the peer address is used as it is. With one, an address in 10.x.y.z comes
// from the SHA-256 of the id: the first two hash bytes give x and y, and z is 1 + third byte mod
// 254, which lies in 1 to 254. For example, third byte 0 gives 1, 253 gives 254, 254 gives 1 and
// 255 gives 2. The same device id always gives the same address.
QString clientAddress(const std::optional<QString>& deviceId, const QString& peer) {
    if (!deviceId)
        return peer;
    const QByteArray hash = QCryptographicHash::hash(deviceId->toUtf8(), QCryptographicHash::Sha256);
    const auto byte = [&hash](int i) {
        return static_cast<quint8>(hash.at(i));
    };
    // The last part stays clear of 0 and 255, which read as a network and a broadcast.
    return QStringLiteral("10.%1.%2.%3").arg(byte(0)).arg(byte(1)).arg(1 + byte(2) % 254);
}

// An unknown mode records a problem and falls back to guest so the remaining fields are still
// checked. Password is read only for MEMBER and ROOT, and the room password only for ROOT; neither
// is trimmed. All problems are collected before the single answer.
Result<JoinRequest> JoinRequest::fromJson(const QJsonObject& body) {
    JsonCheck check(body);
    JoinRequest request;
    const QString mode = check.oneOf(
        QStringLiteral("mode"), {QStringLiteral("GUEST"), QStringLiteral("MEMBER"), QStringLiteral("ROOT")});
    request.mode = parseJoinMode(mode).value_or(JoinMode::Guest);
    request.username = check.string(QStringLiteral("username"), {.min = 2, .max = 30});
    if (hasForbiddenCharacters(request.username))
        check.problem(QStringLiteral("username"), QStringLiteral("Contains characters that are not allowed"));
    if (request.mode != JoinMode::Guest)
        request.password = check.string(QStringLiteral("password"), {.min = 1, .max = 256, .trim = false});
    if (request.mode == JoinMode::Root)
        request.roomPassword =
            check.string(QStringLiteral("roomPassword"), {.min = 1, .max = 256, .trim = false});
    request.deviceId = check.nullableString(QStringLiteral("deviceId"), {.min = 1, .max = 100});
    // An absent or null knockId means there is no earlier knock to continue.
    if (body.contains(QStringLiteral("knockId")) && !body.value(QStringLiteral("knockId")).isNull())
        request.knockId = parseId(check.id(QStringLiteral("knockId")));
    if (!check.ok())
        return std::unexpected(check.error());
    return request;
}

Membership::Membership(ServiceCore& core)
    : m_core(core) {
}

// A guest succeeds with a null account. Guests are refused when the room bars them or when the
// name belongs to an account. Others need an unlocked account with a matching password. ROOT mode
// must match a root account in both directions, and a root must also give the room password.
Result<const Account*> Membership::checkCredentials(Room& room, const JoinRequest& request) const {
    if (request.mode == JoinMode::Guest) {
        if (!room.allowGuests)
            return fail(QStringLiteral("GUESTS_NOT_ALLOWED"));
        if (room.accountNamed(request.username))
            return fail(QStringLiteral("NAME_RESERVED"));
        return nullptr;
    }
    const Account* account = room.accountNamed(request.username);
    // One answer for every wrong detail, so a caller cannot probe which names exist.
    if (!account || account->locked || !account->password.matches(request.password))
        return fail(QStringLiteral("INVALID_CREDENTIALS"));
    const bool rootAccount = account->rank == Rank::Root;
    if (rootAccount != (request.mode == JoinMode::Root))
        return fail(QStringLiteral("INVALID_CREDENTIALS"));
    if (rootAccount && !room.roomPassword.matches(request.roomPassword))
        return fail(QStringLiteral("INVALID_CREDENTIALS"));
    return account;
}

// A guest has no account id, so only the device id and address can match its bans. One active
// covering ban is enough. The country block uses the service's configured local country for every
// request.
Result<void> Membership::checkBans(const Room& room, const JoinRequest& request,
                                   const Account* account) const {
    const QDateTime now = m_core.now();
    const std::optional<QUuid> accountId = account ? std::optional(account->id) : std::nullopt;
    for (const Ban& ban : room.bans) {
        if (ban.activeAt(now) && ban.covers(accountId, request.deviceId, request.address))
            return fail(QStringLiteral("BANNED"));
    }
    if (room.blocksCountry(m_core.options.localCountry))
        return fail(QStringLiteral("BANNED"));
    return {};
}

// Assigning a new Timer to the knock's expiry replaces the previous one, so each call sets a fresh
// lifetime. The callback looks up the room and knock again by id because either may be gone when
// it fires. Only removing a still-pending knock changes the count moderators see, so decided
// knocks are dropped without notice.
void Membership::keepKnock(Room& room, const QUuid& knockId, std::chrono::milliseconds lifetime) {
    const auto it = room.knocks.find(knockId);
    if (it == room.knocks.end())
        return;
    const QUuid roomId = room.id;
    it->second.expiry = Timer(m_core.clock, lifetime, [this, roomId, knockId] {
        Room* room = m_core.directory.room(roomId);
        if (!room)
            return;
        const auto knock = room->knocks.find(knockId);
        if (knock == room->knocks.end())
            return;
        const bool wasPending = knock->second.state == Knock::State::Pending;
        room->knocks.erase(knock);
        if (wasPending)
            knocksChanged(*room);
    });
}

// Goes only to the room's moderators and carries the pending count, not the list.
void Membership::knocksChanged(const Room& room) {
    m_core.events.send(room.moderators(), QStringLiteral("EntryKnocksChanged"),
                       QJsonObject{{QStringLiteral("roomId"), idText(room.id)},
                                   {QStringLiteral("count"), room.pendingKnocks()}});
}

Result<void> Membership::passGate(Room& room, const JoinRequest& request, const Account* account) {
    if (!room.lock.locked)
        return {};
    // While locked only roots and the accounts on the room's list come straight in.
    if (account && (account->rank == Rank::Root || room.lockAllowed.contains(account->id)))
        return {};
    // Members-only without the gateway lets any account holder in and refuses guests. Without the
    // gateway, any other lock refuses everyone not already passed above.
    if (room.lock.membersOnly() && !room.lock.entryGatewayEnabled)
        return account ? Result<void>{} : fail(QStringLiteral("ROOM_LOCKED"));
    if (!room.lock.entryGatewayEnabled)
        return fail(QStringLiteral("ROOM_LOCKED"));

    // An absent knockId gets a fresh random id, which starts a new knock. A known id is consumed:
    // accepted lets the caller in once and removes the knock, and rejected refuses once and
    // removes it. A pending knock keeps waiting.
    const QUuid knockId = request.knockId.value_or(m_core.random.uuid());
    if (const auto it = room.knocks.find(knockId); it != room.knocks.end()) {
        switch (it->second.state) {
        case Knock::State::Accepted:
            room.knocks.erase(it);
            return {};
        case Knock::State::Rejected:
            room.knocks.erase(it);
            return fail(QStringLiteral("ENTRY_REJECTED"));
        case Knock::State::Pending:
            return fail(QStringLiteral("ENTRY_PENDING"));
        }
    }
    Knock knock;
    knock.id = knockId;
    knock.name = request.username;
    knock.mode = request.mode;
    knock.rank = account ? std::optional(account->rank) : std::nullopt;
    knock.accountId = account ? std::optional(account->id) : std::nullopt;
    knock.country = m_core.options.localCountry;
    knock.address = request.address;
    knock.deviceId = request.deviceId;
    knock.knockedAt = m_core.now();
    room.knocks.emplace(knockId, std::move(knock));
    // A new knock lives kKnockUnpolled unless knockStatus polls extend it. The answer is still
    // ENTRY_PENDING, so the caller must poll and join again.
    keepKnock(room, knockId, kKnockUnpolled);
    knocksChanged(room);
    return fail(QStringLiteral("ENTRY_PENDING"));
}

// Account holders get the account's username, not what they typed. The country is the service's
// local country. The join event goes to everyone except the newcomer.
Participant& Membership::admit(Room& room, const JoinRequest& request, const Account* account) {
    Participant participant;
    participant.id = m_core.random.uuid();
    participant.roomId = room.id;
    participant.name = account ? account->username : request.username;
    participant.mode = request.mode;
    participant.rank = account ? std::optional(account->rank) : std::nullopt;
    participant.masterGirl = account && account->masterGirl;
    participant.accountId = account ? std::optional(account->id) : std::nullopt;
    participant.joinedAt = m_core.now();
    participant.country = m_core.options.localCountry;
    participant.address = request.address;
    participant.deviceId = request.deviceId;
    Participant& admitted = room.participants.add(std::move(participant));
    m_core.events.send(room.everyoneBut(admitted.id), QStringLiteral("RoomJoined"),
                       QJsonObject{{QStringLiteral("roomId"), idText(room.id)},
                                   {QStringLiteral("participant"), admitted.toJson()}});
    return admitted;
}

// The order is: room exists, not on hold, credentials, bans, capacity, gate, then replacing the
// old participant. An account already present skips the capacity check because it replaces its
// earlier participant. That participant is ended only after the gate passes, so a refused gate
// leaves them in the room.
Result<QJsonObject> Membership::join(const QUuid& roomId, const JoinRequest& request) {
    Room* room = m_core.directory.room(roomId);
    if (!room)
        return fail(QStringLiteral("ROOM_NOT_FOUND"));
    if (room->onHold())
        return fail(QStringLiteral("ROOM_ON_HOLD"));
    const auto account = checkCredentials(*room, request);
    if (!account)
        return std::unexpected(account.error());
    if (auto banned = checkBans(*room, request, *account); !banned)
        return std::unexpected(banned.error());
    Participant* previous = *account ? room->participantOfAccount((*account)->id) : nullptr;
    if (!previous && room->onlineCount() >= room->capacity)
        return fail(QStringLiteral("ROOM_FULL"));
    if (auto gate = passGate(*room, request, *account); !gate)
        return std::unexpected(gate.error());
    if (previous)
        end(*room, previous->id, QStringLiteral("SIGNED_IN_ELSEWHERE"));

    const Participant& participant = admit(*room, request, *account);
    const QUuid participantId = participant.id;
    // The session's expiry ends the participant with TOKEN_EXPIRED. The callback holds ids, not
    // references, and looks the room up again when it fires.
    const Session& session = m_core.sessions.open(
        roomId, participantId, m_core.options.sessionLifetime, [this, roomId, participantId] {
            if (Room* room = m_core.directory.room(roomId))
                end(*room, participantId, QStringLiteral("TOKEN_EXPIRED"));
        });
    // The grace timer starts at once, so the participant is removed with CONNECTION_LOST unless a
    // hub connection opens within presenceGrace.
    armGrace(participantId);
    return QJsonObject{{QStringLiteral("sessionToken"), session.token},
                       {QStringLiteral("expiresAt"), isoTime(session.expiresAt)},
                       {QStringLiteral("room"), QJsonObject{{QStringLiteral("id"), idText(room->id)},
                                                            {QStringLiteral("title"), room->title()}}},
                       {QStringLiteral("identity"), participant.identityJson()}};
}

// GONE covers both an id never seen and a knock that has expired. Polling an accepted or rejected
// knock does not remove it; the join that uses it does.
Result<QString> Membership::knockStatus(const QUuid& roomId, const QUuid& knockId) {
    Room* room = m_core.directory.room(roomId);
    if (!room)
        return fail(QStringLiteral("ROOM_NOT_FOUND"));
    const auto it = room->knocks.find(knockId);
    if (it == room->knocks.end())
        return QStringLiteral("GONE");
    switch (it->second.state) {
    case Knock::State::Pending: {
        // Each poll keeps the knock alive a little longer, up to the longest wait.
        const auto waited = std::chrono::milliseconds{it->second.knockedAt.msecsTo(m_core.now())};
        // Each poll extends the life by at most 30 s, but never past 10 minutes from knockedAt.
        // After 9 min 50 s of waiting, 10 s are left, so the timer is set to 10 s. At 10 minutes
        // or more the knock is removed and GONE is returned.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(kKnockLongest) - waited;
        if (left.count() <= 0) {
            room->knocks.erase(it);
            knocksChanged(*room);
            return QStringLiteral("GONE");
        }
        keepKnock(*room, knockId, std::min<std::chrono::milliseconds>(left, kKnockUnpolled));
        return QStringLiteral("PENDING");
    }
    case Knock::State::Accepted:
        return QStringLiteral("ACCEPTED");
    case Knock::State::Rejected:
        return QStringLiteral("REJECTED");
    }
    return QStringLiteral("GONE");
}

// The knocker withdraws. Decided knocks can be removed too, but only removing a pending one
// notifies moderators.
Result<void> Membership::cancelKnock(const QUuid& roomId, const QUuid& knockId) {
    Room* room = m_core.directory.room(roomId);
    if (!room)
        return fail(QStringLiteral("ROOM_NOT_FOUND"));
    const auto it = room->knocks.find(knockId);
    if (it == room->knocks.end())
        return fail(QStringLiteral("KNOCK_NOT_FOUND"));
    const bool wasPending = it->second.state == Knock::State::Pending;
    room->knocks.erase(it);
    if (wasPending)
        knocksChanged(*room);
    return {};
}

// Only pending knocks can be decided. The decided knock stays for kDecidedKnockKept so the
// knocker's poll or join can read the outcome, and then it expires.
Result<void> Membership::decideKnock(Room& room, const QUuid& knockId, bool accept) {
    const auto it = room.knocks.find(knockId);
    if (it == room.knocks.end() || it->second.state != Knock::State::Pending)
        return fail(QStringLiteral("KNOCK_NOT_FOUND"));
    it->second.state = accept ? Knock::State::Accepted : Knock::State::Rejected;
    keepKnock(room, knockId, kDecidedKnockKept);
    knocksChanged(room);
    return {};
}

// A session whose room or participant is gone answers NOT_IN_ROOM. The Caller holds references to
// the room, the participant and the session.
Result<Caller> Membership::authorize(const QString& token) {
    const auto session = m_core.sessions.find(token);
    if (!session)
        return std::unexpected(session.error());
    Room* room = m_core.directory.room((*session)->roomId);
    Participant* participant = room ? room->participant((*session)->participantId) : nullptr;
    if (!participant)
        return fail(QStringLiteral("NOT_IN_ROOM"));
    return Caller{*room, *participant, **session};
}

Result<Caller> Membership::authorize(const QUuid& roomId, const QString& token) {
    // The room is checked first, so an unknown room answers ROOM_NOT_FOUND before any token error.
    // A valid token for another room gives WRONG_ROOM.
    if (!m_core.directory.room(roomId))
        return fail(QStringLiteral("ROOM_NOT_FOUND"));
    auto caller = authorize(token);
    if (caller && caller->room.id != roomId)
        return fail(QStringLiteral("WRONG_ROOM"));
    return caller;
}

void Membership::leave(const Caller& caller) {
    // The leaver's hub connections hear it too, so that none stays open on an ended session.
    end(caller.room, caller.participant.id, QStringLiteral("NOT_IN_ROOM"));
}

// Returns false and does nothing when the participant has no session or is no longer in that
// session's room.
bool Membership::endSession(QUuid participantId, const QString& code) {
    const Session* session = m_core.sessions.ofParticipant(participantId);
    Room* room = session ? m_core.directory.room(session->roomId) : nullptr;
    if (!room || !room->participant(participantId))
        return false;
    end(*room, participantId, code);
    return true;
}

void Membership::end(Room& room, QUuid participantId, const QString& code) {
    // A participant already gone stops here, so a second end for the same participant does
    // nothing. The session-ended signal goes out before removal. Only TOKEN_EXPIRED closes the
    // session as expired.
    if (!room.participant(participantId))
        return;
    m_core.events.end(participantId, code);
    remove(room, participantId, code == QLatin1String("TOKEN_EXPIRED"));
}

void Membership::remove(Room& room, QUuid participantId, bool expired) {
    // take() removes the participant, and a missing one stops here. After that the session is
    // closed, the grace timer and connection count are dropped, and everyone still in the room
    // hears RoomLeft. Departure hooks run last, with the participant already out of the list.
    const std::optional<Participant> departed = room.participants.take(participantId);
    if (!departed)
        return;
    m_core.sessions.close(participantId, expired);
    m_graceTimers.erase(participantId);
    m_connections.remove(participantId);
    m_core.events.send(room.everyone(), QStringLiteral("RoomLeft"),
                       QJsonObject{{QStringLiteral("roomId"), idText(room.id)},
                                   {QStringLiteral("participantId"), idText(participantId)}});
    m_core.events.departed(room, *departed);
}

// Skips credentials, bans, capacity, the gate and sessions, and arms no grace timer. The caller
// supplies the id and other details, and only room, scripted flag and join time are set here.
Participant& Membership::admitScripted(Room& room, Participant participant) {
    participant.roomId = room.id;
    participant.scripted = true;
    participant.joinedAt = m_core.now();
    Participant& admitted = room.participants.add(std::move(participant));
    m_core.events.send(room.everyoneBut(admitted.id), QStringLiteral("RoomJoined"),
                       QJsonObject{{QStringLiteral("roomId"), idText(room.id)},
                                   {QStringLiteral("participant"), admitted.toJson()}});
    return admitted;
}

void Membership::connectionOpened(const QUuid& participantId) {
    // Counts open hub connections per participant. Any open connection cancels a running grace
    // timer.
    ++m_connections[participantId];
    m_graceTimers.erase(participantId);
}

// Unknown participants are ignored. The grace timer starts only when the last connection closes:
// with two open, closing one leaves 1 and nothing happens, and closing the other reaches 0, drops
// the entry and arms grace.
void Membership::connectionClosed(const QUuid& participantId) {
    const auto it = m_connections.find(participantId);
    if (it == m_connections.end())
        return;
    if (--it.value() <= 0) {
        m_connections.erase(it);
        armGrace(participantId);
    }
}

void Membership::armGrace(const QUuid& participantId) {
    // insert_or_assign replaces an existing timer, restarting the grace period. When it fires, the
    // room is found through the participant's session; if the session is already gone, nothing
    // happens.
    m_graceTimers.insert_or_assign(
        participantId, Timer(m_core.clock, m_core.options.presenceGrace, [this, participantId] {
            const Session* session = m_core.sessions.ofParticipant(participantId);
            if (Room* room = session ? m_core.directory.room(session->roomId) : nullptr)
                end(*room, participantId, QStringLiteral("CONNECTION_LOST"));
        }));
}

} // namespace tarnwick::devservice
