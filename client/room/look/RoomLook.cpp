// SPDX-License-Identifier: MIT
#include "room/look/RoomLook.h"

#include "foundation/theme/Contrast.h"

namespace tarnwick {
namespace {

// An absent setting stays absent. A present one goes through lookColour, which can also give none.
std::optional<QString> look(const std::optional<QString>& stored) {
    return stored ? lookColour(*stored) : std::nullopt;
}

// Only the short and long hexadecimal forms are adapted; eight digits carry their own alpha.
bool isOpaqueHex(QStringView colour) {
    // The length counts the leading mark, so #rgb is 4 characters and #rrggbb is 7. A string of
    // either length must still parse to pass.
    return (colour.size() == 4 || colour.size() == 7) && lookColour(colour).has_value();
}

} // namespace

// With no settings loaded the result is a default RoomLook. The text colour feeds both the theme's
// font and the timeline text, and the title colour feeds both titleColor and the theme title.
RoomLook RoomLook::from(const std::optional<RoomSettings>& settings) {
    if (!settings)
        return {};
    const RoomDesign& design = settings->design;
    const ColorTemplate colours = ColorTemplate::read(design.colorTemplate);
    RoomLook out;
    out.titleColor = look(design.titleColor);
    out.theme = Theme{
        .title = out.titleColor,
        .back = colours.back,
        .border = colours.border,
        .frame = look(design.frameColor),
        .font = look(design.textColor),
    };
    out.background = Background::read(design.backgroundColor);
    out.flat = design.isBackgroundFlat;
    out.selection = look(design.selectionColor);
    out.text = look(design.textColor);
    out.modern = design.chatStyle == ChatStyle::Modern;
    out.smileys = settings->smileysEnabled;
    out.entryNotices = !settings->advanced.disableEntryIcons;
    // A message of only whitespace trims to empty and leaves welcome as none.
    if (settings->welcomeMessage) {
        const QString welcome = settings->welcomeMessage->trimmed();
        if (!welcome.isEmpty())
            out.welcome = welcome;
    }
    return out;
}

QString adaptedColour(const QString& colour, bool dark, const QColor& themeText) {
    if (!isOpaqueHex(colour))
        return colour;
    // The thresholds depend on the theme. For example, #000 has a luminance of 0, so on the dark
    // theme it is replaced by the theme text's #rrggbb name, while on the light theme it is kept.
    const double luminance = relativeLuminance(*toColour(colour));
    const bool unreadable = dark ? luminance < 0.08 : luminance > 0.75;
    return unreadable ? themeText.name(QColor::HexRgb) : colour;
}

// The share becomes the top colour's alpha before it is composited over the base. For example, red
// at 0.2 over white gives about (255, 204, 204) when mixed channel by channel.
QColor mixOver(const QColor& colour, qreal share, const QColor& under) {
    QColor top = colour.toRgb();
    top.setAlphaF(static_cast<float>(share));
    return compositeOver(top, under);
}

ChatBackdrop chatBackdrop(const RoomLook& look, bool dark, const QColor& themeBackground) {
    // An unknown wallpaper name or an unparseable colour gives the None backdrop rather than a
    // failure.
    switch (look.background.kind) {
    case Background::Kind::None:
        return {};
    case Background::Kind::Wallpaper: {
        const Wallpaper* wallpaper = findWallpaper(look.background.value);
        if (!wallpaper)
            return {};
        const auto& colours = dark ? wallpaper->dark : wallpaper->light;
        return ChatBackdrop{
            .kind = ChatBackdrop::Kind::Gradient,
            .fill = {},
            .angle = 170,
            .stops = {{0.0, QColor(colours[0])}, {0.5, QColor(colours[1])}, {1.0, QColor(colours[2])}}};
    }
    case Background::Kind::Colour: {
        const std::optional<QColor> colour = toColour(look.background.value);
        if (!colour)
            return {};
        // The dark theme uses stronger shares (0.26 and 0.40 against 0.20 and 0.34), so the tint
        // stays visible on a dark base.
        const QColor plain = mixOver(*colour, dark ? 0.26 : 0.20, themeBackground);
        if (look.flat)
            return ChatBackdrop{.kind = ChatBackdrop::Kind::Fill, .fill = plain, .angle = 180, .stops = {}};
        // Not flat: the gradient runs from the strongest mix at the top, through the plain mix at
        // 45%, to the theme background at the bottom, so it fades into the page.
        return ChatBackdrop{.kind = ChatBackdrop::Kind::Gradient,
                            .fill = {},
                            .angle = 180,
                            .stops = {{0.0, mixOver(*colour, dark ? 0.40 : 0.34, themeBackground)},
                                      {0.45, plain},
                                      {1.0, themeBackground}}};
    }
    }
    // This is reached only when the kind holds a value outside its enumerators.
    return {};
}

} // namespace tarnwick
