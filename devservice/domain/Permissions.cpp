// SPDX-License-Identifier: MIT
#include "devservice/domain/Permissions.h"

namespace tarnwick::devservice::permissions {

QList<std::pair<QString, Rank>> entries() {
    // Each key is paired with its floor, the lowest rank that may hold it. The order of this table
    // is the catalogue order that every other function here reports in.
    static const QList<std::pair<QString, Rank>> table{
        {QStringLiteral("DEVICE_BAN"), Rank::Admin},
        {QStringLiteral("MUTE"), Rank::Admin},
        {QStringLiteral("KICK"), Rank::Admin},
        {QStringLiteral("MIC_CONTROL"), Rank::Admin},
        {QStringLiteral("CLEAR_CHAT"), Rank::Admin},
        {QStringLiteral("BROADCAST"), Rank::Admin},
        {QStringLiteral("UNBAN"), Rank::SuperAdmin},
        {QStringLiteral("VIEW_AUDIT_LOG"), Rank::SuperAdmin},
        {QStringLiteral("MANAGE_MEMBERS"), Rank::SuperAdmin},
        {QStringLiteral("MANAGE_ADMINS"), Rank::SuperAdmin},
        {QStringLiteral("MANAGE_SUPER_ADMINS"), Rank::Master},
        {QStringLiteral("MANAGE_MASTERS"), Rank::Master},
        {QStringLiteral("CHANGE_SETTINGS"), Rank::Master},
        {QStringLiteral("VIEW_MODERATOR_REPORTS"), Rank::Master},
    };
    return table;
}

const QStringList& catalogue() {
    // Built from entries() on the first call only, so the catalogue always lists keys in table
    // order.
    static const QStringList keys = [] {
        QStringList out;
        for (const auto& entry : entries())
            out << entry.first;
        return out;
    }();
    return keys;
}

bool holdable(const QString& key, Rank rank) {
    // A linear scan, and a key absent from the table falls through to false. For example,
    // MANAGE_ADMINS has floor SuperAdmin (4), so an Admin fails 3 >= 4 while a Master passes 5 >=
    // 4.
    for (const auto& [entry, floor] : entries()) {
        if (entry == key)
            return rankValue(rank) >= rankValue(floor);
    }
    return false;
}

QStringList defaultsFor(Rank rank) {
    const QStringList basic{QStringLiteral("DEVICE_BAN"), QStringLiteral("MUTE"),
                            QStringLiteral("KICK"),       QStringLiteral("MIC_CONTROL"),
                            QStringLiteral("CLEAR_CHAT"), QStringLiteral("BROADCAST")};
    // Roots and masters start with the whole catalogue. Super admins get the six basic keys plus
    // two management keys, all within their floor. Members start with nothing.
    switch (rank) {
    case Rank::Root:
    case Rank::Master:
        return catalogue();
    case Rank::SuperAdmin:
        return basic + QStringList{QStringLiteral("MANAGE_MEMBERS"), QStringLiteral("MANAGE_ADMINS")};
    case Rank::Admin:
        return basic;
    case Rank::Member:
        return {};
    }
    return {};
}

QString managing(Rank rank) {
    switch (rank) {
    case Rank::Member:
        return QStringLiteral("MANAGE_MEMBERS");
    case Rank::Admin:
        return QStringLiteral("MANAGE_ADMINS");
    case Rank::SuperAdmin:
        return QStringLiteral("MANAGE_SUPER_ADMINS");
    case Rank::Master:
        return QStringLiteral("MANAGE_MASTERS");
    case Rank::Root:
        return {};
    }
    return {};
}

QStringList effective(Rank rank, const QStringList& held) {
    // A root counts as holding every key, whatever is passed in held. The output follows catalogue
    // order and drops duplicates, unknown keys and keys above the rank's floor. For example,
    // VIEW_AUDIT_LOG in held survives for a Master but is removed for an Admin.
    const QStringList& source = rank == Rank::Root ? catalogue() : held;
    QStringList out;
    for (const QString& key : catalogue()) {
        if (source.contains(key) && holdable(key, rank))
            out << key;
    }
    return out;
}

} // namespace tarnwick::devservice::permissions
