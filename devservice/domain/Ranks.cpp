// SPDX-License-Identifier: MIT
#include "devservice/domain/Ranks.h"

#include <array>
#include <utility>

namespace tarnwick::devservice {

namespace {

// Wire names for each enum value, and both lookup helpers scan these tables. An enum value with no
// row here serialises as an empty string and never parses.
constexpr std::array kModes{std::pair{JoinMode::Guest, "GUEST"}, std::pair{JoinMode::Member, "MEMBER"},
                            std::pair{JoinMode::Root, "ROOT"}, std::pair{JoinMode::Staff, "STAFF"}};
constexpr std::array kRanks{std::pair{Rank::Root, "ROOT"}, std::pair{Rank::Master, "MASTER"},
                            std::pair{Rank::SuperAdmin, "SUPER_ADMIN"}, std::pair{Rank::Admin, "ADMIN"},
                            std::pair{Rank::Member, "MEMBER"}};

// Returns an empty QString when the value has no row.
template <typename Table, typename Value> QString nameIn(const Table& table, Value value) {
    for (const auto& [entry, name] : table) {
        if (entry == value)
            return QString::fromLatin1(name);
    }
    return {};
}

// The optional's element type comes from the table's first column, so one template serves JoinMode
// and Rank. Matching is exact and case-sensitive, so "admin" gives nullopt.
template <typename Table>
auto parseIn(const Table& table, QStringView text) -> std::optional<decltype(table[0].first)> {
    for (const auto& [entry, name] : table) {
        if (text == QLatin1String(name))
            return entry;
    }
    return std::nullopt;
}

} // namespace

QString wireName(JoinMode mode) {
    return nameIn(kModes, mode);
}

std::optional<JoinMode> parseJoinMode(QStringView text) {
    return parseIn(kModes, text);
}

QString wireName(Rank rank) {
    return nameIn(kRanks, rank);
}

std::optional<Rank> parseRank(QStringView text) {
    return parseIn(kRanks, text);
}

QJsonValue rankOrNull(std::optional<Rank> rank) {
    // An absent rank becomes JSON null rather than an empty string.
    return rank ? QJsonValue(wireName(*rank)) : QJsonValue(QJsonValue::Null);
}

DisplayRank displayRank(JoinMode mode, std::optional<Rank> rank, bool masterGirl) {
    // Staff mode is tested first, so staff show as Staff whatever rank is passed. After that,
    // having no rank means Guest.
    if (mode == JoinMode::Staff)
        return DisplayRank::Staff;
    if (!rank)
        return DisplayRank::Guest;
    switch (*rank) {
    case Rank::Root:
        return DisplayRank::Root;
    case Rank::Master:
        return masterGirl ? DisplayRank::MasterGirl : DisplayRank::Master;
    case Rank::SuperAdmin:
        return DisplayRank::SuperAdmin;
    case Rank::Admin:
        return DisplayRank::Admin;
    case Rank::Member:
        return DisplayRank::Member;
    }
    return DisplayRank::Guest;
}

int rankLevel(DisplayRank rank) {
    // No case returns 2. Master and MasterGirl share 5, so the masterGirl flag never changes who
    // may moderate whom.
    switch (rank) {
    case DisplayRank::Staff:
        return 7;
    case DisplayRank::Root:
        return 6;
    case DisplayRank::Master:
    case DisplayRank::MasterGirl:
        return 5;
    case DisplayRank::SuperAdmin:
        return 4;
    case DisplayRank::Admin:
        return 3;
    case DisplayRank::Member:
        return 1;
    case DisplayRank::Guest:
        return 0;
    }
    return 0;
}

bool isModerator(DisplayRank rank) {
    return rankLevel(rank) >= 3;
}

bool canModerate(DisplayRank actor, DisplayRank target) {
    // The actor's level must be strictly greater than the target's. Two admins (3 vs 3) cannot act
    // on each other, a super admin (4) can act on an admin, and only staff (7) can act on a root
    // (6).
    return rankLevel(actor) >= 3 && rankLevel(actor) > rankLevel(target);
}

int rankValue(Rank rank) {
    // These are the same numbers rankLevel gives the matching display ranks, so both scales
    // compare alike. The final 0 is reached only for values outside the enum.
    switch (rank) {
    case Rank::Root:
        return 6;
    case Rank::Master:
        return 5;
    case Rank::SuperAdmin:
        return 4;
    case Rank::Admin:
        return 3;
    case Rank::Member:
        return 1;
    }
    return 0;
}

} // namespace tarnwick::devservice
