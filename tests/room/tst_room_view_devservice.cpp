// SPDX-License-Identifier: MIT
// The room window's page, drawn offscreen, in a room of the local service that another client talks
// in: what the views show, and that they keep their delegates while the chat grows and the theme
// changes.
#include "../foundation/hub/HubTestSupport.h"
#include "DevserviceWindow.h"
#include "FakeWindowSystem.h"
#include "QmlWarningGuard.h"
#include "ServiceFixture.h"
#include "controls/emoji/EmojiImageProvider.h"
#include "foundation/context/WindowContext.h"
#include "room/screen/RoomScreen.h"
#include "room/timeline/ChatLineItem.h"
#include "room/window/RoomWindow.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace tarnwick;
using namespace tarnwick::test;
using devservice::test::ServiceFixture;

namespace {

// Depth-first search that checks the root before its children, in childItems order, and returns
// the first item whose objectName equals name, or nullptr if none does. The test uses it to reach
// QML items by objectName without depending on how the page nests them.
QQuickItem* findNamed(QQuickItem* root, const QString& name) {
    if (root->objectName() == name)
        return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findNamed(child, name))
            return found;
    }
    return nullptr;
}

// Calls the list's invokable itemAtIndex through the meta-object system. item starts as nullptr
// and stays so if no delegate exists at index or the call does not go through, which lets
// QTRY_VERIFY wait on it until the row is created.
QQuickItem* itemAt(QQuickItem* list, int index) {
    QQuickItem* item = nullptr;
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, index));
    return item;
}

// Every text shown under an item, in tree order.
QStringList textsUnder(QQuickItem* root) {
    QStringList out;
    // An item adds its text only if it is both a QQuickText and visible. Its children are walked
    // either way, so texts further down are still collected.
    if (root->inherits("QQuickText") && root->isVisible())
        out << root->property("text").toString();
    for (QQuickItem* child : root->childItems())
        out << textsUnder(child);
    return out;
}

/// A room window of the program on a fake desktop, its page drawn in an offscreen window.
struct RoomView {
    // Holds the recorded window calls and options that the program's window code sees through
    // environment.windows.
    FakeWindowSystem system;
    QTemporaryDir dir;
    // Initialised from dir, so dir must stay declared above storage. Each RoomView gets its own
    // storage.json in a fresh temporary directory.
    LocalStorage storage{dir.filePath(QStringLiteral("storage.json"))};
    AppEnvironment environment;
    // main is the main window's context, which hands the join answer over. room is the room
    // window's context, built on the same environment.
    std::unique_ptr<WindowContext> main;
    std::unique_ptr<WindowContext> room;
    std::unique_ptr<QQmlEngine> engine;
    // Holds the page: open() parents the page to this window's contentItem, and item() searches
    // from there.
    QQuickWindow window;
    std::unique_ptr<QQuickItem> page;
    // Not owned. open() fills it with the engine's RoomWindow singleton, and it stays nullptr
    // until then.
    RoomWindow* roomWindow = nullptr;

    RoomView(ServiceFixture& f, const QJsonObject& joined) {
        // Dereferenced without a check, so joined must decode into a JoinResponse.
        const JoinResponse answer = *JoinResponse::decode(joined);
        environment.windows = &system;
        environment.storage = &storage;
        // The program's API base is the ServiceFixture's base plus /api/v1, so every request goes
        // to the local service that the fixture runs.
        environment.settings.apiBaseUrl = f.base() + QStringLiteral("/api/v1");
        // The main context's handover is started before it opens the room window. The 7 passed
        // with the answer is what the room window tests read back as avatarIndex.
        main = std::make_unique<WindowContext>(environment, kMainLabel, QStringLiteral("/"));
        main->roomHandover().start();
        (void)main->roomHandover().openRoomWindow(answer, 7);
        // Label and route come from the same Room kind and room id the handover opened a window
        // for, so this context stands for that window.
        room = std::make_unique<WindowContext>(environment, labelFor({WindowKind::Room, answer.roomId}),
                                               routeFor({WindowKind::Room, answer.roomId}));
        // English is set before the page starts, so texts compared later, such as the presence
        // line, read in English.
        room->translator().setLanguage(Language::En);
        room->page().start();
        engine = std::make_unique<QQmlEngine>();
        // The room context is attached before any component is created on this engine, so the
        // page's QML can see what the context provides from its first evaluation.
        room->attachTo(*engine);
        // As the host gives every window's engine.
        engine->addImageProvider(QStringLiteral("emoji"), new EmojiImageProvider);
        // open() gives the page this same size.
        window.resize(1150, 740);
    }
    ~RoomView() {
        // Members are destroyed in reverse declaration order. Resetting page, then engine, here
        // removes the QML objects and their engine first, while the window, the contexts the
        // engine was attached to, and the storage still exist.
        page.reset();
        engine.reset();
    }

