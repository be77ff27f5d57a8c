// SPDX-License-Identifier: MIT
#pragma once

#include <QJsonValue>
#include <QString>
#include <optional>

namespace tarnwick::devservice {

/// How someone is in a room: as a guest, with an account, as the root, or as the service's staff.
enum class JoinMode { Guest, Member, Root, Staff };
/// A room account's rank; guests and staff have none.
enum class Rank { Root, Master, SuperAdmin, Admin, Member };
/// The rank as shown and compared.
enum class DisplayRank { Staff, Root, Master, MasterGirl, SuperAdmin, Admin, Member, Guest };

QString wireName(JoinMode mode);
std::optional<JoinMode> parseJoinMode(QStringView text);
QString wireName(Rank rank);
std::optional<Rank> parseRank(QStringView text);
QJsonValue rankOrNull(std::optional<Rank> rank);

DisplayRank displayRank(JoinMode mode, std::optional<Rank> rank, bool masterGirl);
/// Comparison level: guest 0, member 1, admin 3, super admin 4, master 5, root 6, staff 7.
int rankLevel(DisplayRank rank);
/// Admins and above, staff included.
bool isModerator(DisplayRank rank);
/// A moderator acts only on people strictly below their own level.
bool canModerate(DisplayRank actor, DisplayRank target);
/// Account ranks on the scale used for permissions and account management (member 1 … root 6).
int rankValue(Rank rank);

} // namespace tarnwick::devservice
