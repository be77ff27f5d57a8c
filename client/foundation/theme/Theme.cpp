// SPDX-License-Identifier: MIT
#include "foundation/theme/Theme.h"

#include "foundation/context/WindowContext.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlEngine>

namespace tarnwick {
namespace palette {

// The grey ramp runs from 50, lightest, to 950, darkest. The two themes mostly swap its ends:
// background is gray50 in light and gray950 in dark, and foreground the reverse.
constexpr QRgb gray50 = 0xf9fafb, gray100 = 0xf2f3f5, gray200 = 0xe4e6ea, gray400 = 0x9ea1a8,
               gray500 = 0x6f737a, gray600 = 0x51555d, gray700 = 0x3c4047, gray800 = 0x25282e,
               gray900 = 0x16181d, gray950 = 0x0b0c10;
constexpr QRgb brand300 = 0x8ab5e3, brand500 = 0x32669a, brand700 = 0x274866, brand900 = 0x162f48;
constexpr QRgb red500 = 0xe60018, amber500 = 0xf79e00, green500 = 0x00ac4f, blue500 = 0x008cdf;

// The constants carry no alpha byte and fromRgb makes them opaque.
QColor rgb(QRgb value) {
    return QColor::fromRgb(value);
}
// Translucent white lets dark-theme borders and bands lighten whatever lies beneath instead of
// drawing a fixed grey.
QColor whiteAlpha(double alpha) {
    return QColor::fromRgbF(1, 1, 1, static_cast<float>(alpha));
}
// The colour is taken by value, so the caller's colour is not changed.
QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}

} // namespace palette

using namespace palette;

// QML singleton factory: each engine gets the Theme owned by its own WindowContext rather than a
// new object.
Theme* Theme::create(QQmlEngine* engine, QJSEngine*) {
    return &WindowContext::of(engine).theme();
}

// std::exchange stores the new value and returns the old one, so changed fires only on a real
// change. Every colour getter hangs on this one signal.
void Theme::setDark(bool dark) {
    if (std::exchange(m_dark, dark) != dark)
        emit changed();
}

void Theme::setSales(bool sales) {
    if (std::exchange(m_sales, sales) != sales)
        emit changed();
}

// Compares the whole RoomColours value, so any changed override fires changed.
void Theme::setRoomColours(const RoomColours& colours) {
    if (std::exchange(m_room, colours) != colours)
        emit changed();
}

