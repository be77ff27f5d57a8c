// SPDX-License-Identifier: MIT
#include "HomeFixture.h"
#include "QmlWarningGuard.h"
#include "TestHttpServer.h"
#include "foundation/context/WindowContext.h"
#include "foundation/theme/Theme.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>

using namespace tarnwick;
using test::ScriptedReply;

namespace {

// Loads the home screen and the room card from QML into an offscreen window, with the window
// context pointed at a scripted local HTTP server, and checks what a user would meet: list counts,
// header texts, flag pictures, the error panel, hover tips and where clicks and keys go. Fixture
// builds a WindowContext over temporary storage, attaches it to a QQmlEngine, and show() creates a
// component into the window's content item. Tests then reach items by objectName through named().
// textShown and imageStatus walk the visual tree instead, so they also find popups and delegates.
// Several tests hold a QmlWarningGuard for their whole run and fail on any warning it collected.
const QUrl kHomeScreen(QStringLiteral("qrc:/qt/qml/Tarnwick/Home/qml/HomeScreen.qml"));
const QUrl kRoomCard(QStringLiteral("qrc:/qt/qml/Tarnwick/Home/qml/RoomCard.qml"));

// A text shown anywhere in the window, popups included (they live in the window's overlay).
bool textShown(QQuickItem* item, const QString& text) {
    // An invisible item ends the walk for its whole subtree, so text in a closed popup or hidden
    // panel never counts as shown.
    if (!item->isVisible())
        return false;
    // The match is exact and covers Text and any type inheriting it; a text embedded in a longer
    // string does not match.
    if (item->inherits("QQuickText") && item->property("text").toString() == text)
        return true;
    const QList<QQuickItem*> children = item->childItems();
    return std::ranges::any_of(children, [&](QQuickItem* child) { return textShown(child, text); });
}

/// A main window's context and engine against a local service, with an offscreen window to show
/// what the engine makes.
struct Fixture {
    test::TestHttpServer server;
    QTemporaryDir dir;
    // Members are built in declaration order, so the temporary directory exists before storage
    // takes a path in it. In reverse, root is destroyed first, before the window it is parented
    // into and the engine that made it.
    LocalStorage storage{dir.filePath(QStringLiteral("storage.json"))};
    AppEnvironment environment;
    std::unique_ptr<WindowContext> context;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;

    Fixture() {
        environment.storage = &storage;
        environment.settings.apiBaseUrl = server.baseUrl();
        context = std::make_unique<WindowContext>(environment, kMainLabel, QStringLiteral("/"));
        // English is set before the context is attached, so the first texts the screen binds are
        // the English ones the tests compare.
        context->languageStore().setLanguage(Language::En);
        context->attachTo(engine);
        // show() sizes each root to this, so every screen is laid out at 1000 by 640 unless a test
        // resizes it.
        window.resize(1000, 640);
    }

    /// Makes the component into the window; a failure is reported by the caller.
    QString show(const QUrl& url, const QVariantMap& properties = {}) {
        QQmlComponent component(&engine, url);
        // A component that fails to load or compile returns its error text here, and the caller
        // prints it through QVERIFY2.
        if (component.isError())
            return component.errorString();
        // Initial properties are set before the component completes, which lets the room card
        // receive its required values. reset() deletes any earlier root.
        root.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(properties)));
        if (!root)
            return component.errorString();
        // Parenting into the content item is what makes the item render and take mouse and key
        // events from the window; the explicit size stands in for anchors.
        root->setParentItem(window.contentItem());
        root->setSize(window.size());
        window.show();
        return {};
    }

    // findChild searches the QObject children of root, so it finds items declared in the screen's
    // own file; it returns nullptr when nothing has that name.
    template <class T = QQuickItem> T* named(const QString& name) const { return root->findChild<T*>(name); }
};

// Three zones for the screen: featured first, with no flag; sa, whose flag the first test expects
// at qrc flags/sa.svg; gulf, with no flag and a picture path on the test server that has no
// scripted answer, so its load fails.
QJsonArray zonesWithPictures(const QUrl& base) {
    QJsonObject gulf = test::zoneJson("gulf", "The Gulf", "الخليج", 2, 3);
    gulf.insert("flagCode", QJsonValue::Null);
    QUrl missing = base;
    missing.setPath(QStringLiteral("/media/zones/missing.png"));
    gulf.insert("imageUrl", missing.toString());
    QJsonObject featured = test::zoneJson("featured", "Featured", "المميزة", 2, 40);
    featured.insert("flagCode", QJsonValue::Null);
    return QJsonArray{featured, test::zoneJson("sa", "Saudi Arabia", "السعودية", 3, 1234), gulf};
}

QJsonArray roomsOfEveryKind() {
    // Room 1 is featured and carries a topic, room 2 is locked and room 3 is plain, so the list's
    // delegate shows each kind of badge.
    QJsonObject featured = test::roomJson(1, "ليالي الرياض", 5, 50);
    featured.insert("isFeatured", true);
    featured.insert("topic", "Evening talk");
    QJsonObject locked = test::roomJson(2, "The Gate Lounge");
    locked.insert("isLocked", true);
    return QJsonArray{featured, locked, test::roomJson(3, "Quiet Room")};
}

