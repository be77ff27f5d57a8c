// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QString>
#include <QStringView>
#include <array>
#include <optional>
#include <span>

namespace tarnwick {

/// A colour as the settings editor takes it: "#" and 3 or 6 hexadecimal digits in any case, around
/// blanks; given back trimmed and in lower case. Anything else is none ("Default").
std::optional<QString> editorColour(QStringView text);
/// A colour as the room's look reads it: "#" and 3, 6 or 8 hexadecimal digits, in lower case.
std::optional<QString> lookColour(QStringView text);
/// The colour a look colour stands for; 8 digits are red, green, blue and then alpha.
std::optional<QColor> toColour(QStringView text);

/// The room style number, back colour and border colour packed into one text:
/// "v1;s=3;b=#e0f2fe;r=#0284c7", each part only when present.
struct ColorTemplate {
    std::optional<int> style; ///< 1 to 3 digits
    std::optional<QString> back;
    std::optional<QString> border;

    /// Another version word gives nothing; parts whose value does not fit are left out.
    static ColorTemplate read(const std::optional<QString>& text);
    /// None when no part is present.
    std::optional<QString> write() const;

    friend bool operator==(const ColorTemplate&, const ColorTemplate&) = default;
};

/// A chat wallpaper: a gradient of three colours for each theme.
struct Wallpaper {
    QStringView id;
    std::array<QRgb, 3> light;
    std::array<QRgb, 3> dark;
};
/// The twelve wallpapers, in their editor order (numbered from 1).
std::span<const Wallpaper> wallpapers();
/// The wallpaper with that id, or null.
const Wallpaper* findWallpaper(QStringView id);
/// Its number in the editor, 1 to 12; 0 for an unknown id.
int wallpaperNumber(QStringView id);
/// "roomManagement.wallpapers.dawn" …
QString wallpaperLabelKey(QStringView id);

/// The chat background of a room: none, one of the wallpapers, or a colour.
struct Background {
    enum class Kind { None, Wallpaper, Colour };
    Kind kind = Kind::None;
    QString value; ///< the wallpaper's id, or the colour in lower case

    static Background none() { return {}; }
    static Background wallpaper(QString id) { return {Kind::Wallpaper, std::move(id)}; }
    static Background colour(QString colour) { return {Kind::Colour, std::move(colour)}; }

    /// "wallpaper:" and a known id, or a #rgb or #rrggbb colour; anything else is none.
    static Background read(const std::optional<QString>& stored);
    /// The stored form: null, "wallpaper:" and the id, or the colour.
    std::optional<QString> write() const;

    friend bool operator==(const Background&, const Background&) = default;
};

} // namespace tarnwick
