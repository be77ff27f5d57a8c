// SPDX-License-Identifier: MIT
#include "foundation/window/WindowTable.h"

#include <QtGlobal>
#include <algorithm>
#include <array>

namespace tarnwick {
namespace {

using enum WindowKind;
// Holds the one table of window kinds and derives from it each window's native label, route, owner
// label, session source and event names. Callers look a row up by kind with windowEntry. labelFor
// and routeFor append the room id to a row's stem only for per-room rows, and parseRoute runs the
// other way, matching a route against the rows. ownerLabelFor turns a row's owner into a concrete
// label with the same room id, so a room's dependent windows attach to that room's own window.
// Lookup asserts that a row exists for the kind and returns the first one found, so the table
// needs one row per WindowKind.
constexpr TitleButtons kCloseOnly{TitleButton::Close};
// The main and room rows use all three buttons; the management row builds its own set without
// Maximize.
constexpr TitleButtons kAllButtons = TitleButton::Minimize | TitleButton::Maximize | TitleButton::Close;

// Pages live in the modules above the foundation; the table names them by address only.
constexpr QStringView kMainFrame = u"qrc:/qt/qml/Tarnwick/App/qml/MainWindow.qml";
constexpr QStringView kMainShell = u"qrc:/qt/qml/Tarnwick/App/qml/MainShell.qml";
constexpr QStringView kTableFrame = u"qrc:/qt/qml/Tarnwick/App/qml/SecondaryWindow.qml";
// Windows whose content is not built yet show what they borrowed.
constexpr QStringView kPlaceholder = u"qrc:/qt/qml/Tarnwick/Controls/qml/WindowPlaceholder.qml";
constexpr QStringView kJoinPage = u"qrc:/qt/qml/Tarnwick/Room/qml/JoinPage.qml";
constexpr QStringView kRoomPage = u"qrc:/qt/qml/Tarnwick/Room/qml/RoomPage.qml";

// The array length must equal the number of rows. Each row's values follow WindowEntry's member
// order, so a column is read by position. The two vote rows share the event scope "vote-window",
// so eventName gives both kinds the same event names.
const std::array<WindowEntry, 9> kTable{{
    {Main,
     u"main",
     u"/",
     u"home",
     u"main",
     u"",
     {1280, 800},
     {960, 640},
     true,
     false,
     WindowOwner::None,
     kAllButtons,
     false,
     kMainFrame,
     kMainShell,
     BootStep::AnswerWindows,
     u""},
    {Room,
     u"room",
     u"/room-window",
     u"roomWindow",
     u"room-window",
     u"",
     {1150, 740},
     {820, 560},
     true,
     true,
     WindowOwner::None,
     kAllButtons,
     false,
     kTableFrame,
     kRoomPage,
     BootStep::AskForSession,
     u"\U0001F4AC"},
    {Join,
     u"room-join",
     u"/room-join-window",
     u"joinWindow",
     u"join-window",
     u"join.join",
     {355, 300},
     {355, 200},
     false,
     false,
     WindowOwner::Main,
     kCloseOnly,
     false,
     kTableFrame,
     kJoinPage,
     BootStep::AskForSession,
     u""},
    {RoomManagement,
     u"room-manage",
     u"/room-management-window",
     u"roomManagementWindow",
     u"room-management-window",
     u"roomManagement.title",
     {918, 430},
     {918, 430},
     false,
     true,
     WindowOwner::RoomWindow,
     TitleButton::Minimize | TitleButton::Close,
     true,
     kTableFrame,
     kPlaceholder,
     BootStep::AskForSession,
     u""},
    {Account,
     u"room-account",
     u"/room-account-window",
     u"accountWindow",
     u"account-window",
     u"roomManagement.accounts.add",
     {292, 498},
     {292, 498},
     false,
     true,
     WindowOwner::ManagementWindow,
     kCloseOnly,
     false,
     kTableFrame,
     kPlaceholder,
     BootStep::AskForSession,
     u""},
    {Me,
     u"room-me",
     u"/room-me-window",
     u"meWindow",
     u"me-window",
     u"statusMenu.me",
     {327, 600},
     {327, 600},
     false,
     true,
     WindowOwner::RoomWindow,
     kCloseOnly,
     false,
     kTableFrame,
     kPlaceholder,
     BootStep::AskForSession,
     u""},
    {VoteRequest,
     u"room-vote-request",
     u"/room-vote-request-window",
     u"requestVoteWindow",
     u"vote-window",
     u"votes.requestTitle",
     {305, 420},
     {305, 420},
     false,
     true,
     WindowOwner::RoomWindow,
     kCloseOnly,
     false,
     kTableFrame,
     kPlaceholder,
     BootStep::AskForSession,
     u""},
    {Vote,
     u"room-vote",
     u"/room-vote-window",
     u"voteWindow",
     u"vote-window",
     u"votes.title",
     {440, 260},
     {440, 260},
     false,
     true,
     WindowOwner::RoomWindow,
     kCloseOnly,
     false,
     kTableFrame,
     kPlaceholder,
     BootStep::AskForSession,
     u""},
    {Warning,
     u"room-warn",
     u"/room-warn-window",
     u"warningWindow",
     u"warning-window",
     u"warnings.title",
     {305, 190},
     {305, 190},
     false,
     true,
     WindowOwner::RoomWindow,
     kCloseOnly,
     false,
     kTableFrame,
     kPlaceholder,
     BootStep::AskForSession,
     u""},
}};

// The room id is appended only for per-room rows and is ignored otherwise, even when it is set.
// For example, Room with id "r7" gives the label "room-r7" and the route "/room-window/r7", while
// Join gives "room-join" whatever the address holds.
QString withRoom(QStringView stem, QChar separator, const WindowAddress& address) {
    if (!windowEntry(address.kind).perRoom)
        return stem.toString();
    QString text = stem.toString();
    text += separator;
    text += address.roomId;
    return text;
}

} // namespace

std::span<const WindowEntry> windowTable() {
    return kTable;
}

const WindowEntry& windowEntry(WindowKind kind) {
    // This is a linear scan of the rows by their kind member, and the first matching row wins.
    const auto found = std::ranges::find(kTable, kind, &WindowEntry::kind);
    Q_ASSERT(found != kTable.end());
    return *found;
}

QString labelFor(const WindowAddress& address) {
    return withRoom(windowEntry(address.kind).labelStem, u'-', address);
}

QString routeFor(const WindowAddress& address) {
    return withRoom(windowEntry(address.kind).routeStem, u'/', address);
}

std::optional<WindowAddress> parseRoute(QStringView route) {
    for (const WindowEntry& entry : kTable) {
        // The main row's route "/" would match an exact test, so it is skipped to keep every
        // main-shell route unclaimed.
        if (entry.kind == Main)
            continue;
        // A window that is not per room matches only its exact route. For example,
        // "/room-join-window" gives Join with an empty room id.
        if (!entry.perRoom) {
            if (route == entry.routeStem)
                return WindowAddress{entry.kind, {}};
            continue;
        }
        // A per-room route needs the stem, then '/', then at least one more character.
        // "/room-window/" fails the length test, and "/room-window-x" fails the '/' test after the
        // stem.
        if (!route.startsWith(entry.routeStem) || route.size() <= entry.routeStem.size() + 1 ||
            route[entry.routeStem.size()] != u'/')
            continue;
        const QStringView roomId = route.sliced(entry.routeStem.size() + 1);
        // A room id that contains '/' is not accepted. Matching then moves on to the next rows
        // and, failing those, ends in none.
        if (!roomId.contains(u'/'))
            return WindowAddress{entry.kind, roomId.toString()};
    }
    return std::nullopt;
}

// The owner is resolved with the address's own room id. For example, Account for room "r7" gives
// "room-manage-r7", and Join gives "main".
std::optional<QString> ownerLabelFor(const WindowAddress& address) {
    switch (windowEntry(address.kind).owner) {
    case WindowOwner::None:
        return std::nullopt;
    case WindowOwner::Main:
        return kMainLabel;
    case WindowOwner::RoomWindow:
        return labelFor({Room, address.roomId});
    case WindowOwner::ManagementWindow:
        return labelFor({RoomManagement, address.roomId});
    }
    // This is reached only when the owner is outside the enum's four values.
    return std::nullopt;
}

// Only rows with owner None fall back to "main", and those are the main and room windows.
QString sessionSourceLabelFor(const WindowAddress& address) {
    // The room window has no native owner but takes its session from the main window.
    return ownerLabelFor(address).value_or(kMainLabel);
}

// For example, Me with the verb "ready" gives "me-window:ready".
QString eventName(WindowKind kind, QStringView verb) {
    QString name = windowEntry(kind).eventScope.toString();
    name += u':';
    name += verb;
    return name;
}

} // namespace tarnwick
