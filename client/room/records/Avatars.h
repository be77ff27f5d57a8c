// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringView>
#include <array>

namespace tarnwick {

/// The built-in avatars: each an emoji shown on a round disc, addressed by its place in the table.
inline constexpr int kAvatarCount = 44;
const std::array<QStringView, kAvatarCount>& avatarTable();

/// Any integer index brought into the table: the remainder by the table's size, never negative.
int avatarIndex(qint64 index);
/// The emoji of an index, reduced into the table first.
QString avatarEmoji(qint64 index);

/// Another participant's avatar, the same wherever their id is seen: the id's 31-hash (each UTF-16
/// unit in turn, wrapping as a signed 32-bit integer), its magnitude modulo the table's size.
int avatarIndexForId(QStringView participantId);

} // namespace tarnwick
