// SPDX-License-Identifier: MIT
#pragma once

#include <QFlags>
#include <QSize>
#include <QString>
#include <QStringView>
#include <optional>
#include <span>

namespace tarnwick {

/// Every window of the program: the main window, and those a page can open.
enum class WindowKind { Main, Room, Join, RoomManagement, Account, Me, VoteRequest, Vote, Warning };

/// Where a window's session comes from and to whom it reports.
enum class WindowOwner { None, Main, RoomWindow, ManagementWindow };

enum class TitleButton { Minimize = 0x1, Maximize = 0x2, Close = 0x4 };
Q_DECLARE_FLAGS(TitleButtons, TitleButton)
Q_DECLARE_OPERATORS_FOR_FLAGS(TitleButtons)

/// What a window does once its context exists, before its page is shown.
enum class BootStep {
    AnswerWindows, ///< the main window: hands joined sessions to room windows, targets to the join window
    AskForSession, ///< every other window: the ready/session exchange with the window it borrows from
};

/// One row of the window table: everything that differs between kinds of window, so the host
/// and the pages never decide by comparing labels.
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
    QStringView frame;  ///< the window's QML (chrome and page area), as a qrc URL
    QStringView page;   ///< the QML its page area shows, as a qrc URL
    BootStep boot;
    QStringView titleMark; ///< an emoji before the title in the title bar; empty for none
};

std::span<const WindowEntry> windowTable();
const WindowEntry& windowEntry(WindowKind kind);

/// A window of the table with the room it belongs to (empty for the main and join windows).
struct WindowAddress {
    WindowKind kind;
    QString roomId;

    friend bool operator==(const WindowAddress&, const WindowAddress&) = default;
};

QString labelFor(const WindowAddress& address);
QString routeFor(const WindowAddress& address);
/// The window a route belongs to; none for the main window's routes (every route of its shell)
/// and for unknown ones.
std::optional<WindowAddress> parseRoute(QStringView route);

/// The native owner's label; none for a window without an owner.
std::optional<QString> ownerLabelFor(const WindowAddress& address);
/// The window that answers this window's ready message.
QString sessionSourceLabelFor(const WindowAddress& address);

/// "{scope}:{verb}", the name of one of this kind's events.
QString eventName(WindowKind kind, QStringView verb);

inline const QString kMainLabel = QStringLiteral("main");

} // namespace tarnwick
