// SPDX-License-Identifier: MIT
#pragma once

#include "room/look/RoomLook.h"

#include <QColor>
#include <optional>

namespace tarnwick {

/// The room's colours as every window of the room applies them to its title bars, frames, back
/// areas and accent; each one none means the theme's own.
struct RoomPalette {
    std::optional<QColor> title;
    std::optional<QColor> titleForeground;
    std::optional<QColor> back;
    std::optional<QColor> backForeground;
    std::optional<QColor> frame;
    std::optional<QColor> font; ///< text on the frames
    std::optional<QColor> border;
    std::optional<QColor> accent;
    std::optional<QColor> accentForeground;
    /// Frames and title bars carry the gloss: the background is not flat and a frame or title
    /// colour is set.
    bool glossy = false;

    friend bool operator==(const RoomPalette&, const RoomPalette&) = default;
};

/// #111827 on colours where it reads at least as well as white, white otherwise.
QColor contrastText(const QColor& colour);

/// The palette of a room's look: contrast colours for the title and back, the frame text (the
/// room's font colour when it reads at 2.5 or better on the frame), and the accent (the first of
/// the title, border and font colours that reads at 3 or better against white).
RoomPalette roomPalette(const RoomLook& look);

} // namespace tarnwick
