// SPDX-License-Identifier: MIT
#include "HandoverFixture.h"
#include "QmlWarningGuard.h"
#include "controls/emoji/EmojiImageProvider.h"
#include "foundation/handover/JoinLauncher.h"
#include "host/HostConfig.h"
#include "host/ViewProbe.h"
#include "host/WindowHost.h"
#include "room/join/JoinForm.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tarnwick;

namespace {

using test::joinAnswer;
using test::kRoom;

} // namespace

/// Real windows on the offscreen platform, each with its own engine and context.
class WindowHostTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls init before each test function. Every case therefore starts with a fresh
    // storage object, environment and host, with only the main window open.
    void init() {
        QVERIFY(m_dir.isValid());
        m_storage = std::make_unique<LocalStorage>(m_dir.filePath(QStringLiteral("storage.json")));
        // The environment keeps a raw pointer to the storage, which m_storage owns, so the storage
        // must outlive the host.
        m_environment = AppEnvironment{.settings = buildHostConfig(compiledSettings())->settings,
                                       .storage = m_storage.get(),
                                       .systemLanguage = QStringLiteral("en-US")};
        m_host = std::make_unique<WindowHost>(m_environment);
        QVERIFY(m_host->createMain(QStringLiteral("Tarnwick")));
    }
    // The host is reset first because its environment points at the storage. Resetting the storage
    // first would leave the host holding a dangling pointer while its windows are torn down.
    void cleanup() {
        m_host.reset();
        m_storage.reset();
    }

    // Opening the join page from the main window creates a window labelled room-join. The QTRY
    // macros poll the event loop until the page reaches its In state and its QML item exists,
    // because both arrive asynchronously. The guard gathers QML warnings for the whole case, and
    // any warning fails it at the end.
    void joinWindowShowsItsFormAndFitsItsContent() {
        test::QmlWarningGuard guard;
        WindowContext& main = *m_host->find(kMainLabel)->context;
        openJoin(main, {kRoom, QStringLiteral("Lobby")});
        OpenWindow* join = m_host->find(QStringLiteral("room-join"));
        QVERIFY(join);
        QTRY_COMPARE(join->context->page().state(), WindowPage::State::In);
        QTRY_VERIFY(findObject<QQuickItem>(join->window->contentItem(), "joinPage"));
        const QQuickItem* page = findObject<QQuickItem>(join->window->contentItem(), "joinPage");
        // The page exposes its JoinForm as a QObject property. Switching the form's mode below is
        // how the test makes the content grow.
        auto* form = qvariant_cast<JoinForm*>(page->property("form"));
        QVERIFY(form);
        QCOMPARE(join->window->title(), QStringLiteral("Lobby - Login"));
        QCOMPARE(join->window->width(), 355);
        // The window is as tall as its content, and grows with the registered mode's two fields.
        QTRY_VERIFY(join->window->height() != 300);
        const int guestHeight = join->window->height();
        form->setMode(JoinForm::Mode::Registered);
        // Registered mode adds fields, so the fitted height must rise above the guest height
        // measured just before.
        QTRY_VERIFY(join->window->height() > guestHeight);
        QVERIFY2(guard.warnings().isEmpty(), qPrintable(guard.warnings().join(u'\n')));
    }

    // Handing over a join answer creates the room window, labelled room- plus the room id. Handing
    // over the same answer again finds that label taken and only focuses the existing window,
    // which the last line checks.
    void joinAnswerReachesTheRoomWindowOnce() {
        test::QmlWarningGuard guard;
        WindowContext& main = *m_host->find(kMainLabel)->context;
        QCOMPARE(main.roomHandover().openRoomWindow(joinAnswer(), 3), OpenOutcome::Created);
        OpenWindow* room = m_host->find(QStringLiteral("room-") + kRoom);
        QVERIFY(room);
        QCOMPARE(room->window->title(), QStringLiteral("Lobby"));
        // Room windows are top-level, with no transient parent and no Tool flag. The owned windows
        // tested below differ on both points.
        QCOMPARE(room->window->size(), QSize(1150, 740));
        QCOMPARE(room->window->minimumSize(), QSize(820, 560));
        QVERIFY(room->window->isVisible());
        QVERIFY(!room->window->transientParent());
        QVERIFY(!room->window->flags().testFlag(Qt::Tool));
        QTRY_COMPARE(room->context->page().state(), WindowPage::State::In);
        // The frame shows the page its row of the window table names.
        const QQuickItem* content = findObject<QQuickItem>(room->window->contentItem(), "windowContent");
        QVERIFY(content);
        QCOMPARE(content->property("source").toUrl(), QUrl(windowEntry(WindowKind::Room).page.toString()));
        // The page must hold exactly the answer that was handed over.
        QCOMPARE(room->context->page().joinResponse(), std::optional(joinAnswer()));
        QVERIFY2(guard.warnings().isEmpty(), qPrintable(guard.warnings().join(u'\n')));
        QCOMPARE(main.roomHandover().openRoomWindow(joinAnswer(), 3), OpenOutcome::Focused);
    }

    // Each engine owns its own provider, as the differing provider pointers show, but the emoji
    // images behind both providers are one shared object. The id 18/1f600 is requested at size 18
    // and comes back 18 by 18.
    void everyWindowServesEmojiPicturesFromOneCache() {
        WindowContext& main = *m_host->find(kMainLabel)->context;
        QVERIFY(main.roomHandover().openRoomWindow(joinAnswer(), 0));
        QQmlEngine& mainEngine = *m_host->find(kMainLabel)->engine;
        QQmlEngine& roomEngine = *m_host->find(QStringLiteral("room-") + kRoom)->engine;
        QVERIFY(emojiImagesOf(mainEngine));
        QCOMPARE(emojiImagesOf(mainEngine), emojiImagesOf(roomEngine));
        QVERIFY(mainEngine.imageProvider(QStringLiteral("emoji")) !=
                roomEngine.imageProvider(QStringLiteral("emoji")));
        QCOMPARE(emojiImagesOf(roomEngine)->image(QStringLiteral("18/1f600")).size(), QSize(18, 18));
    }

    // A Me window opened through the room window's service belongs to that room window. It gets
    // the room window as transient parent, is a frameless Tool window, and has equal minimum and
    // maximum sizes, so it cannot be resized.
    void ownedWindowHasNoTaskbarEntryAndItsOwnerAsParent() {
        WindowContext& main = *m_host->find(kMainLabel)->context;
        QVERIFY(main.roomHandover().openRoomWindow(joinAnswer(), 0));
        WindowService& room = m_host->find(QStringLiteral("room-") + kRoom)->context->windows();
        QCOMPARE(room.openOrFocus(labelFor({WindowKind::Me, kRoom}),
                                  WindowOptions::forWindow({WindowKind::Me, kRoom}, QStringLiteral("Me"))),
                 OpenOutcome::Created);
        const OpenWindow* me = m_host->find(labelFor({WindowKind::Me, kRoom}));
        QVERIFY(me);
        QCOMPARE(me->window->transientParent(), m_host->find(QStringLiteral("room-") + kRoom)->window);
        QVERIFY(me->window->flags().testFlag(Qt::Tool));
        QVERIFY(me->window->flags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(me->window->minimumSize(), QSize(327, 600));
        QCOMPARE(me->window->maximumSize(), QSize(327, 600));
        // Owned windows cannot be maximized, also not through the window service.
        me->context->windows().toggleMaximize();
        QVERIFY(!me->context->windows().isMaximized());
    }

    // Take a screen at x 0 whose right edge is 1919. In the first row the management window sits
    // at -1018, and the account window is expected at -1018 + 918 + 8 = -92. In the second row the
    // management window sits at 1001, and the account window is expected at 1001 - 8 - 292 = 701.
    void accountWindowLandsBesideTheManagementWindow_data() {
        QTest::addColumn<int>("managementX");
        QTest::addColumn<int>("expectedX");
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Room for 8 + 292 to the right of the right edge; then none, so it goes left, off screen.
        QTest::newRow("right") << screen.x() - 918 - 100 << screen.x() - 918 - 100 + 918 + 8;
        QTest::newRow("left") << screen.right() - 918 << screen.right() - 918 - 8 - 292;
    }
    // placeBeside works out a position for a 292-wide window next to the management window,
    // keeping its y of 40. Passing that position into the account window's options must place the
    // window there, with the management window as its owner.
    void accountWindowLandsBesideTheManagementWindow() {
        QFETCH(int, managementX);
        QFETCH(int, expectedX);
        WindowContext& main = *m_host->find(kMainLabel)->context;
        QVERIFY(main.roomHandover().openRoomWindow(joinAnswer(), 0));
        WindowService& room = m_host->find(QStringLiteral("room-") + kRoom)->context->windows();
        const WindowAddress management{WindowKind::RoomManagement, kRoom};
        QVERIFY(room.openOrFocus(labelFor(management),
                                 WindowOptions::forWindow(management, QStringLiteral("Room Management"),
                                                          QPoint(managementX, 40))));
        WindowService& manager = m_host->find(labelFor(management))->context->windows();
        const auto position = manager.placeBeside(292);
        QCOMPARE(position, std::optional(QPoint(expectedX, 40)));

        const WindowAddress account{WindowKind::Account, kRoom};
        QVERIFY(manager.openOrFocus(
            labelFor(account), WindowOptions::forWindow(account, QStringLiteral("Add account"), position)));
        const OpenWindow* opened = m_host->find(labelFor(account));
        QCOMPARE(opened->window->position(), QPoint(expectedX, 40));
        QCOMPARE(opened->window->transientParent(), m_host->find(labelFor(management))->window);
    }

    // The handler is a coroutine that finishes without suspending. The checks run straight after
    // close() with no event-loop wait, so the close path must run the handler and drop the window
    // from the host before close() returns.
    void closeRequestWaitsForTheHandler() {
        WindowContext& main = *m_host->find(kMainLabel)->context;
        QVERIFY(main.roomHandover().openRoomWindow(joinAnswer(), 0));
        const QString label = QStringLiteral("room-") + kRoom;
        OpenWindow* room = m_host->find(label);
        bool handled = false;
        room->context->windows().onCloseRequested([&]() -> AsyncResult<void> {
            handled = true;
            co_return {};
        });
        room->window->close();
        QVERIFY(handled);
        QVERIFY(!m_host->find(label));
        // The label is free again: the window can be opened anew.
        QCOMPARE(main.roomHandover().openRoomWindow(joinAnswer(), 0), OpenOutcome::Created);
    }

private:
    // Made once per test object, so all cases share one directory and one storage file path; only
    // the storage object is remade in init.
    QTemporaryDir m_dir;
    // Owns the storage that m_environment points into; it is reset after the host.
    std::unique_ptr<LocalStorage> m_storage;
    // Rebuilt in init with the compiled settings, the storage pointer and a fixed system language
    // of en-US.
    AppEnvironment m_environment;
    // Recreated for every test and reset before m_storage in cleanup.
    std::unique_ptr<WindowHost> m_host;
};

// QTEST_MAIN sets up a GUI application, which real windows and QML engines need, unlike the
// updater tests.
QTEST_MAIN(WindowHostTest)
#include "tst_window_host.moc"