    bool open() {
        // Each step that cannot complete returns false: the page never reaching In within
        // qWaitFor's default time, the component failing, a missing singleton, or the hub not
        // settling.
        if (!QTest::qWaitFor([&] { return room->page().state() == WindowPage::State::In; }))
            return false;
        QQmlComponent component(engine.get(),
                                QUrl(QStringLiteral("qrc:/qt/qml/Tarnwick/Room/qml/RoomPage.qml")));
        // component.create() gives nullptr when the QML fails to load, and qobject_cast gives
        // nullptr when the root is not a QQuickItem. In both cases the component's errors are
        // printed.
        page.reset(qobject_cast<QQuickItem*>(component.create()));
        if (!page) {
            qWarning() << component.errorString();
            return false;
        }
        // Parenting to contentItem makes the page visible in the window and reachable by item(),
        // which searches from contentItem.
        page->setParentItem(window.contentItem());
        page->setSize(window.size());
        window.show();
        // Looks up the RoomWindow singleton registered under Tarnwick.Room 1.0 in this engine, so
        // the test drives the same instance the page shows.
        roomWindow = engine->singletonInstance<RoomWindow*>(qmlTypeId("Tarnwick.Room", 1, 0, "RoomWindow"));
        // open() reports success only once the hub is Connected and the participants have finished
        // loading, waiting up to kHubNetworkWaitMs. Counts compared afterwards therefore do not
        // see a half-loaded member list.
        return roomWindow && QTest::qWaitFor(
                                 [&] {
                                     return roomWindow->hub()->status() == RoomHub::Status::Connected &&
                                            roomWindow->hub()->participantsLoaded() &&
                                            !roomWindow->hub()->loadingParticipants();
                                 },
                                 kHubNetworkWaitMs);
    }
    // Searches only under the window's content and returns nullptr when nothing has that
    // objectName.
    QQuickItem* item(const QString& name) { return findNamed(window.contentItem(), name); }
    // Dereferences item(list) directly, so the named list must already exist when count is called.
    int count(const QString& list) { return item(list)->property("count").toInt(); }
};

// Every message in this file is sent with this style: not bold, an empty colour string, size 15.
const ChatTextStyle kStyle{.bold = false, .color = QString(), .size = 15};

} // namespace

class RoomViewDevserviceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ServiceFixture> f;
    // Kept optional so init() can start a fresh guard for each test and cleanup() can end it after
    // reading its warnings.
    std::optional<QmlWarningGuard> m_warnings;

