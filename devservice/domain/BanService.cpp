// SPDX-License-Identifier: MIT
#include "devservice/domain/BanService.h"

#include "devservice/core/Time.h"
#include "devservice/domain/Access.h"

#include <QJsonArray>

namespace tarnwick::devservice {

// Any action whose name contains "country" is labelled COUNTRY and every other one BAN; the target
// name is what the log shows, a banned name or a country code.
void BanService::audit(Room& room, const Participant& actor, const QString& action, const QString& target) {
    AuditEntry entry = auditBy(actor, action, m_core.random.uuid(), m_core.now());
    entry.targetType =
        action.contains(QLatin1String("country")) ? QStringLiteral("COUNTRY") : QStringLiteral("BAN");
    entry.targetName = target;
    room.audit.record(std::move(entry));
}

// The ban is appended to room.bans, and the returned reference points at that stored element; no
// audit entry is written here.
const Ban& BanService::add(Room& room, const Participant& actor, const BanSubject& subject,
                           const std::optional<QString>& reason, std::optional<int> minutes) {
    Ban ban;
    ban.id = m_core.random.uuid();
    ban.accountId = subject.accountId;
    ban.name = subject.name;
    ban.reason = reason;
    ban.bannedBy = actor.name;
    ban.createdAt = m_core.now();
    // Minutes are widened to qint64 before multiplying by 60 so a large count cannot overflow int:
    // 10 minutes gives createdAt plus 600 s, and no minutes gives no expiry, a ban that lasts
    // until lifted.
    ban.expiresAt = minutes ? std::optional(ban.createdAt.addSecs(qint64{*minutes} * 60)) : std::nullopt;
    ban.country = subject.country;
    ban.deviceId = subject.deviceId;
    ban.address = subject.address;
    room.bans.push_back(std::move(ban));
    return room.bans.back();
}

Result<QJsonArray> BanService::list(const Caller& caller, const QString& scope) const {
    // Only moderators may list, and the scope must be exactly "device" or "address".
    TW_CHECK(access::moderator(caller));
    if (scope != QLatin1String("device") && scope != QLatin1String("address"))
        return std::unexpected(
            ServiceError::invalid(QStringLiteral("scope"), QStringLiteral("Must be device or address")));
    const bool devices = scope == QLatin1String("device");
    const QDateTime now = m_core.now();
    QJsonArray out;
    // Newest first, as a moderator looks for the one just made.
    for (auto it = caller.room.bans.rbegin(); it != caller.room.bans.rend(); ++it) {
        // Expired bans are left out, and a ban belongs to the device scope exactly when it carries
        // a device id, so each current ban shows in one scope only.
        if (it->activeAt(now) && it->deviceId.has_value() == devices)
            out.append(it->toJson());
    }
    return out;
}

Result<void> BanService::lift(const Caller& caller, const QUuid& banId) {
    // Lifting needs the UNBAN permission rather than a moderator rank.
    TW_CHECK(access::holds(caller, QStringLiteral("UNBAN")));
    auto& bans = caller.room.bans;
    const QDateTime now = m_core.now();
    // Only an active ban can be lifted; an expired ban with this id is reported as BAN_NOT_FOUND,
    // the same as an unknown id.
    const auto it =
        std::ranges::find_if(bans, [&](const Ban& ban) { return ban.id == banId && ban.activeAt(now); });
    if (it == bans.end())
        return fail(QStringLiteral("BAN_NOT_FOUND"));
    // The audit entry is written before the erase because it reads it->name from the element being
    // removed.
    audit(caller.room, caller.participant, QStringLiteral("room.unbanned"), it->name);
    bans.erase(it);
    return {};
}

Result<QJsonArray> BanService::countryBlocks(const Caller& caller) const {
    TW_CHECK(access::moderator(caller));
    QJsonArray out;
    for (const CountryBlock& block : caller.room.countryBlocks)
        out.append(block.toJson());
    return out;
}

Result<QJsonObject> BanService::blockCountry(const Caller& caller, const QString& code) {
    TW_CHECK(access::masterOrAbove(caller));
    // The code is trimmed and upper-cased first, so " de " is stored as "DE"; anything that is not
    // then exactly two ASCII letters is refused.
    const QString upper = code.trimmed().toUpper();
    if (upper.size() != 2 || upper[0] < u'A' || upper[0] > u'Z' || upper[1] < u'A' || upper[1] > u'Z')
        return std::unexpected(ServiceError::invalid(QStringLiteral("countryCode"),
                                                     QStringLiteral("Must be two letters A to Z")));
    // A country already blocked is refused rather than listed twice.
    if (caller.room.blocksCountry(upper))
        return fail(QStringLiteral("COUNTRY_ALREADY_BLOCKED"));
    caller.room.countryBlocks.push_back(
        CountryBlock{m_core.random.uuid(), upper, caller.participant.name, m_core.now()});
    audit(caller.room, caller.participant, QStringLiteral("room.country_blocked"), upper);
    // The answer is the stored block's JSON, carrying its new id and the blocker's name and time.
    return caller.room.countryBlocks.back().toJson();
}

Result<void> BanService::unblockCountry(const Caller& caller, const QUuid& blockId) {
    // Unblocking needs master rank or above, as blocking does, while listing blocks needs only a
    // moderator.
    TW_CHECK(access::masterOrAbove(caller));
    auto& blocks = caller.room.countryBlocks;
    const auto it =
        std::ranges::find_if(blocks, [&](const CountryBlock& block) { return block.id == blockId; });
    if (it == blocks.end())
        return fail(QStringLiteral("COUNTRY_BLOCK_NOT_FOUND"));
    // The country code is read for the audit before the erase removes the block.
    audit(caller.room, caller.participant, QStringLiteral("room.country_unblocked"), it->countryCode);
    blocks.erase(it);
    return {};
}

} // namespace tarnwick::devservice
