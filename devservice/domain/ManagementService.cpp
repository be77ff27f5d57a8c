// SPDX-License-Identifier: MIT
#include "devservice/domain/ManagementService.h"

#include "devservice/core/Time.h"
#include "devservice/domain/Access.h"
#include "devservice/domain/AccountService.h"

#include <QJsonArray>

namespace tarnwick::devservice {

QJsonObject Snapshot::toJson() const {
    // A missing description or creator name becomes JSON null. A missing creator id becomes an
    // undefined value instead.
    const auto textOrNull = [](const std::optional<QString>& text) {
        return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
    };
    return QJsonObject{
        {QStringLiteral("id"), idText(id)},
        {QStringLiteral("label"), label},
        {QStringLiteral("description"), textOrNull(description)},
        {QStringLiteral("createdByAccountId"), createdBy ? QJsonValue(idText(*createdBy)) : QJsonValue()},
        {QStringLiteral("createdAt"), isoTime(createdAt)},
        {QStringLiteral("createdByName"), textOrNull(createdByName)}};
}

// Snapshot audit entries name the snapshot by its label, not its id.
void ManagementService::record(Room& room, const Participant& actor, const QString& action,
                               const QString& label) {
    AuditEntry entry = auditBy(actor, action, m_core.random.uuid(), m_core.now());
    entry.targetType = QStringLiteral("SNAPSHOT");
    entry.targetName = label;
    room.audit.record(std::move(entry));
}

// daysLeft counts whole days until the subscription ends and is clamped at 0 once that has passed:
// an end three days ago gives 0. With no end date it is undefined. Account counts come per rank in
// the fixed order Root to Member, each with its slot limit from AccountService::slotsFor.
Result<QJsonObject> ManagementService::overview(const Caller& caller) const {
    TW_CHECK(access::moderator(caller));
    const Room& room = caller.room;
    const QDateTime now = m_core.now();
    const Subscription& plan = room.subscription;
    const QJsonValue daysLeft =
        plan.endsAt ? QJsonValue(std::max<qint64>(0, now.daysTo(*plan.endsAt))) : QJsonValue();
    QJsonArray counts;
    for (const Rank rank : {Rank::Root, Rank::Master, Rank::SuperAdmin, Rank::Admin, Rank::Member}) {
        const auto used =
            std::ranges::count_if(room.accounts, [rank](const Account& a) { return a.rank == rank; });
        counts.append(QJsonObject{{QStringLiteral("rank"), wireName(rank)},
                                  {QStringLiteral("used"), static_cast<int>(used)},
                                  {QStringLiteral("slots"), AccountService::slotsFor(rank)}});
    }
    return QJsonObject{
        {QStringLiteral("room"), QJsonObject{{QStringLiteral("id"), idText(room.id)},
                                             {QStringLiteral("title"), room.title()},
                                             {QStringLiteral("capacity"), room.capacity},
                                             {QStringLiteral("connectedCount"), room.onlineCount()},
                                             {QStringLiteral("allowGuests"), room.allowGuests}}},
        {QStringLiteral("subscription"),
         QJsonObject{{QStringLiteral("status"), plan.status},
                     {QStringLiteral("startsAt"), isoTimeOrNull(plan.startsAt)},
                     {QStringLiteral("endsAt"), isoTimeOrNull(plan.endsAt)},
                     {QStringLiteral("daysLeft"), daysLeft}}},
        {QStringLiteral("accountCounts"), counts}};
}

// Snapshots are stored oldest first, so reverse iteration lists the newest first. A room with none
// gives an empty array, not an error.
Result<QJsonArray> ManagementService::snapshots(const Caller& caller) const {
    TW_CHECK(access::masterOrAbove(caller));
    QJsonArray out;
    if (const auto it = m_snapshots.find(caller.room.id); it != m_snapshots.end()) {
        for (auto snapshot = it->second.rbegin(); snapshot != it->second.rend(); ++snapshot)
            out.append(snapshot->toJson());
    }
    return out;
}

// Copies the room's settings, voice, lock and lock-allowed list as they are now. An empty
// description is stored as none. At most kSnapshotsKept (20) are kept per room, so the 21st push
// drops the oldest one at the front.
Result<QJsonObject> ManagementService::createSnapshot(const Caller& caller, const QString& label,
                                                      const QString& description) {
    TW_CHECK(access::masterOrAbove(caller));
    const Room& room = caller.room;
    Snapshot snapshot{m_core.random.uuid(),
                      label,
                      description.isEmpty() ? std::nullopt : std::optional(description),
                      caller.participant.accountId,
                      caller.participant.name,
                      m_core.now(),
                      room.settings,
                      room.voice,
                      room.lock,
                      room.lockAllowed};
    // operator[] creates the room's list on first use.
    std::vector<Snapshot>& kept = m_snapshots[room.id];
    kept.push_back(snapshot);
    if (kept.size() > kSnapshotsKept)
        kept.erase(kept.begin());
    record(caller.room, caller.participant, QStringLiteral("room.snapshot_created"), label);
    return snapshot.toJson();
}

// Lookup is keyed by the caller's room, so a snapshot id from another room answers
// SNAPSHOT_NOT_FOUND. The audit entry comes first, then settings, voice and lock are applied in
// that order through the config service.
Result<void> ManagementService::restore(const Caller& caller, const QUuid& snapshotId) {
    TW_CHECK(access::masterOrAbove(caller));
    const auto room = m_snapshots.find(caller.room.id);
    if (room == m_snapshots.end())
        return fail(QStringLiteral("SNAPSHOT_NOT_FOUND"));
    const auto it = std::ranges::find_if(room->second, [&](const Snapshot& s) { return s.id == snapshotId; });
    if (it == room->second.end())
        return fail(QStringLiteral("SNAPSHOT_NOT_FOUND"));
    const Snapshot snapshot = *it;
    record(caller.room, caller.participant, QStringLiteral("room.snapshot_restored"), snapshot.label);
    m_config.applySettings(caller.room, caller.participant, snapshot.settings);
    m_config.applyVoice(caller.room, snapshot.voice);
    m_config.applyLock(caller.room, snapshot.lock);
    // The lock-allowed list is rebuilt from the snapshot, keeping only ids that still name an
    // account in the room. Accounts deleted since the snapshot do not come back onto the list.
    caller.room.lockAllowed.clear();
    for (const QUuid& id : snapshot.lockAllowed) {
        if (caller.room.account(id))
            caller.room.lockAllowed.insert(id);
    }
    return {};
}

// The room's audit log does the filtering and paging; this method adds only the permission check.
Result<QJsonObject> ManagementService::audit(const Caller& caller, const AuditLog::Filter& filter, int page,
                                             int size) const {
    TW_CHECK(access::holds(caller, QStringLiteral("VIEW_AUDIT_LOG")));
    return caller.room.audit.page(filter, page, size);
}

// Asks the audit log for one page as large as AuditLog::kKept over the period, then groups the
// entries by actorUsername and counts each action. For example, two "room.entry_accepted" and one
// "room.snapshot_created" by one actor give actions {"room.entry_accepted": 2,
// "room.snapshot_created": 1}.
Result<QJsonArray> ManagementService::moderatorReports(const Caller& caller,
                                                       const std::optional<QDateTime>& from,
                                                       const std::optional<QDateTime>& to) const {
    TW_CHECK(access::holds(caller, QStringLiteral("VIEW_MODERATOR_REPORTS")));
    const QJsonArray entries =
        caller.room.audit
            .page(AuditLog::Filter{{}, std::nullopt, from, to}, 1, static_cast<int>(AuditLog::kKept))
            .value(QStringLiteral("items"))
            .toArray();
    QMap<QString, QJsonObject> byActor;
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        const QString actor = entry.value(QStringLiteral("actorUsername")).toString();
        // QJsonObject is a value type, so each report is read, changed and written back into
        // byActor. The rank comes from the first entry seen for that actor.
        QJsonObject report = byActor.value(
            actor, QJsonObject{{QStringLiteral("actorUsername"), actor},
                               {QStringLiteral("actorRank"), entry.value(QStringLiteral("actorRank"))},
                               {QStringLiteral("actions"), QJsonObject{}}});
        QJsonObject actions = report.value(QStringLiteral("actions")).toObject();
        const QString action = entry.value(QStringLiteral("action")).toString();
        actions.insert(action, actions.value(action).toInt() + 1);
        report.insert(QStringLiteral("actions"), actions);
        byActor.insert(actor, report);
    }
    QJsonArray out;
    // QMap keeps its keys sorted, so the reports come out ordered by username.
    for (const QJsonObject& report : std::as_const(byActor))
        out.append(report);
    return out;
}

} // namespace tarnwick::devservice
