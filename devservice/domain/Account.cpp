// SPDX-License-Identifier: MIT
#include "devservice/domain/Account.h"

#include "devservice/core/Time.h"

#include <QJsonArray>

namespace tarnwick::devservice {

// The password hash is never written. A missing createdBy becomes JSON null rather than an absent
// key, and createdAt is an ISO time string.
QJsonObject Account::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), idText(id)},
        {QStringLiteral("username"), username},
        {QStringLiteral("rank"), wireName(rank)},
        {QStringLiteral("isLocked"), locked},
        {QStringLiteral("isMasterGirl"), masterGirl},
        {QStringLiteral("permissions"), QJsonArray::fromStringList(permissions)},
        {QStringLiteral("createdByAccountId"),
         createdBy ? QJsonValue(idText(*createdBy)) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("createdAt"), isoTime(createdAt)},
    };
}

} // namespace tarnwick::devservice
