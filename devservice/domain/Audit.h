// SPDX-License-Identifier: MIT
#pragma once

#include "devservice/domain/Ranks.h"
#include "devservice/domain/ServiceError.h"

#include <QDateTime>
#include <QJsonObject>
#include <QUuid>
#include <deque>
#include <optional>

namespace tarnwick::devservice {

struct Participant;

/// One line of a room's audit log.
struct AuditEntry {
    QUuid id;
    QDateTime occurredAt;
    QString actorKind;
    std::optional<QUuid> actorId;
    std::optional<QString> actorUsername;
    std::optional<Rank> actorRank;
    QString action;
    std::optional<QString> targetType;
    std::optional<QString> targetName;
    std::optional<QJsonObject> details;

    QJsonObject toJson() const;
};

/// A room's audit log, newest first, bounded.
class AuditLog {
public:
    static constexpr std::size_t kKept = 2000;

    void record(AuditEntry entry);
    /// One page of entries matching the filters (each empty filter matches all).
    struct Filter {
        QString action;
        std::optional<QUuid> actorId;
        std::optional<QDateTime> from;
        std::optional<QDateTime> to;
    };
    QJsonObject page(const Filter& filter, int page, int size) const;
    std::size_t size() const { return m_entries.size(); }

private:
    std::deque<AuditEntry> m_entries;
};

/// An entry for something a participant did.
AuditEntry auditBy(const Participant& actor, const QString& action, const QUuid& id, const QDateTime& when);

} // namespace tarnwick::devservice
