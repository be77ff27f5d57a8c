// SPDX-License-Identifier: MIT
#include "app/routing/Routes.h"

#include "foundation/window/WindowTable.h"

#include <vector>

namespace tarnwick {
namespace {

using G = RouteGuard;
using L = RouteLayout;

Route route(const char16_t* key, const char16_t* pattern, RouteGuard guard, RouteLayout layout,
            const char16_t* placeholder = u"") {
    return Route{QString::fromUtf16(key), QString::fromUtf16(pattern), guard, layout,
                 QString::fromUtf16(placeholder)};
}

// The main window's routes, then one per window of the window table, in that table's order.
std::vector<Route> buildTable() {
    // Order matters: matchRoute takes the first route that matches, and these come before the
    // window routes and "root".
    std::vector<Route> routes{
        route(u"auth.root", u"/auth", G::GuestOnly, L::Auth),
        route(u"auth.login", u"/auth/login", G::GuestOnly, L::Auth, u"Sign in"),
        route(u"auth.register", u"/auth/register", G::GuestOnly, L::Auth, u"Create account"),
        route(u"home", u"/", G::None, L::ShellContent),
        route(u"room", u"/rooms/{roomId}", G::ActiveRoom, L::Shell),
        route(u"rooms", u"/rooms", G::SignedIn, L::ShellContent, u"Rooms"),
        route(u"chat", u"/chat", G::SignedIn, L::ShellContent, u"Chat"),
        route(u"conversation", u"/chat/{conversationId}", G::SignedIn, L::ShellContent, u"Chat"),
        route(u"profile", u"/profile/{userId}", G::SignedIn, L::ShellContent, u"Profile"),
        route(u"notifications", u"/notifications", G::SignedIn, L::ShellContent, u"Notifications"),
        route(u"wallet", u"/wallet", G::SignedIn, L::ShellContent, u"Wallet"),
        route(u"settings", u"/settings", G::SignedIn, L::ShellContent, u"Settings"),
        route(u"moderation", u"/moderation", G::SignedIn, L::ShellContent, u"Moderation"),
    };
    // The main window's entry is skipped, since its routes are the ones listed above.
    for (const WindowEntry& entry : windowTable()) {
        if (entry.kind == WindowKind::Main)
            continue;
        QString pattern = entry.routeStem.toString();
        // A per-room window's route takes the room id as a parameter, e.g. a stem plus
        // "/{roomId}".
        if (entry.perRoom)
            pattern += QStringLiteral("/{roomId}");
        // Window routes have no guard and no placeholder title, so pageSource returns an empty URL
        // for them.
        routes.push_back(Route{entry.routeKey.toString(), pattern, G::None, L::Window, {}});
    }
    // "root" shares the home route's path; listed last so "/" reports the key "home".
    routes.push_back(route(u"root", u"/", G::None, L::ShellContent));
    return routes;
}

const std::vector<Route>& table() {
    // Built once on first use; matchRoute stores pointers into this vector, and they stay valid
    // for the rest of the program.
    static const std::vector<Route> routes = buildTable();
    return routes;
}

// Compares segment by segment, a "{name}" segment capturing the given text: "/rooms/{roomId}"
// against "/rooms/42" gives roomId = "42". Empty segments are skipped, so "/rooms//42" also
// matches. `params` is written only on a full match.
bool matches(const Route& route, const QString& path, QVariantMap& params) {
    const QStringList wanted = route.pattern.split(u'/', Qt::SkipEmptyParts);
    const QStringList given = path.split(u'/', Qt::SkipEmptyParts);
    if (wanted.size() != given.size())
        return false;
    QVariantMap found;
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        const QString& part = wanted[i];
        if (part.startsWith(u'{') && part.endsWith(u'}'))
            found.insert(part.mid(1, part.size() - 2), given[i]);
        else if (part != given[i])
            return false;
    }
    params = found;
    return true;
}

bool isHome(const RouteMatch& match) {
    // "/" resolves to "home" since it comes first, but a match holding "root" is treated alike.
    return match.route && (match.route->key == u"home" || match.route->key == u"root");
}

QUrl shellPage(QStringView file) {
    return QUrl(QStringLiteral("qrc:/qt/qml/Tarnwick/App/qml/") + file.toString());
}

// The home screen lives in its own module, loaded on first use.
QUrl homePage() {
    return QUrl(QStringLiteral("qrc:/qt/qml/Tarnwick/Home/qml/HomeScreen.qml"));
}

} // namespace

std::span<const Route> routeTable() {
    return table();
}

QString normalizePath(QStringView path) {
    // Trims spaces, adds a leading slash and strips trailing ones: " rooms/42/ " becomes
    // "/rooms/42", and "" or "///" becomes "/".
    QString out = path.trimmed().toString();
    if (!out.startsWith(u'/'))
        out.prepend(u'/');
    while (out.size() > 1 && out.endsWith(u'/'))
        out.chop(1);
    return out;
}

RouteMatch matchRoute(QStringView path) {
    // The route stays null when nothing matches, which the router reports as not found, with the
    // normalized path kept.
    RouteMatch match{nullptr, normalizePath(path), {}};
    for (const Route& route : table()) {
        if (matches(route, match.path, match.params)) {
            match.route = &route;
            break;
        }
    }
    return match;
}

QUrl pageSource(const RouteMatch& match) {
    // An unknown route gets the not-found screen, home gets its own module, and a route with a
    // placeholder title gets the placeholder screen; anything else gets an empty URL.
    if (!match.route)
        return shellPage(u"NotFoundScreen.qml");
    if (isHome(match))
        return homePage();
    if (!match.route->placeholderTitle.isEmpty())
        return shellPage(u"PlaceholderScreen.qml");
    return {};
}

bool pageFillsArea(const RouteMatch& match) {
    return pageFillsArea(pageSource(match));
}

bool pageFillsArea(const QUrl& page) {
    // Only the home page fills the content area.
    return page == homePage();
}

GuardDecision decideGuard(const RouteMatch& match, SessionStatus account,
                          const std::optional<QString>& activeRoomId) {
    using Kind = GuardDecision::Kind;
    // An unknown path has no guard, so it is shown as not found rather than redirected.
    if (!match.route)
        return {};
    switch (match.route->guard) {
    case RouteGuard::None:
        return {};
    case RouteGuard::GuestOnly:
        // A signed-in user who opens a guest-only page lands on "/".
        if (account == SessionStatus::Authenticated)
            return {Kind::Redirect, QStringLiteral("/"), {}};
        // "/auth" itself only leads on to the sign-in screen.
        if (match.route->key == u"auth.root")
            return {Kind::Redirect, QStringLiteral("/auth/login"), {}};
        return {};
    case RouteGuard::SignedIn:
        // While the session is still initializing the page shows a splash instead of redirecting,
        // so the page asked for is not lost before the status is known.
        if (account == SessionStatus::Initializing)
            return {Kind::Splash, {}, {}};
        if (account == SessionStatus::Authenticated)
            return {};
        // `from` carries the normalized path asked for, e.g. "/wallet", when redirecting to the
        // sign-in page.
        return {Kind::Redirect, QStringLiteral("/auth/login"), match.path};
    case RouteGuard::ActiveRoom:
        // A room page opens only for the active room: with active room "42", "/rooms/42" passes
        // and "/rooms/7" goes to "/", as it does when there is no active room.
        if (activeRoomId && *activeRoomId == match.params.value(QStringLiteral("roomId")).toString())
            return {};
        return {Kind::Redirect, QStringLiteral("/"), {}};
    }
    return {};
}

} // namespace tarnwick
