// SPDX-License-Identifier: MIT
#include "devservice/domain/Audit.h"

#include "devservice/core/Time.h"
#include "devservice/domain/Participant.h"

#include <QJsonArray>

namespace tarnwick::devservice {

// Absent optional texts and details become JSON null rather than being left out, so every key
// appears in each serialized entry; the id, time and rank go through idText, isoTime and
// rankOrNull.
QJsonObject AuditEntry::toJson() const {
    const auto textOrNull = [](const std::optional<QString>& text) {
        return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
    };
    return QJsonObject{
        {QStringLiteral("id"), idText(id)},
        {QStringLiteral("occurredAt"), isoTime(occurredAt)},
        {QStringLiteral("actorKind"), actorKind},
        {QStringLiteral("actorUsername"), textOrNull(actorUsername)},
        {QStringLiteral("actorRank"), rankOrNull(actorRank)},
        {QStringLiteral("action"), action},
        {QStringLiteral("targetType"), textOrNull(targetType)},
        {QStringLiteral("targetName"), textOrNull(targetName)},
        {QStringLiteral("details"), details ? QJsonValue(*details) : QJsonValue(QJsonValue::Null)}};
}

void AuditLog::record(AuditEntry entry) {
    // New entries go to the front so the deque stays newest first; once it holds more than kKept
    // (2000), the oldest are dropped from the back, so the 2001st record pushes out the very first
    // one.
    m_entries.push_front(std::move(entry));
    while (m_entries.size() > kKept)
        m_entries.pop_back();
}

QJsonObject AuditLog::page(const Filter& filter, int page, int size) const {
    QJsonArray items;
    int total = 0;
    // Index of the first match on the requested page, with pages counted from 1: page 3 of size 20
    // starts at match 40.
    const int first = (page - 1) * size;
    for (const AuditEntry& entry : m_entries) {
        if (!filter.action.isEmpty() && entry.action != filter.action)
            continue;
        if (filter.actorId && entry.actorId != filter.actorId)
            continue;
        // Both bounds are inclusive, so an entry stamped exactly at from or to is kept.
        if ((filter.from && entry.occurredAt < *filter.from) || (filter.to && entry.occurredAt > *filter.to))
            continue;
        // Every match is counted toward total, but only those whose match index falls in [first,
        // first + size) are serialized, so total reports all matches and not just the page.
        if (total >= first && total < first + size)
            items.append(entry.toJson());
        ++total;
    }
    // totalPages is total divided by size, rounded up: 41 matches at size 20 give 3 pages.
    return QJsonObject{{QStringLiteral("items"), items},
                       {QStringLiteral("total"), total},
                       {QStringLiteral("page"), page},
                       {QStringLiteral("size"), size},
                       {QStringLiteral("totalPages"), (total + size - 1) / size}};
}

AuditEntry auditBy(const Participant& actor, const QString& action, const QUuid& id, const QDateTime& when) {
    AuditEntry entry;
    entry.id = id;
    entry.occurredAt = when;
    // Staff mode wins over having an account; otherwise a participant with an account is ACCOUNT
    // and one without is GUEST.
    entry.actorKind = actor.mode == JoinMode::Staff ? QStringLiteral("STAFF")
                      : actor.accountId             ? QStringLiteral("ACCOUNT")
                                                    : QStringLiteral("GUEST");
    // The actor id is the account id when there is one, else the participant's own id, so
    // filtering by an account's id finds what that account did.
    entry.actorId = actor.accountId ? actor.accountId : std::optional(actor.id);
    entry.actorUsername = actor.name;
    entry.actorRank = actor.rank;
    entry.action = action;
    return entry;
}

} // namespace tarnwick::devservice
