// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/account/SessionStatus.h"

#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <optional>
#include <span>

namespace tarnwick {

/// Who may see a route.
enum class RouteGuard {
    None,
    GuestOnly,  ///< signed-in accounts go to "/"
    SignedIn,   ///< others go to "/auth/login", remembering where they came from
    ActiveRoom, ///< only while the window's active room is the route's room
};

/// How a route's content is framed.
enum class RouteLayout {
    Auth,         ///< frame, empty title bar, content centred
    ShellContent, ///< main shell with the toolbar above the page
    Shell,        ///< main shell without a page of its own
    Window,       ///< a secondary window's own layout
    NotFound,     ///< inside an error boundary
};

/// One row of the route table. `pattern` names identifiers as "{name}" segments.
struct Route {
    QString key;
    QString pattern;
    RouteGuard guard;
    RouteLayout layout;
    QString placeholderTitle; ///< for routes whose screen is not built yet; empty otherwise
};

/// The whole table, in matching order; the not-found route is not in it.
std::span<const Route> routeTable();

/// A path matched against the table, with its identifiers.
struct RouteMatch {
    const Route* route = nullptr; ///< null: no route matches (not found)
    QString path;                 ///< the normalized path
    QVariantMap params;
};

/// The QML page a window shows for a match: the route's own screen, the placeholder screen, or the
/// not-found view. Routes whose content lives elsewhere (the room tab, the windows) have none.
QUrl pageSource(const RouteMatch& match);
/// Whether the page fills the content area edge to edge and scrolls itself (the home screen);
/// every other page sits in a padded scroll area.
bool pageFillsArea(const RouteMatch& match);
/// The same for a page by its source, so a view can frame the page it shows while the next loads.
bool pageFillsArea(const QUrl& page);

/// Adds the leading "/" a path may lack and drops a trailing one (except for the root).
QString normalizePath(QStringView path);
RouteMatch matchRoute(QStringView path);

/// What a window shows for a route: the route, the splash while the account is not known yet,
/// or a redirect that replaces the history entry.
struct GuardDecision {
    enum class Kind { Show, Splash, Redirect } kind = Kind::Show;
    QString redirectTo;
    QString from; ///< for sign-in redirects: the path the user wanted
};

GuardDecision decideGuard(const RouteMatch& match, SessionStatus account,
                          const std::optional<QString>& activeRoomId);

} // namespace tarnwick
