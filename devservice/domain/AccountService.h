// SPDX-License-Identifier: MIT
#pragma once

#include "devservice/domain/Membership.h"

namespace tarnwick::devservice {

/// What an account create or update asks for.
struct AccountChange {
    QString username;
    QString password;
    Rank rank = Rank::Member;
    bool locked = false;
    bool masterGirl = false;
    QStringList permissions;

    /// Reads a create body (with username and password) or an update body (without).
    static Result<AccountChange> fromJson(const QJsonObject& body, bool creating);
};

/// The room's accounts and passwords. Staff manage only ranks below their own, and only those
/// their permissions cover; a change that affects someone inside ends their session.
class AccountService {
public:
    /// How many accounts of each rank a room may have.
    static int slotsFor(Rank rank);

    AccountService(ServiceCore& core, Membership& membership)
        : m_core(core)
        , m_membership(membership) {}

    Result<QJsonArray> list(const Caller& caller) const;
    Result<QJsonObject> create(const Caller& caller, const AccountChange& change);
    Result<QJsonObject> update(const Caller& caller, const QUuid& accountId, const AccountChange& change);
    Result<void> setPassword(const Caller& caller, const QUuid& accountId, const QString& password);
    Result<void> remove(const Caller& caller, const QUuid& accountId);
    Result<void> changeOwnPassword(const Caller& caller, const QString& current, const QString& replacement);
    Result<void> changeRoomPassword(const Caller& caller, const QString& rootPassword,
                                    const QString& replacement);

private:
    ServiceCore& m_core;
    Membership& m_membership;

    /// Whether the caller may manage accounts of this rank.
    Result<void> manages(const Caller& caller, Rank rank) const;
    Result<Account*> manageable(const Caller& caller, const QUuid& accountId) const;
    void endHolder(Room& room, const QUuid& accountId, const QString& code);
    void audit(Room& room, const Participant& actor, const QString& action, const Account& account);
};

} // namespace tarnwick::devservice