// Delegates have no QObject parent: walk the visual tree.
QVariant imageStatus(const QQuickItem* item, const QUrl& source) {
    // Requiring a status property keeps the match to image-like items, not any item that happens
    // to have a source. An invalid QVariant means no such item yet; its toInt() is 0, so a QTRY on
    // status 1 keeps waiting.
    if (item->property("source").toUrl() == source && item->metaObject()->indexOfProperty("status") >= 0)
        return item->property("status");
    for (const QQuickItem* child : item->childItems()) {
        if (const QVariant status = imageStatus(child, source); status.isValid())
            return status;
    }
    return {};
}

} // namespace

class HomeQmlTest : public QObject {
    Q_OBJECT

private slots:
    void homeScreenShowsTheDirectoryWithoutWarnings() {
        const test::QmlWarningGuard warnings;
        Fixture f;
        // Both routes are answered before show(), because the screen asks for zones and rooms as
        // soon as it is created.
        f.server.answer("GET /zones", ScriptedReply::json(200, zonesWithPictures(f.server.baseUrl())));
        f.server.answer("GET /rooms", ScriptedReply::json(200, test::roomPage(roomsOfEveryKind())));
        const QString failure = f.show(kHomeScreen);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        // QTRY because the lists fill only after the HTTP answers arrive through the event loop.
        QTRY_COMPARE(f.named("zoneList")->property("count").toInt(), 3);
        QTRY_COMPARE(f.named("roomList")->property("count").toInt(), 3);
        QCOMPARE(f.named("headerTitle")->property("text").toString(), QStringLiteral("Featured"));
        // The featured zone is left out of the total: sa's 1234 plus gulf's 3 gives 1237, while
        // counting featured's 40 would give 1277. The number goes through the system locale, so
        // the separator matches the machine.
        QCOMPARE(f.named("usersTotal")->property("text").toString(),
                 QStringLiteral("%1 Users").arg(QLocale::system().toString(1237)));
        // The square flag is drawn from its SVG, offscreen too.
        QTRY_COMPARE(imageStatus(f.root.get(), QUrl(QStringLiteral("qrc:/tarnwick/flags/sa.svg"))).toInt(),
                     1);
        // A picture the service does not have is given up for the window; the icon stands in.
        const auto* home = qvariant_cast<HomeScreenModel*>(f.root->property("home"));
        QVERIFY(home);
        // const_cast is needed because the pointer was cast out as const; row 2 is gulf, the third
        // zone.
        const QModelIndex gulf = const_cast<HomeScreenModel*>(home)->zones()->index(2);
        // QTRY because the picture is cleared only after the image load reports its failure.
        QTRY_COMPARE(gulf.data(ZoneListModel::PictureRole).toUrl(), QUrl());
        QCOMPARE(gulf.data(ZoneListModel::FallbackTextRole).toString(), QStringLiteral("🌍"));

        // The header is compared at once after the switch, so the title must follow the language
        // by binding, with no fetch.
        f.context->languageStore().setLanguage(Language::Ar);
        QCOMPARE(f.named("headerTitle")->property("text").toString(), QStringLiteral("المميزة"));
        // Image reports the missing picture itself; that one is expected, nothing else is.
        const QStringList unexpected =
            warnings.warnings().filter(QRegularExpression(QStringLiteral("^(?!.*missing\\.png)")));
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(u'\n')));
    }

    void failedListsShowTheErrorPanel() {
        const test::QmlWarningGuard warnings;
        Fixture f;
        f.server.answer("GET /zones", ScriptedReply::json(200, QJsonArray{}));
        // Zones succeed with an empty list while rooms fail with 404, so only the rooms side
        // should show an error.
        f.server.answer("GET /rooms", ScriptedReply::json(404, QJsonObject{{"requestId", "ref-1"}}));
        QVERIFY(f.show(kHomeScreen).isEmpty());
        QTRY_VERIFY(f.named("roomsError")->isVisible());
        // The error panel replaces the list rather than sitting over it.
        QVERIFY(!f.named("roomList")->isVisible());
        QVERIFY2(warnings.warnings().isEmpty(), qPrintable(warnings.warnings().join(u'\n')));
    }

    void headerTitleTakesTheRoomItNeeds() {
        Fixture f;
        f.server.answer("GET /zones", ScriptedReply::json(200, zonesWithPictures(f.server.baseUrl())));
        f.server.answer("GET /rooms", ScriptedReply::json(200, test::roomPage(roomsOfEveryKind())));
        QVERIFY(f.show(kHomeScreen).isEmpty());
        // A page is built before its area has its size, as a loader builds it.
        f.root->setSize({0, 0});
        QTRY_COMPARE(f.named("roomList")->property("count").toInt(), 3);
        f.root->setSize(f.window.size());
        // The title must recover a real width after the resize, not keep the width it got at zero
        // size.
        QTRY_VERIFY(f.named("headerTitle")->width() > 0);
        QTRY_VERIFY(!f.named("headerTitle")->property("truncated").toBool());

        // A longer title in its place takes the room it needs.
        auto* home = qvariant_cast<HomeScreenModel*>(f.root->property("home"));
        QVERIFY(home);
        f.context->languageStore().setLanguage(Language::Ar);
        // Arabic is set before selecting sa, so the new title is sa's Arabic name, a different
        // text in the same place.
        home->selectZone(QStringLiteral("sa"));
        QTRY_COMPARE(f.named("headerTitle")->property("text").toString(), QStringLiteral("السعودية"));
        QTRY_VERIFY(!f.named("headerTitle")->property("truncated").toBool());

        // Short of room the title gives way, the count does not.
        QQuickItem* count = f.named("roomCount");
        QVERIFY(count);
        // The sidebar width plus 140 leaves the header too little room for both title and room
        // count.
        f.root->setWidth(Theme::sidebarWidth() + 140);
        QTRY_VERIFY(f.named("headerTitle")->property("truncated").toBool());
        // The count keeps at least its implicit width, so its digits are never cut.
        QVERIFY(count->width() >= count->implicitWidth());
    }

    void hoverTipsTellWhatTheCardLeavesOut_data() {
        // Each row names the objectName of a card part and the tip text that hovering it should
        // show.
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("tip");
        QTest::newRow("online pill") << QStringLiteral("onlinePill") << "5 / 50";
        QTest::newRow("title") << QStringLiteral("roomTitle") << "Riyadh Nights";
        QTest::newRow("star") << QStringLiteral("favouriteButton") << "Add to favourites";
    }
    void hoverTipsTellWhatTheCardLeavesOut() {
        QFETCH(QString, target);
        QFETCH(QString, tip);
        Fixture f;
        QVERIFY(f.show(kRoomCard, {{"roomId", test::roomId(1)},
                                   {"title", "Riyadh Nights"},
                                   {"topic", "Songs every night"},
                                   {"featured", false},
                                   {"locked", true},
                                   {"online", true},
                                   {"onlineText", "5"},
                                   {"onlineTooltip", "5 / 50"},
                                   {"favourite", false}})
                    .isEmpty());
        // The card is given a row's height; show() made it as tall as the window.
        f.root->setHeight(64);
        // Mouse moves reach items only once the window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        QQuickItem* item = f.named(target);
        QVERIFY(item);
        // The tip must be absent before hovering, so the later check proves the hover made it.
        QVERIFY(!textShown(f.window.contentItem(), tip));
        // mapToScene gives window coordinates, which is what QTest::mouseMove expects.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseMove(&f.window, centre.toPoint());
        QTRY_VERIFY(textShown(f.window.contentItem(), tip));
        // Moving on closes it.
        QTest::mouseMove(&f.window, QPoint(f.window.width() - 1, f.window.height() - 1));
        QTRY_VERIFY(!textShown(f.window.contentItem(), tip));
    }

    void favouriteButtonKeepsItsClicksAndKeys() {
        const test::QmlWarningGuard warnings;
        Fixture f;
        const QString failure = f.show(kRoomCard, {{"roomId", test::roomId(1)},
                                                   {"title", "Riyadh Nights"},
                                                   {"topic", ""},
                                                   {"featured", true},
                                                   {"locked", true},
                                                   {"online", true},
                                                   {"onlineText", "5"},
                                                   {"onlineTooltip", "5 / 50"},
                                                   {"favourite", false}});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        f.root->setHeight(64);
        // Key clicks go to the focused item only in the active window, hence the activation and
        // wait.
        f.window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        // The old-style SIGNAL macro connects by signature, so these spies need no compile-time
        // signal pointer.
        QSignalSpy joins(f.root.get(), SIGNAL(joinRequested()));
        QSignalSpy toggles(f.root.get(), SIGNAL(favouriteToggled()));
        QQuickItem* star = f.named("favouriteButton");
        QVERIFY(star);

        // With the star focused, Space, Return and a click on its centre each toggle it: three
        // toggles and no join, so the star keeps its events from reaching the card.
        star->forceActiveFocus();
        QTest::keyClick(&f.window, Qt::Key_Space);
        QTest::keyClick(&f.window, Qt::Key_Return);
        const QPointF starCentre = star->mapToScene(QPointF(star->width() / 2, star->height() / 2));
        QTest::mouseClick(&f.window, Qt::LeftButton, {}, starCentre.toPoint());
        QCOMPARE(toggles.size(), 3);
        QCOMPARE(joins.size(), 0);

        // With the card itself focused, the same keys and a click at (120, 20), on the card but
        // off the star, each ask to join: three joins, and toggles stay at 3.
        f.root->forceActiveFocus();
        QTest::keyClick(&f.window, Qt::Key_Space);
        QTest::keyClick(&f.window, Qt::Key_Return);
        QTest::mouseClick(&f.window, Qt::LeftButton, {}, QPoint(120, 20));
        QCOMPARE(joins.size(), 3);
        QCOMPARE(toggles.size(), 3);
        QVERIFY2(warnings.warnings().isEmpty(), qPrintable(warnings.warnings().join(u'\n')));
    }
};

QTEST_MAIN(HomeQmlTest)
#include "tst_home_qml.moc"
