// SPDX-License-Identifier: MIT
#include "app/routing/Routes.h"

#include <array>

namespace tarnwick {
namespace {

using G = RouteGuard;
using L = RouteLayout;

const std::array<Route, 22>& table() {
    static const std::array<Route, 22> routes{{
        {QStringLiteral("auth.root"), QStringLiteral("/auth"), G::GuestOnly, L::Auth, {}},
        {QStringLiteral("auth.login"), QStringLiteral("/auth/login"), G::GuestOnly, L::Auth,
         QStringLiteral("Sign in")},
        {QStringLiteral("auth.register"), QStringLiteral("/auth/register"), G::GuestOnly, L::Auth,
         QStringLiteral("Create account")},
        {QStringLiteral("home"), QStringLiteral("/"), G::None, L::ShellContent, {}},
        {QStringLiteral("room"), QStringLiteral("/rooms/{roomId}"), G::ActiveRoom, L::Shell, {}},
        {QStringLiteral("rooms"), QStringLiteral("/rooms"), G::SignedIn, L::ShellContent,
         QStringLiteral("Rooms")},
        {QStringLiteral("chat"), QStringLiteral("/chat"), G::SignedIn, L::ShellContent,
         QStringLiteral("Chat")},
        {QStringLiteral("conversation"), QStringLiteral("/chat/{conversationId}"), G::SignedIn,
         L::ShellContent, QStringLiteral("Chat")},
        {QStringLiteral("profile"), QStringLiteral("/profile/{userId}"), G::SignedIn, L::ShellContent,
         QStringLiteral("Profile")},
        {QStringLiteral("notifications"), QStringLiteral("/notifications"), G::SignedIn, L::ShellContent,
         QStringLiteral("Notifications")},
        {QStringLiteral("wallet"), QStringLiteral("/wallet"), G::SignedIn, L::ShellContent,
         QStringLiteral("Wallet")},
        {QStringLiteral("settings"), QStringLiteral("/settings"), G::SignedIn, L::ShellContent,
         QStringLiteral("Settings")},
        {QStringLiteral("moderation"), QStringLiteral("/moderation"), G::SignedIn, L::ShellContent,
         QStringLiteral("Moderation")},
        {QStringLiteral("roomWindow"), QStringLiteral("/room-window/{roomId}"), G::None, L::Window, {}},
        {QStringLiteral("roomManagementWindow"),
         QStringLiteral("/room-management-window/{roomId}"),
         G::None,
         L::Window,
         {}},
        {QStringLiteral("accountWindow"),
         QStringLiteral("/room-account-window/{roomId}"),
         G::None,
         L::Window,
         {}},
        {QStringLiteral("meWindow"), QStringLiteral("/room-me-window/{roomId}"), G::None, L::Window, {}},
        {QStringLiteral("requestVoteWindow"),
         QStringLiteral("/room-vote-request-window/{roomId}"),
         G::None,
         L::Window,
         {}},
        {QStringLiteral("voteWindow"), QStringLiteral("/room-vote-window/{roomId}"), G::None, L::Window, {}},
        {QStringLiteral("warningWindow"),
         QStringLiteral("/room-warn-window/{roomId}"),
         G::None,
         L::Window,
         {}},
        {QStringLiteral("joinWindow"), QStringLiteral("/room-join-window"), G::None, L::Window, {}},
        // "root" shares the home route's path; listed last so "/" reports the key "home".
        {QStringLiteral("root"), QStringLiteral("/"), G::None, L::ShellContent, {}},
    }};
    return routes;
}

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
    QString out = path.trimmed().toString();
    if (!out.startsWith(u'/'))
        out.prepend(u'/');
    while (out.size() > 1 && out.endsWith(u'/'))
        out.chop(1);
    return out;
}

RouteMatch matchRoute(QStringView path) {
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
    return page == homePage();
}

GuardDecision decideGuard(const RouteMatch& match, SessionStatus account,
                          const std::optional<QString>& activeRoomId) {
    using Kind = GuardDecision::Kind;
    if (!match.route)
        return {};
    switch (match.route->guard) {
    case RouteGuard::None:
        return {};
    case RouteGuard::GuestOnly:
        if (account == SessionStatus::Authenticated)
            return {Kind::Redirect, QStringLiteral("/"), {}};
        // "/auth" itself only leads on to the sign-in screen.
        if (match.route->key == u"auth.root")
            return {Kind::Redirect, QStringLiteral("/auth/login"), {}};
        return {};
    case RouteGuard::SignedIn:
        if (account == SessionStatus::Initializing)
            return {Kind::Splash, {}, {}};
        if (account == SessionStatus::Authenticated)
            return {};
        return {Kind::Redirect, QStringLiteral("/auth/login"), match.path};
    case RouteGuard::ActiveRoom:
        if (activeRoomId && *activeRoomId == match.params.value(QStringLiteral("roomId")).toString())
            return {};
        return {Kind::Redirect, QStringLiteral("/"), {}};
    }
    return {};
}

} // namespace tarnwick
