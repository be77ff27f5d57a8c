// SPDX-License-Identifier: MIT
#include "room/records/Ranks.h"

#include "foundation/theme/Theme.h"

namespace tarnwick {
namespace {

struct RankRow {
    DisplayRank rank;
    QStringView word;
    int level;
    int order;
    NameWeight weight;
};

// The rows are indexed by DisplayRank's value, so they must keep the enum's order. Master and
// MasterGirl share level 5 and order 1, so they compare and sort as equals. Levels skip from
// member 1 to admin 3.
constexpr std::array<RankRow, 8> kRows{{
    {DisplayRank::Staff, u"STAFF", 7, -1, NameWeight::Bold},
    {DisplayRank::Root, u"ROOT", 6, 0, NameWeight::Bold},
    {DisplayRank::Master, u"MASTER", 5, 1, NameWeight::Bold},
    {DisplayRank::MasterGirl, u"MASTER_GIRL", 5, 1, NameWeight::Bold},
    {DisplayRank::SuperAdmin, u"SUPER_ADMIN", 4, 2, NameWeight::Bold},
    {DisplayRank::Admin, u"ADMIN", 3, 3, NameWeight::Bold},
    {DisplayRank::Member, u"MEMBER", 1, 5, NameWeight::Medium},
    {DisplayRank::Guest, u"GUEST", 0, 6, NameWeight::Medium},
}};

const RankRow& rowOf(DisplayRank rank) {
    return kRows[static_cast<std::size_t>(rank)];
}

// This is the admin level, the lowest that moderates.
constexpr int kModeratorLevel = 3;
// This is the level shared by master and master girl.
constexpr int kMasterLevel = 5;

} // namespace

// The staff join mode is tested before the account, so a staff join with a Root account still
// shows as Staff. The last return covers only a rank value outside the enum.
DisplayRank displayRank(JoinMode mode, std::optional<AccountRank> rank, bool isMasterGirl) {
    if (mode == JoinMode::Staff)
        return DisplayRank::Staff;
    if (!rank)
        return DisplayRank::Guest;
    switch (*rank) {
    case AccountRank::Root:
        return DisplayRank::Root;
    case AccountRank::Master:
        return isMasterGirl ? DisplayRank::MasterGirl : DisplayRank::Master;
    case AccountRank::SuperAdmin:
        return DisplayRank::SuperAdmin;
    case AccountRank::Admin:
        return DisplayRank::Admin;
    case AccountRank::Member:
        return DisplayRank::Member;
    }
    return DisplayRank::Guest;
}

QString wireName(DisplayRank rank) {
    return rowOf(rank).word.toString();
}

QString labelKey(DisplayRank rank) {
    return QStringLiteral("ranks.") + rowOf(rank).word.toString();
}

int rankLevel(DisplayRank rank) {
    return rowOf(rank).level;
}

int listOrder(DisplayRank rank) {
    return rowOf(rank).order;
}

NameWeight nameWeight(DisplayRank rank) {
    return rowOf(rank).weight;
}

// Guest breaks out of the switch to none, and so does any value the switch does not list.
std::optional<QColor> nameColour(DisplayRank rank, const Theme& theme) {
    switch (rank) {
    case DisplayRank::Staff:
        return theme.rankStaff();
    case DisplayRank::Root:
        return theme.rankRoot();
    case DisplayRank::Master:
        return theme.rankMaster();
    case DisplayRank::MasterGirl:
        return theme.rankMasterGirl();
    case DisplayRank::SuperAdmin:
        return theme.rankSuperAdmin();
    case DisplayRank::Admin:
        return theme.rankAdmin();
    case DisplayRank::Member:
        return theme.rankMember();
    case DisplayRank::Guest:
        break;
    }
    return std::nullopt;
}

bool isModerator(DisplayRank rank) {
    return rankLevel(rank) >= kModeratorLevel;
}

// Both tests must pass. An Admin (3) acting on a Member (1) may act. A Master and a MasterGirl
// (both 5) may not act on each other. A Member actor fails isModerator whatever the target.
bool canModerate(DisplayRank actor, DisplayRank target) {
    return isModerator(actor) && rankLevel(actor) > rankLevel(target);
}

bool isMasterOrAbove(DisplayRank rank) {
    return rankLevel(rank) >= kMasterLevel;
}

// Each managed rank whose level is strictly below the given rank's is kept, in table order. For
// example, Admin (3) gets only Member, SuperAdmin (4) gets Admin and Member, Root (6) gets all
// four, and Member or Guest gets none.
QList<AccountRank> manageableRanks(std::optional<DisplayRank> rank) {
    if (!rank)
        return {};
    // Root and Staff are not in this table, so they are never offered whatever the rank.
    static constexpr std::array<std::pair<AccountRank, DisplayRank>, 4> kManaged{{
        {AccountRank::Master, DisplayRank::Master},
        {AccountRank::SuperAdmin, DisplayRank::SuperAdmin},
        {AccountRank::Admin, DisplayRank::Admin},
        {AccountRank::Member, DisplayRank::Member},
    }};
    QList<AccountRank> out;
    for (const auto& [account, shown] : kManaged) {
        if (rankLevel(shown) < rankLevel(*rank))
            out.append(account);
    }
    return out;
}

} // namespace tarnwick
