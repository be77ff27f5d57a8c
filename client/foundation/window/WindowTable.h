// SPDX-License-Identifier: MIT
#pragma once

#include <QFlags>
#include <QSize>
#include <QString>
#include <QStringView>
#include <optional>
#include <span>

namespace tarnwick {

/// The windows a page can open besides the main window.
enum class WindowKind { Room, Join, RoomManagement, Account, Me, VoteRequest, Vote, Warning };

/// Where a window's session comes from and to whom it reports.
enum class WindowOwner { None, Main, RoomWindow, ManagementWindow };

enum class TitleButton { Minimize = 0x1, Maximize = 0x2, Close = 0x4 };
Q_DECLARE_FLAGS(TitleButtons, TitleButton)
Q_DECLARE_OPERATORS_FOR_FLAGS(TitleButtons)

/// One row of the window table.
struct WindowEntry {
    WindowKind kind;
    QStringView labelStem;  ///< the label, followed by "-{roomId}" for room windows
    QStringView routeStem;  ///< the route, followed by "/{roomId}" for room windows
    QStringView routeKey;   ///< the entry's name in the route table
    QStringView eventScope; ///< the events' prefix before ":" ("me-window")
    QStringView titleKey;   ///< translation key of the creation title; empty when data gives it
    QSize size;
    QSize minimumSize;
    bool resizable;
    bool perRoom; ///< one window per room, rather than one in all
    WindowOwner owner;
    TitleButtons buttons;
    bool minimizeHides; ///< its minimize button hides the window instead
};

std::span<const WindowEntry> windowTable();
const WindowEntry& windowEntry(WindowKind kind);

/// A window of the table with the room it belongs to (empty for the join window).
struct WindowAddress {
    WindowKind kind;
    QString roomId;

    friend bool operator==(const WindowAddress&, const WindowAddress&) = default;
};

QString labelFor(const WindowAddress& address);
QString routeFor(const WindowAddress& address);
/// The window a route belongs to; none for the main window's routes and for unknown ones.
std::optional<WindowAddress> parseRoute(QStringView route);

/// The native owner's label; none for a window without an owner.
std::optional<QString> ownerLabelFor(const WindowAddress& address);
/// The window that answers this window's ready message.
QString sessionSourceLabelFor(const WindowAddress& address);

/// "{scope}:{verb}", the name of one of this kind's events.
QString eventName(WindowKind kind, QStringView verb);

inline const QString kMainLabel = QStringLiteral("main");

} // namespace tarnwick
