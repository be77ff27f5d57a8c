// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/room/RoomRecords.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <array>
#include <optional>

namespace tarnwick {

class Theme;

namespace DisplayRanks {
Q_NAMESPACE
QML_NAMED_ELEMENT(DisplayRank)

/// The rank a person is shown and compared with in a room, from how they joined and their account.
enum class DisplayRank { Staff, Root, Master, MasterGirl, SuperAdmin, Admin, Member, Guest };
Q_ENUM_NS(DisplayRank)
} // namespace DisplayRanks
using DisplayRanks::DisplayRank;

/// Every display rank, highest first.
inline constexpr std::array<DisplayRank, 8> kDisplayRanks{
    DisplayRank::Staff,      DisplayRank::Root,  DisplayRank::Master, DisplayRank::MasterGirl,
    DisplayRank::SuperAdmin, DisplayRank::Admin, DisplayRank::Member, DisplayRank::Guest,
};

/// Staff joins show as staff whatever their account; otherwise the account rank decides, a
/// master with the master-girl flag shows as a master girl, and no rank reads as a guest (also for
/// a member join without an account rank).
DisplayRank displayRank(JoinMode mode, std::optional<AccountRank> rank, bool isMasterGirl);

/// "STAFF", "MASTER_GIRL" …: the rank's word, also the last part of its label key.
QString wireName(DisplayRank rank);
/// "ranks.MASTER_GIRL" …
QString labelKey(DisplayRank rank);

/// For comparisons only: staff 7, root 6, master and master girl 5, super admin 4, admin 3,
/// member 1, guest 0.
int rankLevel(DisplayRank rank);
/// Where people of the rank come in a list: staff -1, root 0, masters 1 … guest 6.
int listOrder(DisplayRank rank);

enum class NameWeight { Bold, Medium };
/// How heavily a name of the rank is drawn in the members list.
NameWeight nameWeight(DisplayRank rank);
/// The colour names of the rank take in the theme; none for guests (the normal text colour).
std::optional<QColor> nameColour(DisplayRank rank, const Theme& theme);

/// Sees the admin menus, polls the entry gate, hears raised hands: admin and above.
bool isModerator(DisplayRank rank);
/// A moderator may act only on someone strictly below; equal levels never moderate each other.
bool canModerate(DisplayRank actor, DisplayRank target);
bool isMasterOrAbove(DisplayRank rank);
/// The account ranks master, super admin, admin, member (in this order) below the rank; none for
/// an absent rank.
QList<AccountRank> manageableRanks(std::optional<DisplayRank> rank);

} // namespace tarnwick
