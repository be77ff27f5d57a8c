// SPDX-License-Identifier: MIT
#pragma once

#include "devservice/domain/BanService.h"

namespace tarnwick::devservice {

/// The entry gate as its moderators see it: the knock list and the answer to each knock.
class GateService {
public:
    GateService(ServiceCore& core, Membership& membership, BanService& bans)
        : m_core(core)
        , m_membership(membership)
        , m_bans(bans) {}

    Result<QJsonArray> knocks(const Caller& caller) const;
    Result<void> accept(const Caller& caller, const QUuid& knockId);
    Result<void> reject(const Caller& caller, const QUuid& knockId);
    /// Turns the knocker away and bans their device or address; the answer is the ban record.
    Result<QJsonObject> ban(const Caller& caller, const QUuid& knockId, const QString& scope,
                            std::optional<int> minutes);

private:
    ServiceCore& m_core;
    Membership& m_membership;
    BanService& m_bans;

    Result<const Knock*> pending(const Caller& caller, const QUuid& knockId) const;
    void audit(Room& room, const Participant& actor, const QString& action, const QString& name);
};

} // namespace tarnwick::devservice