QColor Theme::background() const {
    return rgb(m_dark ? gray950 : gray50);
}
QColor Theme::foreground() const {
    return rgb(m_dark ? gray50 : gray950);
}
QColor Theme::surface() const {
    return m_dark ? rgb(gray900) : QColor(Qt::white);
}
QColor Theme::surfaceRaised() const {
    return m_dark ? rgb(gray800) : QColor(Qt::white);
}
QColor Theme::hover() const {
    return rgb(m_dark ? gray700 : gray100);
}
QColor Theme::muted() const {
    return rgb(m_dark ? gray800 : gray100);
}
QColor Theme::mutedForeground() const {
    return rgb(m_dark ? gray400 : gray600);
}
// Priority is room accent, then the sales palette, then the brand colour. ring and micRow follow
// this.
QColor Theme::primary() const {
    if (m_room.accent)
        return *m_room.accent;
    if (m_sales)
        return rgb(m_dark ? 0x4fa6e9 : 0x0083e0);
    return rgb(m_dark ? brand300 : brand500);
}
// Only a room can override this; the sales palette keeps the default foreground.
QColor Theme::primaryForeground() const {
    if (m_room.accentForeground)
        return *m_room.accentForeground;
    return m_dark ? rgb(gray950) : rgb(0xfafafa);
}
QColor Theme::secondaryForeground() const {
    return rgb(m_dark ? gray50 : gray900);
}
QColor Theme::destructive() const {
    return rgb(m_dark ? 0xf54842 : red500);
}
QColor Theme::destructiveForeground() const {
    return rgb(m_dark ? gray50 : 0xfafafa);
}
QColor Theme::success() const {
    return rgb(green500);
}
QColor Theme::warning() const {
    return rgb(amber500);
}
QColor Theme::info() const {
    return rgb(blue500);
}
// input differs from border only in the dark theme, at 15% white against 10%; in light both are
// gray200.
QColor Theme::border() const {
    return m_dark ? whiteAlpha(0.10) : rgb(gray200);
}
QColor Theme::input() const {
    return m_dark ? whiteAlpha(0.15) : rgb(gray200);
}
QColor Theme::ring() const {
    return primary();
}
QColor Theme::statusOffline() const {
    return rgb(m_dark ? gray600 : gray400);
}
QColor Theme::statusSpeaking() const {
    return rgb(brand500);
}
// Same priority as primary: room, then sales, then brand.
QColor Theme::titlebar() const {
    if (m_room.title)
        return *m_room.title;
    if (m_sales)
        return rgb(m_dark ? 0x005fa7 : 0x0083e0);
    return rgb(m_dark ? brand900 : brand700);
}
QColor Theme::white() const {
    return QColor(Qt::white);
}
QColor Theme::toolbar() const {
    if (m_sales)
        return rgb(m_dark ? 0x15364f : 0xaed7f5);
    return m_dark ? rgb(0x111317) : QColor(Qt::white);
}
QColor Theme::toolbarForeground() const {
    return rgb(m_dark ? gray200 : gray700);
}
// Has no sales or dark variant: white unless the room sets it.
QColor Theme::titlebarForeground() const {
    return m_room.titleForeground.value_or(white());
}
QColor Theme::announcementBand() const {
    return m_dark ? rgb(0x0c2a43) : rgb(0xe0f2fe);
}
QColor Theme::announcementEdge() const {
    return m_dark ? rgb(0x0369a1) : rgb(0x7dd3fc);
}
QColor Theme::noticeBand() const {
    return m_dark ? rgb(0x3a2a06) : rgb(0xfef3c7);
}
QColor Theme::noticeEdge() const {
    return m_dark ? rgb(0x92610a) : rgb(0xfcd34d);
}
QColor Theme::entryBand() const {
    return m_dark ? whiteAlpha(0.06) : rgb(gray100);
}
QColor Theme::joinedText() const {
    return m_dark ? rgb(0x4ade80) : rgb(0x15803d);
}
QColor Theme::leftText() const {
    return m_dark ? rgb(0xf87171) : rgb(0xb91c1c);
}
// A fixed hue; only its alpha changes with the theme.
QColor Theme::ownRow() const {
    return withAlpha(rgb(0x0ea5e9), m_dark ? 0.16 : 0.10);
}
// Follows primary, so a room accent also tints this row.
QColor Theme::micRow() const {
    return withAlpha(primary(), m_dark ? 0.18 : 0.10);
}
QColor Theme::videoBackdrop() const {
    return rgb(0x0b0f14);
}
QColor Theme::videoCaption() const {
    return withAlpha(rgb(0x000000), 0.55);
}
QColor Theme::videoForeground() const {
    return rgb(0xffffff);
}
QColor Theme::typingMark() const {
    return rgb(0x0ea5e9);
}
QColor Theme::savedBadge() const {
    return rgb(0x0d9488);
}
QColor Theme::smileyFace() const {
    return rgb(0xfacc15);
}
QColor Theme::unreadTab() const {
    return withAlpha(rgb(amber500), m_dark ? 0.22 : 0.16);
}
// Each room override falls back to the matching general colour, which still follows the dark and
// sales settings.
QColor Theme::roomFrame() const {
    return m_room.frame.value_or(toolbar());
}
QColor Theme::roomFrameForeground() const {
    return m_room.frameForeground.value_or(toolbarForeground());
}
QColor Theme::roomBack() const {
    return m_room.back.value_or(muted());
}
QColor Theme::roomBackForeground() const {
    return m_room.backForeground.value_or(foreground());
}
QColor Theme::roomBorder() const {
    return m_room.border.value_or(border());
}
QColor Theme::panel() const {
    return rgb(m_dark ? gray900 : gray50);
}
QColor Theme::panelBorder() const {
    return m_dark ? whiteAlpha(0.10) : rgb(gray200);
}
// Dark uses amber500's channels at 10% alpha; light uses an opaque pale tone.
QColor Theme::featuredSurface() const {
    return m_dark ? QColor::fromRgbF(0xf7 / 255.f, 0x9e / 255.f, 0, 0.10f) : rgb(0xfff6e0);
}
QColor Theme::closeHover() const {
    return rgb(red500);
}
QColor Theme::shadow() const {
    return QColor::fromRgbF(0, 0, 0, m_dark ? 0.6f : 0.3f);
}
QColor Theme::titlebarHover() const {
    return whiteAlpha(0.15);
}
QColor Theme::successTint() const {
    return withAlpha(success(), 0.14);
}
QColor Theme::successText() const {
    // The plain success green reads at only 3:1 on white; a deeper one keeps 6:1 on the tint.
    return m_dark ? success() : rgb(0x166534);
}
QColor Theme::featuredForeground() const {
    return rgb(gray950);
}
QColor Theme::faintForeground() const {
    // 35% alpha of mutedForeground, so it fades into whatever surface lies beneath.
    return withAlpha(mutedForeground(), 0.35);
}

