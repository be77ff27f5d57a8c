// SPDX-License-Identifier: MIT
#pragma once

#include "devservice/domain/PasswordHash.h"
#include "devservice/domain/Ranks.h"

#include <QDateTime>
#include <QJsonObject>
#include <QStringList>
#include <QUuid>
#include <optional>

namespace tarnwick::devservice {

/// A room account: a name and password that join with a rank.
struct Account {
    QUuid id;
    QString username;
    PasswordHash password;
    Rank rank = Rank::Member;
    bool locked = false;
    bool masterGirl = false;
    QStringList permissions;
    std::optional<QUuid> createdBy;
    QDateTime createdAt;

    /// The account record of the account endpoints.
    QJsonObject toJson() const;
    bool isNamed(const QString& name) const { return username.compare(name, Qt::CaseInsensitive) == 0; }
};

} // namespace tarnwick::devservice
