// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace tarnwick {

struct Settings;

/// The sales room has its own welcome and dresses its window in the sales colours.
enum class RoomVariant { Default, Sales };

/// Sales when the id is the configured SALES_ROOM_ID; a build without one has no sales room.
RoomVariant roomVariant(const QString& roomId, const Settings& settings);

} // namespace tarnwick
