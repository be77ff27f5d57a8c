// SPDX-License-Identifier: MIT
#include "devservice/demo/DemoAccounts.h"

namespace tarnwick::devservice::demo {

const QList<DemoAccount>& demoAccounts() {
    // Built once on first call and kept for the program's life; the fourth and fifth fields set
    // masterGirl and locked, each on one account only, and Member appears twice.
    static const QList<DemoAccount> accounts{
        {QStringLiteral("root"), QStringLiteral("rootpass1"), Rank::Root},
        {QStringLiteral("master"), QStringLiteral("masterpass1"), Rank::Master},
        {QStringLiteral("mastergirl"), QStringLiteral("girlpass1"), Rank::Master, true},
        {QStringLiteral("superadmin"), QStringLiteral("superpass1"), Rank::SuperAdmin},
        {QStringLiteral("admin"), QStringLiteral("adminpass1"), Rank::Admin},
        {QStringLiteral("member"), QStringLiteral("memberpass1"), Rank::Member},
        {QStringLiteral("member2"), QStringLiteral("memberpass2"), Rank::Member},
        {QStringLiteral("locked"), QStringLiteral("lockedpass1"), Rank::Member, false, true},
    };
    return accounts;
}

// Shared by every seeded room; addAccounts hashes it afresh into each one.
QString demoRoomPassword() {
    return QStringLiteral("roompass1");
}

} // namespace tarnwick::devservice::demo