private slots:
    void init() {
        f = std::make_unique<ServiceFixture>();
        // Emplaced after the fixture, so collection starts when each test begins.
        m_warnings.emplace();
    }
    void cleanup() {
        // The fixture is released while the guard is still collecting, so warnings printed during
        // its shutdown are filtered along with the rest.
        f.reset();
        // Only what the views said counts; the network and audio speak for themselves.
        QStringList warnings = m_warnings->warnings();
        // Drops every warning that does not contain "qrc:/", which leaves only those from QML
        // loaded out of the resources.
        warnings.removeIf([](const QString& w) { return !w.contains(QStringLiteral("qrc:/")); });
        m_warnings.reset();
        // Any remaining QML warning fails the test, and all of them are printed one per line.
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
    }

    void theViewsFollowTheRoomAndKeepTheirDelegates() {
        // Alpha is the user whose room window is drawn. Bravo joins the same room through a
        // separate client below.
        RoomView view(*f, f->joinGuest(QStringLiteral("Alpha")));
        QVERIFY(view.open());
        Window bravo(*f, f->joinGuest(QStringLiteral("Bravo")));
        bravo->start();
        // Bravo must be Connected before anything is counted, or the member count could be taken
        // without Bravo.
        QVERIFY(QTest::qWaitFor([&] { return bravo->status() == RoomHub::Status::Connected; },
                                kHubNetworkWaitMs));
        RoomScreen& screen = *view.roomWindow->screen();
        // Waits until Alpha's screen knows Bravo under Bravo's own id.
        QTRY_VERIFY_WITH_TIMEOUT(screen.person(bravo.store.meId()), kHubNetworkWaitMs);

        // The members list shows everyone, the status line counts them.
        const int people = static_cast<int>(view.roomWindow->hub()->participants()->size());
        QTRY_COMPARE_WITH_TIMEOUT(view.count("membersList"), people, kHubNetworkWaitMs);
        // Checked once, without waiting, after the list count matches: the presence text must
        // already show the same number.
        QCOMPARE(view.item("presence")->property("text").toString(), QStringLiteral("%1 online").arg(people));

        // A line from Bravo shows with Bravo's name, its time and its smiley as a picture.
        QVERIFY(settled(bravo->sendMessage(QStringLiteral("Hello 👋 there"), kStyle))->has_value());
        QQuickItem* timeline = view.item("timeline");
        // Alpha's and Bravo's joins take rows 0 and 1, so Bravo's line is row 2.
        QTRY_COMPARE_WITH_TIMEOUT(screen.timelineModel().count(), 3,
                                  kHubNetworkWaitMs); // joins, then the line
        // The model row can exist before its delegate does, so the test waits for the delegate
        // item itself.
        QTRY_VERIFY_WITH_TIMEOUT(itemAt(timeline, 2), kHubNetworkWaitMs);
        QQuickItem* first = itemAt(timeline, 2);
        // The delegate must be a ChatLineItem; otherwise the cast gives nullptr and the test stops
        // here.
        auto* line = qobject_cast<ChatLineItem*>(first);
        QVERIFY(line);
        QCOMPARE(line->author(), QStringLiteral("Bravo"));
        QVERIFY(!line->time().isEmpty());
        QVERIFY(line->bodyText());
        // Exactly one emoji cluster is found in the body, the waving hand; the other words stay
        // plain text.
        QCOMPARE(line->bodyText()->emoji().size(), 1);
        QCOMPARE(line->bodyText()->emoji().first().cluster, QStringLiteral("👋"));

        // More lines and a change of theme reuse what is there.
        QVERIFY(settled(bravo->sendMessage(QStringLiteral("second"), kStyle))->has_value());
        QTRY_COMPARE_WITH_TIMEOUT(screen.timelineModel().count(), 4, kHubNetworkWaitMs);
        view.room->theme().setDark(true);
        // Lets the new row and the theme change reach the view before the delegate is compared.
        QCoreApplication::processEvents();
        // The same pointer at row 2 means neither the fourth row nor the dark theme rebuilt that
        // delegate.
        QCOMPARE(itemAt(timeline, 2), first);

        // A private line gives a tab with its badge.
        QVERIFY(
            settled(bravo->sendPrivate(view.roomWindow->session()->meId(), QStringLiteral("psst"), kStyle))
                ->has_value());
        QTRY_VERIFY_WITH_TIMEOUT(view.item("privateTab"), kHubNetworkWaitMs);
        // A visible text of exactly "1" under the tab counts one private line.
        QVERIFY(textsUnder(view.item("privateTab")).contains(QStringLiteral("1")));
    }
};

// Creates the GUI application object that QQuickWindow needs, then runs each slot with init and
// cleanup around it.
QTEST_MAIN(RoomViewDevserviceTest)
#include "tst_room_view_devservice.moc"
