// SPDX-License-Identifier: MIT
#pragma once

#include "devservice/domain/Ranks.h"

#include <QStringList>

namespace tarnwick::devservice::permissions {

/// Every permission key in catalogue order.
const QStringList& catalogue();
/// Whether an account of this rank may hold the permission; unknown keys never.
bool holdable(const QString& key, Rank rank);
/// What a new account of the rank starts with.
QStringList defaultsFor(Rank rank);
/// The permission needed to add, edit or remove accounts of the rank.
QString managing(Rank rank);
/// What a session holds: the account's own keys (all for roots), limited to what the rank may hold.
QStringList effective(Rank rank, const QStringList& held);
/// The catalogue as records (`key`, `floor`), for the catalogue endpoint.
QList<std::pair<QString, Rank>> entries();

} // namespace tarnwick::devservice::permissions