QColor Theme::rankStaff() const {
    return rgb(m_dark ? 0x94a3b8 : 0x475569);
}
QColor Theme::rankRoot() const {
    return rgb(m_dark ? 0xff9933 : 0xff8000);
}
QColor Theme::rankMaster() const {
    return rgb(m_dark ? 0xff5c5c : 0xca0404);
}
QColor Theme::rankMasterGirl() const {
    return rgb(m_dark ? 0xff66f0 : 0xff33eb);
}
QColor Theme::rankSuperAdmin() const {
    return rgb(m_dark ? 0x4cc73a : 0x279002);
}
QColor Theme::rankAdmin() const {
    return rgb(m_dark ? 0x7c8cff : 0x1b0ebe);
}
QColor Theme::rankMember() const {
    return rgb(m_dark ? 0xc79be6 : 0xa469ca);
}
QColor Theme::rankStaffSurface() const {
    return rgb(0x334155);
}
QColor Theme::presenceAvailable() const {
    return rgb(0x16a34a);
}
QColor Theme::presenceAway() const {
    return rgb(0xd97706);
}
QColor Theme::presenceBusy() const {
    return rgb(0xdc2626);
}
QColor Theme::presencePhone() const {
    return rgb(0x0284c7);
}
QColor Theme::presenceEating() const {
    return rgb(0xea580c);
}
QColor Theme::presenceSleeping() const {
    return rgb(0x7c3aed);
}
// Both lists hold 11 colours, so an index picked for one theme is valid in the other.
QList<QColor> Theme::avatarDiscs() const {
    // Soft discs that keep an emoji readable; deeper in the dark theme.
    static const QList<QRgb> light{0xdbeafe, 0xfce7f3, 0xdcfce7, 0xfef3c7, 0xede9fe, 0xffedd5,
                                   0xcffafe, 0xfee2e2, 0xe0e7ff, 0xecfccb, 0xfae8ff};
    static const QList<QRgb> dark{0x1e3a8a, 0x831843, 0x14532d, 0x78350f, 0x4c1d95, 0x7c2d12,
                                  0x164e63, 0x7f1d1d, 0x312e81, 0x365314, 0x701a75};
    QList<QColor> discs;
    // The static lists are built once, but each call returns a new list of colours.
    for (const QRgb value : m_dark ? dark : light)
        discs.append(rgb(value));
    return discs;
}

// Static and independent of the theme: the platform's fixed-pitch system font.
QString Theme::monoFamily() {
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

QString Theme::textFamily() {
    return QGuiApplication::font().family();
}

// Chosen per platform at compile time; only the family name is given, with no check that the font
// is installed.
QString Theme::emojiFamily() {
#if defined(Q_OS_WIN)
    return QStringLiteral("Segoe UI Emoji");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("Apple Color Emoji");
#else
    return QStringLiteral("Noto Color Emoji");
#endif
}

} // namespace tarnwick
