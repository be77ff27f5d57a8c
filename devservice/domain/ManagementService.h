// SPDX-License-Identifier: MIT
#pragma once

#include "devservice/domain/RoomConfigService.h"

#include <map>

namespace tarnwick::devservice {

/// A saved copy of a room's configuration.
struct Snapshot {
    QUuid id;
    QString label;
    std::optional<QString> description;
    std::optional<QUuid> createdBy;
    std::optional<QString> createdByName;
    QDateTime createdAt;
    RoomSettings settings;
    VoiceSettings voice;
    LockSettings lock;
    QSet<QUuid> lockAllowed;

    QJsonObject toJson() const;
};

/// The room management window's data: the overview, backups and the audit log.
class ManagementService {
public:
    static constexpr std::size_t kSnapshotsKept = 20;

    ManagementService(ServiceCore& core, RoomConfigService& config)
        : m_core(core)
        , m_config(config) {}

    Result<QJsonObject> overview(const Caller& caller) const;
    Result<QJsonArray> snapshots(const Caller& caller) const;
    Result<QJsonObject> createSnapshot(const Caller& caller, const QString& label,
                                       const QString& description);
    Result<void> restore(const Caller& caller, const QUuid& snapshotId);
    Result<QJsonObject> audit(const Caller& caller, const AuditLog::Filter& filter, int page, int size) const;
    /// Per moderator, how often each action was taken in the period.
    Result<QJsonArray> moderatorReports(const Caller& caller, const std::optional<QDateTime>& from,
                                        const std::optional<QDateTime>& to) const;

private:
    ServiceCore& m_core;
    RoomConfigService& m_config;
    std::map<QUuid, std::vector<Snapshot>> m_snapshots;

    void record(Room& room, const Participant& actor, const QString& action, const QString& label);
};

} // namespace tarnwick::devservice
