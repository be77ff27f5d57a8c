// SPDX-License-Identifier: MIT
#pragma once

#include "devservice/domain/Membership.h"

namespace tarnwick::devservice {

/// Who a ban is about.
struct BanSubject {
    QString name;
    std::optional<QUuid> accountId;
    std::optional<QString> deviceId;
    std::optional<QString> address;
    std::optional<QString> country;
};

/// The room's bans and blocked countries.
class BanService {
public:
    explicit BanService(ServiceCore& core)
        : m_core(core) {}

    /// Records a ban by `actor` for `minutes` (for good when none) and answers it.
    const Ban& add(Room& room, const Participant& actor, const BanSubject& subject,
                   const std::optional<QString>& reason, std::optional<int> minutes);
    /// Current bans of one scope: `device` (with a device id) or `address`.
    Result<QJsonArray> list(const Caller& caller, const QString& scope) const;
    Result<void> lift(const Caller& caller, const QUuid& banId);

    Result<QJsonArray> countryBlocks(const Caller& caller) const;
    Result<QJsonObject> blockCountry(const Caller& caller, const QString& code);
    Result<void> unblockCountry(const Caller& caller, const QUuid& blockId);

private:
    ServiceCore& m_core;

    void audit(Room& room, const Participant& actor, const QString& action, const QString& target);
};

} // namespace tarnwick::devservice
