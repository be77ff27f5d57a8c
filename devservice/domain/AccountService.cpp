// SPDX-License-Identifier: MIT
#include "devservice/domain/AccountService.h"

#include "devservice/core/Time.h"
#include "devservice/domain/Access.h"
#include "devservice/domain/JsonCheck.h"
#include "devservice/domain/Permissions.h"

#include <QJsonArray>

namespace tarnwick::devservice {

namespace {

// The password is checked for 8 to 256 characters and is not trimmed, so spaces at the ends count.
constexpr qsizetype kShortestPassword = 8;
// ROOT is not listed, so no account can be created or moved to root through these endpoints.
const QStringList kManagedRanks{QStringLiteral("MASTER"), QStringLiteral("SUPER_ADMIN"),
                                QStringLiteral("ADMIN"), QStringLiteral("MEMBER")};

} // namespace

// Username and password are read only when `creating`, so an update body cannot change them. All
// problems are collected and returned together. Duplicates are removed only after every permission
// has passed the rank check.
Result<AccountChange> AccountChange::fromJson(const QJsonObject& body, bool creating) {
    JsonCheck check(body);
    AccountChange change;
    if (creating) {
        change.username = check.string(QStringLiteral("username"), {.min = 2, .max = 30});
        change.password =
            check.string(QStringLiteral("password"), {.min = kShortestPassword, .max = 256, .trim = false});
    }
    // An absent rank falls back to Member.
    change.rank = parseRank(check.oneOf(QStringLiteral("rank"), kManagedRanks)).value_or(Rank::Member);
    change.locked = check.boolean(QStringLiteral("isLocked"), false);
    change.masterGirl = check.boolean(QStringLiteral("isMasterGirl"), false);
    change.permissions = check.strings(QStringLiteral("permissions"), 20, 40);
    for (qsizetype i = 0; i < change.permissions.size(); ++i) {
        if (!permissions::holdable(change.permissions[i], change.rank))
            check.problem(QStringLiteral("permissions.%1").arg(i),
                          QStringLiteral("Not a permission this rank may hold"));
    }
    if (change.masterGirl && change.rank != Rank::Master)
        check.problem(QStringLiteral("isMasterGirl"), QStringLiteral("Only a master can be a master girl"));
    if (!check.ok())
        return std::unexpected(check.error());
    change.permissions.removeDuplicates();
    return change;
}

// The cap counts accounts per rank within one room. A value outside the listed ranks gets 0 slots,
// so nothing can be created at it.
int AccountService::slotsFor(Rank rank) {
    switch (rank) {
    case Rank::Root:
        return 1;
    case Rank::Master:
        return 5;
    case Rank::SuperAdmin:
        return 10;
    case Rank::Admin:
        return 20;
    case Rank::Member:
        return 100;
    }
    return 0;
}

// Staff may manage any rank but Root. Others need a rank strictly above the target, so a
// SuperAdmin cannot manage another SuperAdmin, and they must hold that rank's managing permission.
// A non-guest without a rank is refused.
Result<void> AccountService::manages(const Caller& caller, Rank rank) const {
    const Participant& actor = caller.participant;
    if (actor.mode == JoinMode::Guest)
        return fail(QStringLiteral("GUEST_NOT_ALLOWED"));
    if (actor.mode == JoinMode::Staff)
        return rank == Rank::Root ? fail(QStringLiteral("RANK_TOO_HIGH")) : Result<void>{};
    if (!actor.rank || rankValue(rank) >= rankValue(*actor.rank))
        return fail(QStringLiteral("RANK_TOO_HIGH"));
    return access::holds(caller, permissions::managing(rank));
}

// Checks the caller against the account's current rank. update() also checks the requested rank.
Result<Account*> AccountService::manageable(const Caller& caller, const QUuid& accountId) const {
    Account* account = caller.room.account(accountId);
    if (!account)
        return fail(QStringLiteral("ACCOUNT_NOT_FOUND"));
    TW_CHECK(manages(caller, account->rank));
    return account;
}

void AccountService::endHolder(Room& room, const QUuid& accountId, const QString& code) {
    if (const Participant* holder = room.participantOfAccount(accountId))
        m_membership.end(room, holder->id, code);
}

// The details record the account's rank as it stands at the call, which is after the change for
// updates.
void AccountService::audit(Room& room, const Participant& actor, const QString& action,
                           const Account& account) {
    AuditEntry entry = auditBy(actor, action, m_core.random.uuid(), m_core.now());
    entry.targetType = QStringLiteral("ACCOUNT");
    entry.targetName = account.username;
    entry.details = QJsonObject{{QStringLiteral("rank"), wireName(account.rank)}};
    room.audit.record(std::move(entry));
}

Result<QJsonArray> AccountService::list(const Caller& caller) const {
    TW_CHECK(access::moderator(caller));
    QJsonArray out;
    for (const Account& account : caller.room.accounts)
        out.append(account.toJson());
    return out;
}

Result<QJsonObject> AccountService::create(const Caller& caller, const AccountChange& change) {
    TW_CHECK(manages(caller, change.rank));
    Room& room = caller.room;
    if (room.accountNamed(change.username))
        return fail(QStringLiteral("USERNAME_TAKEN"));
    // For example, with five Master accounts already, a sixth Master fails with RANK_SLOTS_FULL.
    const auto used =
        std::ranges::count_if(room.accounts, [&](const Account& a) { return a.rank == change.rank; });
    if (used >= slotsFor(change.rank))
        return fail(QStringLiteral("RANK_SLOTS_FULL"));
    Account account;
    account.id = m_core.random.uuid();
    account.username = change.username;
    account.password = PasswordHash::of(change.password, m_core.random);
    account.rank = change.rank;
    account.locked = change.locked;
    account.masterGirl = change.masterGirl;
    account.permissions = change.permissions;
    // createdBy is copied from the caller's accountId and stays empty when the caller has none.
    account.createdBy = caller.participant.accountId;
    account.createdAt = m_core.now();
    // Audit and answer read room.accounts.back(), because `account` has been moved from.
    room.accounts.push_back(std::move(account));
    audit(room, caller.participant, QStringLiteral("room.account_created"), room.accounts.back());
    return room.accounts.back().toJson();
}

Result<QJsonObject> AccountService::update(const Caller& caller, const QUuid& accountId,
                                           const AccountChange& change) {
    TW_TRY(found, manageable(caller, accountId));
    TW_CHECK(manages(caller, change.rank));
    Account& account = **found;
    // The slot count runs only when the rank moves. Saving an account at its own rank in a full
    // rank still succeeds.
    if (change.rank != account.rank) {
        const auto used = std::ranges::count_if(caller.room.accounts,
                                                [&](const Account& a) { return a.rank == change.rank; });
        if (used >= slotsFor(change.rank))
            return fail(QStringLiteral("RANK_SLOTS_FULL"));
    }
    // A change to masterGirl counts as a rank change. lockedNow is true only for an
    // unlocked-to-locked switch.
    const bool rankChanged = change.rank != account.rank || change.masterGirl != account.masterGirl;
    const bool lockedNow = change.locked && !account.locked;
    account.rank = change.rank;
    account.masterGirl = change.masterGirl;
    account.locked = change.locked;
    account.permissions = change.permissions;
    audit(caller.room, caller.participant, QStringLiteral("room.account_rank_changed"), account);
    // The answer is built before the holder's session ends. When the rank changes and the account
    // is locked in one update, the code sent is RANK_CHANGED.
    const QJsonObject answer = account.toJson();
    if (rankChanged)
        endHolder(caller.room, accountId, QStringLiteral("RANK_CHANGED"));
    else if (lockedNow)
        endHolder(caller.room, accountId, QStringLiteral("SESSION_ENDED"));
    return answer;
}

Result<void> AccountService::setPassword(const Caller& caller, const QUuid& accountId,
                                         const QString& password) {
    // The password length is not checked here. Anyone in the room on this account has their
    // session ended.
    TW_TRY(account, manageable(caller, accountId));
    (*account)->password = PasswordHash::of(password, m_core.random);
    endHolder(caller.room, accountId, QStringLiteral("PASSWORD_CHANGED"));
    return {};
}

Result<void> AccountService::remove(const Caller& caller, const QUuid& accountId) {
    TW_TRY(account, manageable(caller, accountId));
    // The audit runs before the erase, which would leave `account` dangling. The id is also
    // removed from lockAllowed, so no stale entry is kept.
    audit(caller.room, caller.participant, QStringLiteral("room.account_removed"), **account);
    endHolder(caller.room, accountId, QStringLiteral("ACCOUNT_REMOVED"));
    caller.room.lockAllowed.remove(accountId);
    std::erase_if(caller.room.accounts, [&](const Account& a) { return a.id == accountId; });
    return {};
}

// Needs the current password. Unlike setPassword, it leaves the caller's session running.
Result<void> AccountService::changeOwnPassword(const Caller& caller, const QString& current,
                                               const QString& replacement) {
    if (!caller.participant.accountId)
        return fail(QStringLiteral("GUEST_NOT_ALLOWED"));
    Account* account = caller.room.account(*caller.participant.accountId);
    if (!account)
        return fail(QStringLiteral("ACCOUNT_NOT_FOUND"));
    if (!account->password.matches(current))
        return fail(QStringLiteral("INVALID_CURRENT_PASSWORD"));
    account->password = PasswordHash::of(replacement, m_core.random);
    return {};
}

Result<void> AccountService::changeRoomPassword(const Caller& caller, const QString& rootPassword,
                                                const QString& replacement) {
    const Participant& actor = caller.participant;
    Account* account = actor.accountId ? caller.room.account(*actor.accountId) : nullptr;
    // Both a Root rank and an existing account are needed. A guest hears GUEST_NOT_ALLOWED, and
    // anyone else ROOT_ONLY.
    if (actor.rank != Rank::Root || !account)
        return fail(actor.mode == JoinMode::Guest ? QStringLiteral("GUEST_NOT_ALLOWED")
                                                  : QStringLiteral("ROOT_ONLY"));
    if (!account->password.matches(rootPassword))
        return fail(QStringLiteral("INVALID_CURRENT_PASSWORD"));
    caller.room.roomPassword = PasswordHash::of(replacement, m_core.random);
    // Other roots came in with the old room password.
    std::vector<QUuid> others;
    // Ids are collected first so the participant loop is finished before end() changes the room.
    // The caller keeps their own session.
    for (const Participant& p : caller.room.participants) {
        if (p.mode == JoinMode::Root && p.id != actor.id)
            others.push_back(p.id);
    }
    for (const QUuid& id : others)
        m_membership.end(caller.room, id, QStringLiteral("ROOM_PASSWORD_CHANGED"));
    return {};
}

} // namespace tarnwick::devservice
