// SPDX-License-Identifier: MIT
#include "room/look/RoomPalette.h"

#include "foundation/theme/Contrast.h"

namespace tarnwick {
namespace {

const QColor kDarkText(0x11, 0x18, 0x27);
const QColor kWhite(Qt::white);

// Alpha digits take no part in contrast.
std::optional<QColor> colourOf(const std::optional<QString>& look) {
    if (!look)
        return std::nullopt;
    std::optional<QColor> colour = toColour(*look);
    if (colour)
        colour->setAlpha(255);
    return colour;
}

// A missing colour gives a missing contrast colour, so the palette leaves that foreground to the
// theme.
std::optional<QColor> contrastFor(const std::optional<QColor>& colour) {
    return colour ? std::optional(contrastText(*colour)) : std::nullopt;
}

} // namespace

// The comparison is >=, so a tie goes to the dark text.
QColor contrastText(const QColor& colour) {
    return contrastRatio(colour, kDarkText) >= contrastRatio(colour, kWhite) ? kDarkText : kWhite;
}

RoomPalette roomPalette(const RoomLook& look) {
    RoomPalette palette;
    palette.title = colourOf(look.theme.title);
    palette.titleForeground = contrastFor(palette.title);
    palette.back = colourOf(look.theme.back);
    palette.backForeground = contrastFor(palette.back);
    palette.frame = colourOf(look.theme.frame);
    palette.border = colourOf(look.theme.border);
    const std::optional<QColor> font = colourOf(look.theme.font);
    // The room font is kept on the frame only when it reaches 2.5:1 against the frame. Otherwise
    // the computed contrast colour replaces it. With no frame colour, the font colour passes
    // through unchanged, and may be none.
    if (palette.frame)
        palette.frameForeground =
            font && contrastRatio(*font, *palette.frame) >= 2.5 ? *font : contrastText(*palette.frame);
    else
        palette.frameForeground = font;
    // The order of the list matters: title, then border, then font. The first colour reaching 3:1
    // against white wins. When none does, the accent stays none.
    for (const std::optional<QColor>& candidate : {palette.title, palette.border, font}) {
        if (candidate && contrastRatio(*candidate, kWhite) >= 3) {
            palette.accent = candidate;
            break;
        }
    }
    palette.accentForeground = contrastFor(palette.accent);
    // Gloss needs a non-flat background and at least one of a frame or title colour to draw on.
    palette.glossy = !look.flat && (palette.frame || palette.title);
    return palette;
}

} // namespace tarnwick
