// SPDX-License-Identifier: MIT
#pragma once

#include "devservice/domain/ServiceCore.h"

#include <QHash>
#include <map>

namespace tarnwick::devservice {

/// A join request as read from its body.
struct JoinRequest {
    JoinMode mode = JoinMode::Guest;
    QString username;
    QString password;
    QString roomPassword;
    std::optional<QString> deviceId;
    std::optional<QUuid> knockId;
    /// Where the request came from, as the service records it.
    std::optional<QString> address;

    static Result<JoinRequest> fromJson(const QJsonObject& body);
};

/// The address the service records for a client, for address bans and user information. Every
/// local client connects from 127.0.0.1, and a ban on that would lock all of them out; so each
/// device gets its own stable private address (10.x.y.z from a hash of its id), and a client
/// without a device id is known by the address it connects from.
QString clientAddress(const std::optional<QString>& deviceId, const QString& peer);

/// Who is making a room-scoped call.
struct Caller {
    Room& room;
    Participant& participant;
    const Session& session;
};

/// Comings and goings: joining under the room's rules, knocking at the gate, session lookup,
/// leaving and being sent away, and dropping people whose connection never comes back.
class Membership {
public:
    explicit Membership(ServiceCore& core);

    /// Joins a room; the answer is a JoinResponse record.
    Result<QJsonObject> join(const QUuid& roomId, const JoinRequest& request);
    /// `PENDING`, `ACCEPTED`, `REJECTED` or `GONE` (also for a knock never seen).
    Result<QString> knockStatus(const QUuid& roomId, const QUuid& knockId);
    Result<void> cancelKnock(const QUuid& roomId, const QUuid& knockId);
    /// Lets a staff member decide a knock: true accepts, false turns away.
    Result<void> decideKnock(Room& room, const QUuid& knockId, bool accept);

    /// The caller behind a room token: the session must be live and belong to this room.
    Result<Caller> authorize(const QUuid& roomId, const QString& token);
    /// The caller behind a token, whatever the room (the hub finds the room this way).
    Result<Caller> authorize(const QString& token);

    /// The participant leaves of their own accord; their connections hear NOT_IN_ROOM.
    void leave(const Caller& caller);
    /// The service ends a participant's session; `code` reaches their connections.
    void end(Room& room, QUuid participantId, const QString& code);
    /// Ends the session of whoever holds one under this id, wherever they are; false for nobody.
    bool endSession(QUuid participantId, const QString& code);

    /// Adds a participant that no client plays (the demo's scripted members).
    Participant& admitScripted(Room& room, Participant participant);
    /// A scripted participant walks out.
    void dismissScripted(Room& room, QUuid participantId) { remove(room, participantId, false); }

    /// The hub reports connections coming and going, so that a vanished client is dropped.
    void connectionOpened(const QUuid& participantId);
    void connectionClosed(const QUuid& participantId);

private:
    ServiceCore& m_core;
    QHash<QUuid, int> m_connections;
    std::map<QUuid, Timer> m_graceTimers;

    Result<const Account*> checkCredentials(Room& room, const JoinRequest& request) const;
    Result<void> checkBans(const Room& room, const JoinRequest& request, const Account* account) const;
    Result<void> passGate(Room& room, const JoinRequest& request, const Account* account);
    Participant& admit(Room& room, const JoinRequest& request, const Account* account);
    void keepKnock(Room& room, const QUuid& knockId, std::chrono::milliseconds lifetime);
    void knocksChanged(const Room& room);
    // Ids are taken by value: callers often pass one that lives in the list being changed.
    void remove(Room& room, QUuid participantId, bool expired);
    void armGrace(const QUuid& participantId);
};

} // namespace tarnwick::devservice
