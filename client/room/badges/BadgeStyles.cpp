// SPDX-License-Identifier: MIT
#include "room/badges/BadgeStyles.h"

#include "foundation/context/WindowContext.h"
#include "foundation/theme/Theme.h"
#include "room/records/Avatars.h"
#include "room/records/Presence.h"
#include "room/records/Ranks.h"

#include <QQmlEngine>

namespace tarnwick {
namespace {

// The alpha given to a rank's name colour when it tints a pill: 0.15, so the colour shows faintly
// behind the pill's text.
constexpr double kPillTint = 0.15;
// A new RankStyle starts at kGuestRank, so the build stops here if that number and the Guest
// enumerator ever disagree.
static_assert(kGuestRank == static_cast<int>(DisplayRank::Guest));

// QML hands over a plain integer; any value outside the rank table, such as -1, falls back to
// Guest, so the lookups below only ever see a known rank.
DisplayRank rankOf(int value) {
    const bool known = value >= 0 && value < static_cast<int>(kDisplayRanks.size());
    return known ? static_cast<DisplayRank>(value) : DisplayRank::Guest;
}

// As with ranks, an out-of-range status falls back to Available.
PresenceStatus statusOf(int value) {
    const bool known = value >= 0 && value < static_cast<int>(kPresenceStatuses.size());
    return known ? static_cast<PresenceStatus>(value) : PresenceStatus::Available;
}

// The colour arrives by value, so only this copy's alpha changes.
QColor tinted(QColor colour) {
    colour.setAlphaF(static_cast<float>(kPillTint));
    return colour;
}

} // namespace

// Setting the same theme again returns early, so no connection is doubled and no needless
// changed() fires. The old theme is disconnected first so its changes stop restyling this badge.
// Because m_theme is a QPointer it reads null once its theme is destroyed, and the colour getters
// then return an invalid QColor.
void ThemedStyle::setTheme(Theme* theme) {
    if (m_theme == theme)
        return;
    if (m_theme)
        disconnect(m_theme, nullptr, this, nullptr);
    m_theme = theme;
    if (m_theme)
        connect(m_theme, &Theme::changed, this, &ThemedStyle::changed);
    emit changed();
}

// Runs once QML has built the badge; a style made outside QML has no engine and keeps whatever
// setTheme gave it.
void ThemedStyle::componentComplete() {
    if (const QQmlEngine* engine = qmlEngine(this))
        setTheme(&WindowContext::of(engine).theme());
}

// std::exchange stores the new rank and returns the old one, so changed() fires only on a real
// change; every property shares that one signal.
void RankStyle::setRank(int rank) {
    if (std::exchange(m_rank, rank) != rank)
        emit changed();
}

QString RankStyle::labelKey() const {
    return tarnwick::labelKey(rankOf(m_rank));
}

// The array is indexed by the DisplayRank value, so its order must follow the enum: entry 7,
// "guest", is kGuestRank.
QUrl RankStyle::icon() const {
    static const std::array<QString, 8> files{
        QStringLiteral("staff"),       QStringLiteral("root"),        QStringLiteral("master"),
        QStringLiteral("master-girl"), QStringLiteral("super-admin"), QStringLiteral("admin"),
        QStringLiteral("member"),      QStringLiteral("guest"),
    };
    return QUrl(QStringLiteral("qrc:/tarnwick/ranks/") + files[static_cast<std::size_t>(rankOf(m_rank))] +
                QStringLiteral(".svg"));
}

// A rank with no colour of its own gets the theme's foreground.
QColor RankStyle::nameColour() const {
    if (!theme())
        return {};
    return tarnwick::nameColour(rankOf(m_rank), *theme()).value_or(theme()->foreground());
}

bool RankStyle::boldName() const {
    return nameWeight(rankOf(m_rank)) == NameWeight::Bold;
}

// Staff and Root get solid fills and guests the muted colour; every other rank gets its name
// colour at kPillTint alpha.
QColor RankStyle::pillColour() const {
    if (!theme())
        return {};
    switch (rankOf(m_rank)) {
    case DisplayRank::Staff:
        return theme()->rankStaffSurface();
    case DisplayRank::Root:
        return theme()->rankRoot();
    case DisplayRank::Guest:
        return theme()->muted();
    default:
        return tinted(nameColour());
    }
}

// White text sits on the solid Staff and Root pills; the other ranks write in their full name
// colour over its faint tint.
QColor RankStyle::pillTextColour() const {
    if (!theme())
        return {};
    switch (rankOf(m_rank)) {
    case DisplayRank::Staff:
    case DisplayRank::Root:
        return theme()->white();
    case DisplayRank::Guest:
        return theme()->mutedForeground();
    default:
        return nameColour();
    }
}

void PresenceStyle::setStatus(int status) {
    if (std::exchange(m_status, status) != status)
        emit changed();
}

QString PresenceStyle::labelKey() const {
    return tarnwick::labelKey(statusOf(m_status));
}

QUrl PresenceStyle::icon() const {
    return QUrl(QStringLiteral("qrc:/tarnwick/statuses/") + localName(statusOf(m_status)) +
                QStringLiteral(".svg"));
}

QColor PresenceStyle::badgeColour() const {
    return theme() ? tarnwick::badgeColour(statusOf(m_status), *theme()) : QColor();
}

void AvatarStyle::setIndex(int index) {
    if (std::exchange(m_index, index) != index)
        emit changed();
}

QString AvatarStyle::emoji() const {
    return avatarEmoji(m_index);
}

// avatarIndex brings the raw index into the avatar table, and the modulo then wraps that over
// however many disc colours the theme has.
QColor AvatarStyle::discColour() const {
    if (!theme())
        return {};
    const QList<QColor> discs = theme()->avatarDiscs();
    return discs.at(avatarIndex(m_index) % discs.size());
}

} // namespace tarnwick
