// SPDX-License-Identifier: MIT
#pragma once

#include "room/settings/RoomColours.h"
#include "room/settings/RoomSettings.h"

#include <QColor>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace tarnwick {

/// How a room's settings style its timeline and window, read afresh whenever the settings load or
/// change. Colours are given as their look form (lower-case hexadecimal) or none.
struct RoomLook {
    struct Theme {
        std::optional<QString> title;
        std::optional<QString> back;   ///< the colour template's b
        std::optional<QString> border; ///< the colour template's r
        std::optional<QString> frame;
        std::optional<QString> font;

        friend bool operator==(const Theme&, const Theme&) = default;
    };

    std::optional<QString> titleColor;
    Theme theme;
    Background background;
    bool flat = true;
    std::optional<QString> selection;
    std::optional<QString> text;
    bool modern = false;
    bool smileys = true;
    bool entryNotices = true;
    /// The welcome message, trimmed; none when empty.
    std::optional<QString> welcome;

    /// The look of `settings`; the defaults while none are loaded.
    static RoomLook from(const std::optional<RoomSettings>& settings);

    friend bool operator==(const RoomLook&, const RoomLook&) = default;
};

/// The colour a line or the welcome text is drawn in: a #rgb or #rrggbb colour too dark for the
/// dark theme (luminance below 0.08) or too light for the light one (above 0.75) gives way to the
/// theme's text colour; any other colour, or any other text, is used as given.
QString adaptedColour(const QString& colour, bool dark, const QColor& themeText);

/// What fills the chat's scroll area.
struct ChatBackdrop {
    enum class Kind { None, Fill, Gradient };
    Kind kind = Kind::None;
    QColor fill;
    /// CSS degrees: 180 runs top to bottom.
    qreal angle = 180;
    QList<std::pair<qreal, QColor>> stops;

    friend bool operator==(const ChatBackdrop&, const ChatBackdrop&) = default;
};

/// The backdrop of a look's background in a theme: a wallpaper's three colours at 170 degrees, or
/// the room colour mixed over the theme's background (a flat fill, or a fading gradient).
ChatBackdrop chatBackdrop(const RoomLook& look, bool dark, const QColor& themeBackground);

/// `colour` at `share` (0 to 1) over `under`, mixed channel by channel in sRGB.
QColor mixOver(const QColor& colour, qreal share, const QColor& under);

} // namespace tarnwick
