// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/theme/Theme.h"
#include "room/look/RoomLook.h"

#include <QColor>

namespace tarnwick {

/// The room's colours as every window of the room lays them over its theme: title bars, frames,
/// back areas and the accent; each one none means the theme's own.
using RoomPalette = RoomColours;

/// #111827 on colours where it reads at least as well as white, white otherwise.
QColor contrastText(const QColor& colour);

/// The palette of a room's look: contrast colours for the title and back, the frame text (the
/// room's font colour when it reads at 2.5 or better on the frame), and the accent (the first of
/// the title, border and font colours that reads at 3 or better against white).
RoomPalette roomPalette(const RoomLook& look);

} // namespace tarnwick
