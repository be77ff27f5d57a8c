// SPDX-License-Identifier: MIT
#include "app/routing/Router.h"
#include "app/routing/Routes.h"
#include "foundation/window/WindowTable.h"

#include <QSignalSpy>
#include <QTest>
#include <algorithm>

using namespace tarnwick;

// Tests route matching, guard decisions, page lookup and the Router's history and redirects, using
// only the route and window tables.
class RoutesTest : public QObject {
    Q_OBJECT

private slots:
    // The "key" column is empty where no route should match. The rows show the path normalising
    // rules: an empty path and "/" both mean home, the leading slash is optional, a trailing slash
    // is ignored, case matters, and an extra segment matches nothing.
    void matchesPathsToRoutes_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("key"); // empty: not found
        QTest::addColumn<QVariantMap>("params");
        QTest::newRow("root") << "/"
                              << "home" << QVariantMap{};
        QTest::newRow("empty") << ""
                               << "home" << QVariantMap{};
        QTest::newRow("no leading slash") << "wallet"
                                          << "wallet" << QVariantMap{};
        QTest::newRow("trailing slash") << "/wallet/"
                                        << "wallet" << QVariantMap{};
        QTest::newRow("room") << "/rooms/r-1"
                              << "room" << QVariantMap{{"roomId", "r-1"}};
        QTest::newRow("rooms") << "/rooms"
                               << "rooms" << QVariantMap{};
        QTest::newRow("my profile") << "/profile/me"
                                    << "profile" << QVariantMap{{"userId", "me"}};
        QTest::newRow("room window") << "/room-window/abc"
                                     << "roomWindow" << QVariantMap{{"roomId", "abc"}};
        QTest::newRow("join window") << "/room-join-window"
                                     << "joinWindow" << QVariantMap{};
        QTest::newRow("unknown") << "/nowhere"
                                 << "" << QVariantMap{};
        QTest::newRow("too deep") << "/rooms/a/b"
                                  << "" << QVariantMap{};
        QTest::newRow("case matters") << "/Wallet"
                                      << "" << QVariantMap{};
    }
    // When no route matches, the key is compared against an empty string, and the parameters must
    // also be empty.
    void matchesPathsToRoutes() {
        QFETCH(QString, path);
        QFETCH(QString, key);
        QFETCH(QVariantMap, params);
        const RouteMatch match = matchRoute(path);
        QCOMPARE(match.route ? match.route->key : QString(), key);
        QCOMPARE(match.params, params);
    }

    void guardsDecide_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("account");
        QTest::addColumn<QString>("activeRoom");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("target");
        // Enum values are stored as ints so that the data columns and the int QFETCH variables
        // line up.
        const int init = int(SessionStatus::Initializing), in = int(SessionStatus::Authenticated),
                  out = int(SessionStatus::Unauthenticated);
        const int show = int(GuardDecision::Kind::Show), splash = int(GuardDecision::Kind::Splash),
                  redirect = int(GuardDecision::Kind::Redirect);
        // The rows show the guard rules. Guarded pages redirect a signed-out user to sign-in and
        // show the splash while the session initializes. Auth pages send a signed-in user home,
        // and "/auth" redirects either way. A room tab shows only for the active room's id,
        // whatever the session state. Window routes are open even while initializing.
        QTest::newRow("wallet signed out") << "/wallet" << out << "" << redirect << "/auth/login";
        QTest::newRow("wallet initializing") << "/wallet" << init << "" << splash << "";
        QTest::newRow("wallet signed in") << "/wallet" << in << "" << show << "";
        QTest::newRow("login signed in") << "/auth/login" << in << "" << redirect << "/";
        QTest::newRow("login signed out") << "/auth/login" << out << "" << show << "";
        QTest::newRow("auth root") << "/auth" << out << "" << redirect << "/auth/login";
        QTest::newRow("auth root signed in") << "/auth" << in << "" << redirect << "/";
        QTest::newRow("active room") << "/rooms/a" << out << "a" << show << "";
        QTest::newRow("other room") << "/rooms/b" << out << "a" << redirect << "/";
        QTest::newRow("no room") << "/rooms/b" << out << "" << redirect << "/";
        QTest::newRow("window routes are open") << "/room-me-window/a" << init << "" << show << "";
    }
    void guardsDecide() {
        QFETCH(QString, path);
        QFETCH(int, account);
        QFETCH(QString, activeRoom);
        QFETCH(int, kind);
        QFETCH(QString, target);
        // An empty activeRoom cell stands for no active room and becomes nullopt.
        const GuardDecision decision =
            decideGuard(matchRoute(path), SessionStatus(account),
                        activeRoom.isEmpty() ? std::nullopt : std::optional<QString>(activeRoom));
        QCOMPARE(int(decision.kind), kind);
        QCOMPARE(decision.redirectTo, target);
    }

    // The Router gets no account status here, yet "/wallet" still redirects, so its starting
    // status counts as signed out. The redirect replaces the requested entry instead of stacking
    // on it: history holds two paths, while from() keeps "/wallet".
    void signedOutWalletLandsOnSignInReplacingTheEntry() {
        Router router(QStringLiteral("/"));
        router.navigate(QStringLiteral("/wallet"));
        QCOMPARE(router.path(), QStringLiteral("/auth/login"));
        QCOMPARE(router.routeKey(), QStringLiteral("auth.login"));
        QCOMPARE(router.from(), QStringLiteral("/wallet"));
        QCOMPARE(router.placeholderTitle(), QStringLiteral("Sign in"));
        QCOMPARE(router.history(), (QStringList{QStringLiteral("/"), QStringLiteral("/auth/login")}));
    }

    // The room tab row expects an empty page source and no area filling.
    void pagesComeFromTheTable_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("fillsArea");
        QTest::newRow("home") << "/"
                              << "qrc:/qt/qml/Tarnwick/Home/qml/HomeScreen.qml" << true;
        QTest::newRow("placeholder") << "/wallet"
                                     << "qrc:/qt/qml/Tarnwick/App/qml/PlaceholderScreen.qml" << false;
        QTest::newRow("not found") << "/nowhere"
                                   << "qrc:/qt/qml/Tarnwick/App/qml/NotFoundScreen.qml" << false;
        QTest::newRow("room tab") << "/rooms/a"
                                  << "" << false;
    }
    // pageFillsArea is checked twice, once on the match and once on the page URL alone, and both
    // must give the same answer.
    void pagesComeFromTheTable() {
        QFETCH(QString, path);
        QFETCH(QString, page);
        QFETCH(bool, fillsArea);
        const RouteMatch match = matchRoute(path);
        QCOMPARE(pageSource(match), QUrl(page));
        QCOMPARE(pageFillsArea(match), fillsArea);
        // Views frame the page they show by its source.
        QCOMPARE(pageFillsArea(QUrl(page)), fillsArea);
    }

    // The two tables agree: each window's route leads to that window's route-table row and back,
    // and every window row of the route table belongs to a window.
    void windowRoutesComeFromTheWindowTable() {
        // Per-room windows get the sample room id "r-1"; other windows get an empty id. The main
        // window's route must match home, and parseRoute must give no window address for it.
        for (const WindowEntry& entry : windowTable()) {
            const WindowAddress address{entry.kind, entry.perRoom ? QStringLiteral("r-1") : QString()};
            const RouteMatch match = matchRoute(routeFor(address));
            QVERIFY2(match.route, qPrintable(routeFor(address)));
            if (entry.kind == WindowKind::Main) {
                QCOMPARE(match.route->key, QStringLiteral("home"));
                QCOMPARE(parseRoute(match.path), std::nullopt);
                continue;
            }
            QCOMPARE(match.route->key, entry.routeKey.toString());
            QCOMPARE(match.route->layout, RouteLayout::Window);
            QCOMPARE(match.route->guard, RouteGuard::None);
            // The round trip from address to route path and back must give the same address, room
            // id included.
            QCOMPARE(parseRoute(match.path), std::optional(address));
        }
        // The reverse direction: any route with the Window layout must belong to some non-main
        // window entry, and any other layout must not.
        for (const Route& route : routeTable()) {
            const bool isWindow = std::ranges::any_of(windowTable(), [&](const WindowEntry& entry) {
                return entry.kind != WindowKind::Main && entry.routeKey == route.key;
            });
            QCOMPARE(isWindow, route.layout == RouteLayout::Window);
        }
        // Shell routes belong to the main window, never to a window of their own.
        QCOMPARE(parseRoute(u"/wallet"), std::nullopt);
        QCOMPARE(parseRoute(u"/rooms/r-1"), std::nullopt);
    }

    // An unknown path is kept as given and flagged as not found, not redirected.
    void unknownRouteIsNotFound() {
        Router router(QStringLiteral("/nowhere"));
        QVERIFY(router.notFound());
        QCOMPARE(router.path(), QStringLiteral("/nowhere"));
    }

    // Changing a guard input re-runs the guard for the current route. While initializing, the
    // settings page shows the splash. Signing in clears the splash and keeps the route. Signing
    // out then redirects to sign-in. The spy counts exactly one changed signal for each of those
    // two status changes.
    void guardInputsRecheckTheCurrentRoute() {
        Router router(QStringLiteral("/"));
        router.setAccountStatus(SessionStatus::Initializing);
        router.navigate(QStringLiteral("/settings"));
        QVERIFY(router.showSplash());
        QSignalSpy spy(&router, &Router::changed);
        router.setAccountStatus(SessionStatus::Authenticated);
        QVERIFY(!router.showSplash());
        QCOMPARE(router.routeKey(), QStringLiteral("settings"));
        router.setAccountStatus(SessionStatus::Unauthenticated);
        QCOMPARE(router.path(), QStringLiteral("/auth/login"));
        QCOMPARE(spy.size(), 2);

        router.setActiveRoomId(QStringLiteral("a"));
        router.navigate(QStringLiteral("/rooms/a"));
        QCOMPARE(router.routeKey(), QStringLiteral("room"));
        // Clearing the active room while its tab is shown sends the router home.
        router.setActiveRoomId(std::nullopt); // the room ended
        QCOMPARE(router.path(), QStringLiteral("/"));
    }

    // back() drops the current entry, so history shrinks back to just "/".
    void backReturnsToThePreviousEntry() {
        Router router(QStringLiteral("/"));
        router.navigate(QStringLiteral("/nowhere"));
        router.back();
        QCOMPARE(router.path(), QStringLiteral("/"));
        QCOMPARE(router.history(), QStringList{QStringLiteral("/")});
    }
};

// QTEST_GUILESS_MAIN creates only a core application object, since these tests need no widgets or
// windows.
QTEST_GUILESS_MAIN(RoutesTest)
#include "tst_routes.moc"
