// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace tarnwick {

/// A room's own colours laid over a window's theme; each one none keeps the theme's.
struct RoomColours {
    std::optional<QColor> title;
    std::optional<QColor> titleForeground;
    std::optional<QColor> back;
    std::optional<QColor> backForeground;
    std::optional<QColor> frame;
    std::optional<QColor> frameForeground;
    std::optional<QColor> border;
    std::optional<QColor> accent;
    std::optional<QColor> accentForeground;
    /// Frames and title bars carry a gloss over their colour.
    bool glossy = false;

    friend bool operator==(const RoomColours&, const RoomColours&) = default;
};

/// The named colours and sizes of one window, for the light or dark theme and the sales colours, with
/// the design scale (spacing, type, radii, line widths, icons, control heights) and the fixed sizes
/// of the chrome. Views take every colour and size from here; none is written in QML.
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ isDark NOTIFY changed)
    Q_PROPERTY(bool sales READ isSales NOTIFY changed)

    Q_PROPERTY(QColor background READ background NOTIFY changed)
    Q_PROPERTY(QColor foreground READ foreground NOTIFY changed)
    Q_PROPERTY(QColor surface READ surface NOTIFY changed)
    Q_PROPERTY(QColor surfaceForeground READ foreground NOTIFY changed)
    Q_PROPERTY(QColor surfaceRaised READ surfaceRaised NOTIFY changed)
    Q_PROPERTY(QColor muted READ muted NOTIFY changed)
    Q_PROPERTY(QColor mutedForeground READ mutedForeground NOTIFY changed)
    Q_PROPERTY(QColor primary READ primary NOTIFY changed)
    Q_PROPERTY(QColor primaryForeground READ primaryForeground NOTIFY changed)
    Q_PROPERTY(QColor secondary READ muted NOTIFY changed)
    Q_PROPERTY(QColor secondaryForeground READ secondaryForeground NOTIFY changed)
    Q_PROPERTY(QColor accent READ muted NOTIFY changed)
    Q_PROPERTY(QColor accentForeground READ secondaryForeground NOTIFY changed)
    Q_PROPERTY(QColor destructive READ destructive NOTIFY changed)
    Q_PROPERTY(QColor destructiveForeground READ destructiveForeground NOTIFY changed)
    Q_PROPERTY(QColor success READ success CONSTANT)
    Q_PROPERTY(QColor warning READ warning CONSTANT)
    Q_PROPERTY(QColor info READ info CONSTANT)
    /// Behind a hovered or keyboard-highlighted item of a list or menu.
    Q_PROPERTY(QColor hover READ hover NOTIFY changed)
    Q_PROPERTY(QColor border READ border NOTIFY changed)
    Q_PROPERTY(QColor input READ input NOTIFY changed)
    Q_PROPERTY(QColor ring READ ring NOTIFY changed)
    Q_PROPERTY(QColor statusOnline READ success CONSTANT)
    Q_PROPERTY(QColor statusIdle READ warning CONSTANT)
    Q_PROPERTY(QColor statusOffline READ statusOffline NOTIFY changed)
    Q_PROPERTY(QColor statusSpeaking READ statusSpeaking CONSTANT)
    Q_PROPERTY(QColor titlebar READ titlebar NOTIFY changed)
    Q_PROPERTY(QColor titlebarForeground READ titlebarForeground NOTIFY changed)
    Q_PROPERTY(QColor toolbar READ toolbar NOTIFY changed)
    Q_PROPERTY(QColor toolbarForeground READ toolbarForeground NOTIFY changed)
    // A room's frames (header rows, tab strip, chat bar), back areas (status line, forms) and
    // their lines: the room's own colours, else the toolbar, muted and border colours.
    // The chat's bands and marks: announcements (light blue), clear and settings notices (amber),
    // joins and leaves (grey, with green and red words), own and speaking rows, typing, unread.
    Q_PROPERTY(QColor announcementBand READ announcementBand NOTIFY changed)
    Q_PROPERTY(QColor announcementEdge READ announcementEdge NOTIFY changed)
    Q_PROPERTY(QColor noticeBand READ noticeBand NOTIFY changed)
    Q_PROPERTY(QColor noticeEdge READ noticeEdge NOTIFY changed)
    Q_PROPERTY(QColor entryBand READ entryBand NOTIFY changed)
    Q_PROPERTY(QColor joinedText READ joinedText NOTIFY changed)
    Q_PROPERTY(QColor leftText READ leftText NOTIFY changed)
    Q_PROPERTY(QColor ownRow READ ownRow NOTIFY changed)
    Q_PROPERTY(QColor micRow READ micRow NOTIFY changed)
    Q_PROPERTY(QColor videoBackdrop READ videoBackdrop NOTIFY changed)
    Q_PROPERTY(QColor videoCaption READ videoCaption NOTIFY changed)
    Q_PROPERTY(QColor videoForeground READ videoForeground NOTIFY changed)
    Q_PROPERTY(QColor typingMark READ typingMark CONSTANT)
    Q_PROPERTY(QColor savedBadge READ savedBadge CONSTANT)
    Q_PROPERTY(QColor smileyFace READ smileyFace CONSTANT)
    Q_PROPERTY(QColor unreadTab READ unreadTab NOTIFY changed)
    Q_PROPERTY(QColor roomFrame READ roomFrame NOTIFY changed)
    Q_PROPERTY(QColor roomFrameForeground READ roomFrameForeground NOTIFY changed)
    Q_PROPERTY(QColor roomBack READ roomBack NOTIFY changed)
    Q_PROPERTY(QColor roomBackForeground READ roomBackForeground NOTIFY changed)
    Q_PROPERTY(QColor roomBorder READ roomBorder NOTIFY changed)
    Q_PROPERTY(bool glossy READ glossy NOTIFY changed)
    Q_PROPERTY(QColor panel READ panel NOTIFY changed)
    Q_PROPERTY(QColor panelBorder READ panelBorder NOTIFY changed)
    Q_PROPERTY(QColor featured READ warning CONSTANT)
    Q_PROPERTY(QColor featuredSurface READ featuredSurface NOTIFY changed)
    Q_PROPERTY(QColor closeHover READ closeHover CONSTANT)
    Q_PROPERTY(QColor shadow READ shadow NOTIFY changed)
    // Derived shades, mixed here so views never compute a colour.
    /// Behind a hovered title-bar button: the title-bar text colour, faintly.
    Q_PROPERTY(QColor titlebarHover READ titlebarHover CONSTANT)
    /// The success colour as a light tint, behind success-coloured text (the online pill).
    Q_PROPERTY(QColor successTint READ successTint CONSTANT)
    /// Success-coloured text that stays readable on the surfaces and on the success tint.
    Q_PROPERTY(QColor successText READ successText NOTIFY changed)
    /// A mark drawn on the featured colour (the star of a featured room).
    Q_PROPERTY(QColor featuredForeground READ featuredForeground CONSTANT)
    /// The muted text colour, barely there: a mark that is off (a star not chosen).
    Q_PROPERTY(QColor faintForeground READ faintForeground NOTIFY changed)

    // Room ranks: the colour of names of each rank (guests take the normal text colour), and the
    // dark slate behind the service staff's pill.
    Q_PROPERTY(QColor rankStaff READ rankStaff NOTIFY changed)
    Q_PROPERTY(QColor rankRoot READ rankRoot NOTIFY changed)
    Q_PROPERTY(QColor rankMaster READ rankMaster NOTIFY changed)
    Q_PROPERTY(QColor rankMasterGirl READ rankMasterGirl NOTIFY changed)
    Q_PROPERTY(QColor rankSuperAdmin READ rankSuperAdmin NOTIFY changed)
    Q_PROPERTY(QColor rankAdmin READ rankAdmin NOTIFY changed)
    Q_PROPERTY(QColor rankMember READ rankMember NOTIFY changed)
    Q_PROPERTY(QColor rankStaffSurface READ rankStaffSurface CONSTANT)

    // Presence badges: the round badge behind each status's icon.
    Q_PROPERTY(QColor presenceAvailable READ presenceAvailable CONSTANT)
    Q_PROPERTY(QColor presenceAway READ presenceAway CONSTANT)
    Q_PROPERTY(QColor presenceBusy READ presenceBusy CONSTANT)
    Q_PROPERTY(QColor presencePhone READ presencePhone CONSTANT)
    Q_PROPERTY(QColor presenceEating READ presenceEating CONSTANT)
    Q_PROPERTY(QColor presenceSleeping READ presenceSleeping CONSTANT)

    /// The discs behind the built-in avatars, taken in turn by avatar number.
    Q_PROPERTY(QList<QColor> avatarDiscs READ avatarDiscs NOTIFY changed)

    // Spacing: gaps, paddings and margins, in logical pixels.
    Q_PROPERTY(int space1 READ space1 CONSTANT)
    Q_PROPERTY(int space2 READ space2 CONSTANT)
    Q_PROPERTY(int space3 READ space3 CONSTANT)
    Q_PROPERTY(int space4 READ space4 CONSTANT)
    Q_PROPERTY(int space5 READ space5 CONSTANT)
    Q_PROPERTY(int space6 READ space6 CONSTANT)
    Q_PROPERTY(int space7 READ space7 CONSTANT)
    Q_PROPERTY(int space8 READ space8 CONSTANT)

    // Type sizes in pixels; text without one takes the system font's size.
    Q_PROPERTY(int fontXs READ fontXs CONSTANT)
    Q_PROPERTY(int fontSm READ fontSm CONSTANT)
    Q_PROPERTY(int fontBase READ fontBase CONSTANT)
    Q_PROPERTY(int fontMd READ fontMd CONSTANT)
    Q_PROPERTY(int fontLg READ fontLg CONSTANT)
    Q_PROPERTY(int fontXl READ fontXl CONSTANT)
    Q_PROPERTY(int font2xl READ font2xl CONSTANT)
    Q_PROPERTY(int font3xl READ font3xl CONSTANT)
    Q_PROPERTY(int font4xl READ font4xl CONSTANT)
    /// Extra room between letters of small capitals headings.
    Q_PROPERTY(double letterSpacingWide READ letterSpacingWide CONSTANT)

    // Corner radii: the base and its steps. Round things take half their height instead.
    Q_PROPERTY(int radiusXs READ radiusXs CONSTANT)
    Q_PROPERTY(int radiusSm READ radiusSm CONSTANT)
    Q_PROPERTY(int radiusMd READ radiusMd CONSTANT)
    Q_PROPERTY(int radius READ radius CONSTANT)
    Q_PROPERTY(int radiusLg READ radiusLg CONSTANT)
    Q_PROPERTY(int radiusXl READ radiusXl CONSTANT)

    // Line widths: hairlines and borders, focus rings, accent bars, tone marks.
    Q_PROPERTY(int stroke1 READ stroke1 CONSTANT)
    Q_PROPERTY(int stroke2 READ stroke2 CONSTANT)
    Q_PROPERTY(int stroke3 READ stroke3 CONSTANT)
    Q_PROPERTY(int stroke4 READ stroke4 CONSTANT)

    // Icons and round marks: drawn glyphs, dots, badges and pictures.
    Q_PROPERTY(int dotSize READ dotSize CONSTANT)
    Q_PROPERTY(int iconXs READ iconXs CONSTANT)
    Q_PROPERTY(int iconSm READ iconSm CONSTANT)
    Q_PROPERTY(int iconMd READ iconMd CONSTANT)
    Q_PROPERTY(int iconLg READ iconLg CONSTANT)
    Q_PROPERTY(int avatarSize READ avatarSize CONSTANT)
    Q_PROPERTY(int iconXl READ iconXl CONSTANT)
    Q_PROPERTY(int icon2xl READ icon2xl CONSTANT)
    Q_PROPERTY(int logoSize READ logoSize CONSTANT)
    Q_PROPERTY(int splashLogoSize READ splashLogoSize CONSTANT)

    // Control heights: pills, small buttons, icon buttons and menu items, dialog headers.
    Q_PROPERTY(int controlXs READ controlXs CONSTANT)
    Q_PROPERTY(int controlSm READ controlSm CONSTANT)
    Q_PROPERTY(int controlMd READ controlMd CONSTANT)
    Q_PROPERTY(int controlLg READ controlLg CONSTANT)
    Q_PROPERTY(int controlXl READ controlXl CONSTANT)

    // Fixed sizes of the window chrome and of particular views.
    Q_PROPERTY(int titleBarHeight READ titleBarHeight CONSTANT)
    Q_PROPERTY(int toolbarHeight READ toolbarHeight CONSTANT)
    Q_PROPERTY(int windowButtonWidth READ windowButtonWidth CONSTANT)
    Q_PROPERTY(int frameWidth READ frameWidth CONSTANT)
    Q_PROPERTY(int resizeGrip READ resizeGrip CONSTANT)
    Q_PROPERTY(int searchFieldWidth READ searchFieldWidth CONSTANT)
    Q_PROPERTY(int menuWidth READ menuWidth CONSTANT)
    Q_PROPERTY(int aboutWidth READ aboutWidth CONSTANT)
    Q_PROPERTY(int dialogWidth READ dialogWidth CONSTANT)
    Q_PROPERTY(int panelWidth READ panelWidth CONSTANT)
    Q_PROPERTY(int toastWidth READ toastWidth CONSTANT)
    Q_PROPERTY(int messageWidth READ messageWidth CONSTANT)
    Q_PROPERTY(int notesHeight READ notesHeight CONSTANT)
    Q_PROPERTY(int sidebarWidth READ sidebarWidth CONSTANT)
    Q_PROPERTY(int zoneItemHeight READ zoneItemHeight CONSTANT)
    Q_PROPERTY(int roomCardHeight READ roomCardHeight CONSTANT)
    Q_PROPERTY(int footerHeight READ footerHeight CONSTANT)
    // The room screen: the left column (25rem, at least 18rem, at most 40% of the window), its
    // header row and status line, the chat bar, a private tab's longest name, the smiley panel,
    // the saved lines dialog, the profile card, a chat picture and a line's rank bar.
    Q_PROPERTY(int roomColumnWidth READ roomColumnWidth CONSTANT)
    Q_PROPERTY(int roomColumnMinWidth READ roomColumnMinWidth CONSTANT)
    Q_PROPERTY(double roomColumnMaxShare READ roomColumnMaxShare CONSTANT)
    Q_PROPERTY(int roomHeaderHeight READ roomHeaderHeight CONSTANT)
    Q_PROPERTY(int statusLineHeight READ statusLineHeight CONSTANT)
    Q_PROPERTY(int composerHeight READ composerHeight CONSTANT)
    Q_PROPERTY(int tabNameWidth READ tabNameWidth CONSTANT)
    Q_PROPERTY(int smileyPanelWidth READ smileyPanelWidth CONSTANT)
    Q_PROPERTY(int smileyGridHeight READ smileyGridHeight CONSTANT)
    Q_PROPERTY(int savedLinesWidth READ savedLinesWidth CONSTANT)
    Q_PROPERTY(int profileCardWidth READ profileCardWidth CONSTANT)
    Q_PROPERTY(int profileAvatarSize READ profileAvatarSize CONSTANT)
    Q_PROPERTY(int memberAvatarSize READ memberAvatarSize CONSTANT)
    Q_PROPERTY(int chatPictureSize READ chatPictureSize CONSTANT)
    Q_PROPERTY(int rankBarWidth READ rankBarWidth CONSTANT)
    Q_PROPERTY(int chatTextSize READ chatTextSize CONSTANT)
    Q_PROPERTY(double bubbleMaxShare READ bubbleMaxShare CONSTANT)
    Q_PROPERTY(double viewerBackdropOpacity READ viewerBackdropOpacity CONSTANT)
    // Cameras: a small tile of the watched cameras strip, the webcam panel's body.
    Q_PROPERTY(int cameraTileWidth READ cameraTileWidth CONSTANT)
    Q_PROPERTY(int webcamPanelHeight READ webcamPanelHeight CONSTANT)

    // Opacities of a whole view: dimmed while stale, pressed.
    Q_PROPERTY(double dimmedOpacity READ dimmedOpacity CONSTANT)
    Q_PROPERTY(double pressedOpacity READ pressedOpacity CONSTANT)

    /// Milliseconds a pointer rests before a tooltip opens; the slower one for texts that repeat a
    /// label already on screen, so skimming a list does not flash them.
    Q_PROPERTY(int tooltipDelay READ tooltipDelay CONSTANT)
    Q_PROPERTY(int tooltipDelaySlow READ tooltipDelaySlow CONSTANT)

    Q_PROPERTY(QString monoFamily READ monoFamily CONSTANT)
    Q_PROPERTY(QString emojiFamily READ emojiFamily CONSTANT)
    Q_PROPERTY(QString textFamily READ textFamily CONSTANT)

