// SPDX-License-Identifier: MIT
#pragma once

#include "devservice/domain/Ranks.h"

#include <QList>
#include <QString>

namespace tarnwick::devservice::demo {

/// A room account every demo room has, with its known password.
struct DemoAccount {
    QString username;
    QString password;
    Rank rank;
    bool masterGirl = false;
    bool locked = false;
};

/// The accounts of every demo room, one of each rank, plus a locked one.
const QList<DemoAccount>& demoAccounts();
/// The room password of every demo room (needed with the root account).
QString demoRoomPassword();

} // namespace tarnwick::devservice::demo
