// SPDX-License-Identifier: MIT
#include "room/settings/RoomColours.h"

#include <QStringList>
#include <algorithm>

namespace tarnwick {
namespace {

// Compares UTF-16 code units against ASCII ranges, so only 0-9, a-f and A-F pass; digits from
// other scripts are rejected.
bool isHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Needs a leading '#', a digit count that is in `digitCounts` and hexadecimal digits only, then
// lower-cases the whole text including the '#'. For example, "#ABC" with {3, 6} gives "#abc",
// while "#abcd" gives none because 4 is not allowed. It does not trim, so surrounding blanks fail
// unless the caller trims first.
std::optional<QString> hexColour(QStringView text, std::initializer_list<qsizetype> digitCounts) {
    if (!text.startsWith(u'#'))
        return std::nullopt;
    const QStringView digits = text.mid(1);
    if (std::ranges::find(digitCounts, digits.size()) == digitCounts.end())
        return std::nullopt;
    if (!std::ranges::all_of(digits, isHexDigit))
        return std::nullopt;
    return text.toString().toLower();
}

// Accepts 1 to 3 ASCII digits, so the style read from it is 0 to 999; leading zeros are allowed,
// and "007" reads as 7.
bool isStyleNumber(QStringView text) {
    return !text.isEmpty() && text.size() <= 3 &&
           std::ranges::all_of(text, [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The version word ends with the separator, so the first part starts straight after it, and "v1;"
// alone reads as a template with no parts.
const QString kVersion = QStringLiteral("v1;");
const QString kWallpaperPrefix = QStringLiteral("wallpaper:");

// The position in this array is the editor order, and wallpaperNumber derives each wallpaper's
// number from it. Each entry holds three light-theme colours and then three dark-theme colours.
constexpr std::array<Wallpaper, 12> kWallpapers{{
    {u"dawn", {0xfbd3f4, 0xe3d4fb, 0xc9d6fb}, {0x3b2440, 0x2c2748, 0x1d2a4a}},
    {u"cloud", {0xfde4f4, 0xece6fd, 0xdcecfd}, {0x352638, 0x2a2a44, 0x1f2d40}},
    {u"lavender", {0xefe9ff, 0xe2dbfb, 0xd6d2f5}, {0x2a2540, 0x231f38, 0x1b1a30}},
    {u"aurora", {0xe8def8, 0xd3c6f0, 0xbfb2e6}, {0x2e2650, 0x241f45, 0x171633}},
    {u"twilight", {0xe2e2fc, 0xc6c8f1, 0xaeb1e6}, {0x2a2c63, 0x1b1d4a, 0x0f1033}},
    {u"sky", {0xe6f1fd, 0xcfe2f9, 0xb9d3f3}, {0x1c2c44, 0x18263d, 0x132034}},
    {u"ocean", {0xd7ecf7, 0xb7d6ee, 0xa3c5e8}, {0x12314a, 0x0f2740, 0x0b1d33}},
    {u"mint", {0xe3f7ee, 0xd3efe6, 0xc9e6ee}, {0x15332c, 0x132d30, 0x112634}},
    {u"sage", {0xeaf0e6, 0xdbe5d6, 0xcbd9c6}, {0x1f2a22, 0x1a241d, 0x141d17}},
    {u"peach", {0xfde8dc, 0xfbdfe4, 0xf4dcef}, {0x3b2622, 0x382328, 0x2f2233}},
    {u"sand", {0xf7f1e3, 0xefe5cf, 0xe6d8bb}, {0x2e2a20, 0x28241b, 0x211d16}},
    {u"graphite", {0xeceef2, 0xdfe3ea, 0xd2d8e1}, {0x1b1f27, 0x15191f, 0x0f1217}},
}};

} // namespace

// Only the editor form trims blanks, so " #ABC " gives "#abc" here, while lookColour rejects it.
std::optional<QString> editorColour(QStringView text) {
    return hexColour(text.trimmed(), {3, 6});
}

std::optional<QString> lookColour(QStringView text) {
    return hexColour(text, {3, 6, 8});
}

// The 4- and 7-character forms go straight to QColor. A 9-character form is split in two:
// "#11223380" gives its colour from "#112233" and its alpha from "80", which is 128.
std::optional<QColor> toColour(QStringView text) {
    const std::optional<QString> colour = lookColour(text);
    if (!colour)
        return std::nullopt;
    if (colour->size() != 9)
        return QColor::fromString(*colour);
    // QColor reads 8 digits as alpha first; the stored form has alpha last.
    QColor rgb = QColor::fromString(colour->left(7));
    // The last two characters were already checked as hexadecimal, so the base-16 parse yields 0
    // to 255.
    rgb.setAlpha(colour->mid(7).toInt(nullptr, 16));
    return rgb;
}

// Parts are split on ';', and a part without '=' is skipped. A value is cut at any second '=', and
// unknown keys are ignored. A later duplicate key overwrites an earlier one. For example,
// "v1;s=3;b=#ABC;x=1" gives style 3 and back "#abc", with no border.
ColorTemplate ColorTemplate::read(const std::optional<QString>& text) {
    ColorTemplate out;
    if (!text || !text->startsWith(kVersion))
        return out;
    const QStringList parts = text->mid(kVersion.size()).split(u';');
    for (const QString& part : parts) {
        const qsizetype equals = part.indexOf(u'=');
        if (equals < 0)
            continue;
        const QStringView key = QStringView(part).left(equals);
        QStringView value = QStringView(part).mid(equals + 1);
        if (const qsizetype second = value.indexOf(u'='); second >= 0)
            value = value.left(second);
        if (key == u"s" && isStyleNumber(value))
            out.style = value.toInt();
        else if (key == u"b" && editorColour(value))
            out.back = editorColour(value);
        else if (key == u"r" && editorColour(value))
            out.border = editorColour(value);
    }
    return out;
}

// Parts are written in the order s, b, r, with the values as stored and not checked again; reading
// the result back gives the same template when the stored values are valid.
std::optional<QString> ColorTemplate::write() const {
    QStringList parts;
    if (style)
        parts << QStringLiteral("s=") + QString::number(*style);
    if (back)
        parts << QStringLiteral("b=") + *back;
    if (border)
        parts << QStringLiteral("r=") + *border;
    if (parts.isEmpty())
        return std::nullopt;
    return kVersion + parts.join(u';');
}

// The span views the static array, so it stays valid for the whole run.
std::span<const Wallpaper> wallpapers() {
    return kWallpapers;
}

// The id must match exactly, case included. The pointer returned points into the static array, so
// it never dangles.
const Wallpaper* findWallpaper(QStringView id) {
    const auto found = std::ranges::find(kWallpapers, id, &Wallpaper::id);
    return found == kWallpapers.end() ? nullptr : &*found;
}

int wallpaperNumber(QStringView id) {
    const Wallpaper* found = findWallpaper(id);
    // The pointer difference is the zero-based index, so "dawn" gives 1 and "graphite" gives 12.
    return found ? static_cast<int>(found - kWallpapers.data()) + 1 : 0;
}

QString wallpaperLabelKey(QStringView id) {
    return QStringLiteral("roomManagement.wallpapers.") + id.toString();
}

// A "wallpaper:" prefix followed by an unknown id reads as none and is not tried as a colour. A
// colour is not trimmed here, and 8-digit colours read as none; a valid colour is stored in lower
// case.
Background Background::read(const std::optional<QString>& stored) {
    if (!stored)
        return none();
    if (stored->startsWith(kWallpaperPrefix)) {
        const QStringView id = QStringView(*stored).mid(kWallpaperPrefix.size());
        return findWallpaper(id) ? wallpaper(id.toString()) : none();
    }
    if (const std::optional<QString> value = hexColour(*stored, {3, 6}))
        return colour(*value);
    return none();
}

// The switch covers each kind; the trailing return only serves a value outside the enumeration.
std::optional<QString> Background::write() const {
    switch (kind) {
    case Kind::None:
        return std::nullopt;
    case Kind::Wallpaper:
        return kWallpaperPrefix + value;
    case Kind::Colour:
        return value;
    }
    return std::nullopt;
}

} // namespace tarnwick