public:
    // No default constructor: QML must take the window's instance from create(), not make its own.
    explicit Theme(QObject* parent)
        : QObject(parent) {}
    static Theme* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    bool isDark() const { return m_dark; }
    bool isSales() const { return m_sales; }
    void setDark(bool dark);
    void setSales(bool sales);
    /// The room's colours over this window's theme (title bars, room frames and back areas, the
    /// accent); all none gives the theme back.
    void setRoomColours(const RoomColours& colours);
    const RoomColours& roomColours() const { return m_room; }

    QColor background() const;
    QColor foreground() const;
    QColor surface() const;
    QColor surfaceRaised() const;
    QColor muted() const;
    QColor mutedForeground() const;
    QColor primary() const;
    QColor primaryForeground() const;
    QColor secondaryForeground() const;
    QColor destructive() const;
    QColor destructiveForeground() const;
    QColor success() const;
    QColor warning() const;
    QColor info() const;
    QColor hover() const;
    QColor border() const;
    QColor input() const;
    QColor ring() const;
    QColor statusOffline() const;
    QColor statusSpeaking() const;
    QColor titlebar() const;
    QColor titlebarForeground() const;
    QColor white() const;
    QColor toolbar() const;
    QColor toolbarForeground() const;
    QColor announcementBand() const;
    QColor announcementEdge() const;
    QColor noticeBand() const;
    QColor noticeEdge() const;
    QColor entryBand() const;
    QColor joinedText() const;
    QColor leftText() const;
    QColor ownRow() const;
    QColor micRow() const;
    /// Behind a video picture, and the shade under a tile's caption.
    QColor videoBackdrop() const;
    QColor videoCaption() const;
    QColor videoForeground() const;
    QColor typingMark() const;
    QColor savedBadge() const;
    QColor smileyFace() const;
    QColor unreadTab() const;
    QColor roomFrame() const;
    QColor roomFrameForeground() const;
    QColor roomBack() const;
    QColor roomBackForeground() const;
    QColor roomBorder() const;
    bool glossy() const { return m_room.glossy; }
    QColor panel() const;
    QColor panelBorder() const;
    QColor featuredSurface() const;
    QColor closeHover() const;
    QColor shadow() const;
    QColor titlebarHover() const;
    QColor successTint() const;
    QColor successText() const;
    QColor featuredForeground() const;
    QColor faintForeground() const;
    QColor rankStaff() const;
    QColor rankRoot() const;
    QColor rankMaster() const;
    QColor rankMasterGirl() const;
    QColor rankSuperAdmin() const;
    QColor rankAdmin() const;
    QColor rankMember() const;
    QColor rankStaffSurface() const;
    QColor presenceAvailable() const;
    QColor presenceAway() const;
    QColor presenceBusy() const;
    QColor presencePhone() const;
    QColor presenceEating() const;
    QColor presenceSleeping() const;
    QList<QColor> avatarDiscs() const;

    static constexpr int space1() { return 2; }
    static constexpr int space2() { return 4; }
    static constexpr int space3() { return 6; }
    static constexpr int space4() { return 8; }
    static constexpr int space5() { return 10; }
    static constexpr int space6() { return 12; }
    static constexpr int space7() { return 16; }
    static constexpr int space8() { return 20; }

    static constexpr int fontXs() { return 11; }
    static constexpr int fontSm() { return 12; }
    static constexpr int fontBase() { return 13; }
    static constexpr int fontMd() { return 14; }
    static constexpr int fontLg() { return 16; }
    static constexpr int fontXl() { return 18; }
    static constexpr int font2xl() { return 20; }
    static constexpr int font3xl() { return 24; }
    static constexpr int font4xl() { return 30; }
    static constexpr double letterSpacingWide() { return 0.5; }

    /// The base radius (0.625rem); the others are its steps of -6, -4, -2, +4 and +12 pixels.
    static constexpr int radius() { return 10; }
    static constexpr int radiusXs() { return radius() - 6; }
    static constexpr int radiusSm() { return radius() - 4; }
    static constexpr int radiusMd() { return radius() - 2; }
    static constexpr int radiusLg() { return radius() + 4; }
    static constexpr int radiusXl() { return radius() + 12; }

    static constexpr int stroke1() { return 1; }
    static constexpr int stroke2() { return 2; }
    static constexpr int stroke3() { return 3; }
    static constexpr int stroke4() { return 4; }

    static constexpr int dotSize() { return 8; }
    static constexpr int iconXs() { return 10; }
    static constexpr int iconSm() { return 14; }
    static constexpr int iconMd() { return 18; }
    static constexpr int iconLg() { return 20; }
    /// Zone pictures and room badges.
    static constexpr int avatarSize() { return 36; }
    static constexpr int iconXl() { return 48; }
    static constexpr int icon2xl() { return 56; }
    static constexpr int logoSize() { return 72; }
    static constexpr int splashLogoSize() { return 128; }

    static constexpr int controlXs() { return 24; }
    static constexpr int controlSm() { return 28; }
    static constexpr int controlMd() { return 32; }
    static constexpr int controlLg() { return 40; }
    static constexpr int controlXl() { return 44; }

    static constexpr int titleBarHeight() { return 32; }
    static constexpr int toolbarHeight() { return 44; }
    static constexpr int windowButtonWidth() { return 40; }
    static constexpr int frameWidth() { return 3; }
    /// How far in from a frameless window's edge the pointer can grab it for resizing.
    static constexpr int resizeGrip() { return 5; }
    static constexpr int searchFieldWidth() { return 288; }
    static constexpr int menuWidth() { return 176; }
    static constexpr int aboutWidth() { return 400; }
    static constexpr int dialogWidth() { return 420; }
    static constexpr int panelWidth() { return 380; }
    static constexpr int toastWidth() { return 360; }
    /// The widest a centred block of prose grows, so its lines stay readable.
    static constexpr int messageWidth() { return 420; }
    /// Release notes scroll beyond this height.
    static constexpr int notesHeight() { return 128; }
    static constexpr int sidebarWidth() { return 288; }
    static constexpr int zoneItemHeight() { return 56; }
    static constexpr int roomCardHeight() { return 64; }
    static constexpr int footerHeight() { return 32; }

    static constexpr double dimmedOpacity() { return 0.6; }
    static constexpr int roomColumnWidth() { return 400; }
    static constexpr int roomColumnMinWidth() { return 288; }
    static constexpr double roomColumnMaxShare() { return 0.4; }
    static constexpr int roomHeaderHeight() { return 48; }
    static constexpr int statusLineHeight() { return 24; }
    static constexpr int composerHeight() { return 56; }
    static constexpr int tabNameWidth() { return 192; }
    static constexpr int smileyPanelWidth() { return 352; }
    static constexpr int smileyGridHeight() { return 256; }
    static constexpr int savedLinesWidth() { return 285; }
    static constexpr int profileCardWidth() { return 360; }
    static constexpr int profileAvatarSize() { return 96; }
    static constexpr int memberAvatarSize() { return 32; }
    static constexpr int chatPictureSize() { return 128; }
    static constexpr int rankBarWidth() { return 4; }
    static constexpr int chatTextSize() { return 15; }
    static constexpr double bubbleMaxShare() { return 0.92; }
    static constexpr double viewerBackdropOpacity() { return 0.85; }
    static constexpr int cameraTileWidth() { return 160; }
    static constexpr int webcamPanelHeight() { return 160; }
    static constexpr double pressedOpacity() { return 0.8; }

    static constexpr int tooltipDelay() { return 300; }
    static constexpr int tooltipDelaySlow() { return 500; }
    /// The system's fixed-pitch family, for reference ids and other copyable codes.
    static QString monoFamily();
    /// The system's emoji font, named by texts that show an emoji of their own: left to the general
    /// fallback, the first emoji of every font size is matched against each installed font in turn.
    static QString emojiFamily();
    /// The application's own text family, for texts that show an emoji only some of the time.
    static QString textFamily();

signals:
    void changed();

private:
    bool m_dark = false;
    bool m_sales = false;
    RoomColours m_room;
};

} // namespace tarnwick
