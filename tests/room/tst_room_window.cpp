// SPDX-License-Identifier: MIT
#include "FakeWindowSystem.h"
#include "TestHttpServer.h"
#include "foundation/context/WindowContext.h"
#include "foundation/errors/ErrorMessages.h"
#include "room/window/RoomWindow.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

// Fixed room ids. kSalesRoom is also set as salesRoomId in every Fixture, so a session for that
// room counts as the sales room.
const QString kRoom = QStringLiteral("0c6f8a52-4b1e-4c1a-9d2e-3f4a5b6c7d8e");
const QString kSalesRoom = QStringLiteral("7e1d2c3b-4a59-4687-8a9b-0c1d2e3f4a5b");

// Builds a join answer with token "room-token", title "Lobby" and the user Sam as an admin member.
// leaves() recognises requests by this same token.
JoinResponse session(const QString& roomId, qint64 expiresAt) {
    return JoinResponse{
        .sessionToken = QStringLiteral("room-token"),
        .expiresAt = expiresAt,
        .roomId = roomId,
        .roomTitle = QStringLiteral("Lobby"),
        .identity = {QStringLiteral("3b241101-e2bb-4255-8caf-4136c566a962"), QStringLiteral("Sam"),
                     JoinMode::Member, AccountRank::Admin, false},
    };
}

// An hour ahead, 3,600,000 ms, so the session is still valid for the whole test.
qint64 inAnHour() {
    return QDateTime::currentMSecsSinceEpoch() + 3'600'000;
}

/// A main window hands a join answer to a room window on a fake desktop; the service is scripted.
struct Fixture {
    // Scripted HTTP server that acts as the service: only the routes given answers respond as the
    // test intends.
    TestHttpServer server;
    FakeWindowSystem system;
    QTemporaryDir dir;
    LocalStorage storage{dir.filePath(QStringLiteral("storage.json"))};
    AppEnvironment environment;
    std::unique_ptr<WindowContext> main;
    std::unique_ptr<WindowContext> room;
    std::unique_ptr<RoomWindow> window;

    // Every answer goes through the main window's handover, just as in the program, before the
    // room context is built.
    explicit Fixture(const JoinResponse& answer) {
        environment.windows = &system;
        environment.storage = &storage;
        environment.settings.apiBaseUrl = server.baseUrl().toString();
        environment.settings.salesRoomId = kSalesRoom;
        // The leave route gets its 204 answer before anything runs, so a leave sent at any later
        // point is answered.
        server.answer(QStringLiteral("POST /rooms/%1/leave").arg(answer.roomId), ScriptedReply{204});
        main = std::make_unique<WindowContext>(environment, kMainLabel, QStringLiteral("/"));
        main->roomHandover().start();
        (void)main->roomHandover().openRoomWindow(answer, 7);
        room = std::make_unique<WindowContext>(environment, labelFor({WindowKind::Room, answer.roomId}),
                                               routeFor({WindowKind::Room, answer.roomId}));
        room->translator().setLanguage(Language::En);
        room->page().start();
    }

    // Waits, for qWaitFor's default time, until the room page reports In. Only then is the
    // RoomWindow built on the room context; returns false if the page never gets there.
    bool enter() {
        if (!QTest::qWaitFor([&] { return room->page().state() == WindowPage::State::In; }))
            return false;
        window = std::make_unique<RoomWindow>(*room);
        return true;
    }

    // Counts the recorded requests whose route ends in /leave and that carry the handed-over token
    // as a bearer. For example, a single end gives 1.
    qsizetype leaves() const {
        return std::ranges::count_if(server.requests(), [](const RecordedRequest& r) {
            return r.route().endsWith(QStringLiteral("/leave")) &&
                   r.header("authorization") == "Bearer room-token";
        });
    }
};

} // namespace

class RoomWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Each code maps to an English text. An unknown code, SOMETHING_NEW here, gets the same text
    // as CONNECTION_LOST.
    void endingMessages_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("expired") << "TOKEN_EXPIRED"
                                 << "Your room session has expired. Please join again.";
        QTest::newRow("lost") << "CONNECTION_LOST"
                              << "Lost the connection to the room. Join again.";
        QTest::newRow("kicked") << "KICKED"
                                << "You were kicked from the room.";
        QTest::newRow("elsewhere") << "SIGNED_IN_ELSEWHERE"
                                   << "You signed in from another device, so this session ended.";
        QTest::newRow("without a text") << "SOMETHING_NEW"
                                        << "Lost the connection to the room. Join again.";
    }
    void endingMessages() {
        QFETCH(QString, code);
        QFETCH(QString, message);
        // A translator built from the built-in translations and set to English, independent of any
        // window.
        Translator translator(Translations::builtIn());
        translator.setLanguage(Language::En);
        QCOMPARE(sessionEndMessage(code, translator), message);
    }

    void entersWithTheHandedOverSession() {
        Fixture f(session(kRoom, inAnHour()));
        QVERIFY(f.enter());
        // Every value below comes from the join answer and the avatar index handed over by the
        // main window.
        RoomSessionStore& store = *f.window->session();
        QCOMPARE(store.roomId(), kRoom);
        QCOMPARE(store.roomName(), "Lobby");
        QCOMPARE(store.meName(), "Sam");
        QCOMPARE(store.avatarIndex(), 7);
        QCOMPARE(store.sessionToken(), std::optional<QString>("room-token"));
        QCOMPARE(f.window->state(), RoomWindow::State::In);
        // The fake window system keeps options per window label, and the room window's title is
        // the room title.
        QCOMPARE(f.system.windows.value(f.room->label()).options.title, "Lobby");
        QVERIFY(!f.room->theme().isSales());
    }

    void theSalesRoomWearsItsTheme() {
        Fixture f(session(kSalesRoom, inAnHour()));
        QVERIFY(f.enter());
        // The sales theme is on only while the RoomWindow exists: resetting the window takes the
        // sales look off the room's theme again.
        QVERIFY(f.room->theme().isSales());
        f.window.reset();
        QVERIFY(!f.room->theme().isSales());
    }

    void anExpiredSessionEndsAtOnceAndLeaves() {
        // The session expired 1000 ms before the window starts, so it ends without any call to
        // end().
        Fixture f(session(kRoom, QDateTime::currentMSecsSinceEpoch() - 1000));
        QVERIFY(f.enter());
        // Waited for with QTRY, as the end can come after enter() has returned.
        QTRY_COMPARE(f.window->state(), RoomWindow::State::Ended);
        QCOMPARE(f.window->endedMessage(), "Your room session has expired. Please join again.");
        // Ending also sends one leave with the room token, and the store is no longer active
        // afterwards.
        QTRY_COMPARE(f.leaves(), 1);
        QVERIFY(!f.window->session()->isActive());
    }

    void onlyTheFirstEndCounts() {
        Fixture f(session(kRoom, inAnHour()));
        QVERIFY(f.enter());
        // Only the first end decides: the message stays the KICKED text and only one leave is
        // sent.
        f.window->end(QStringLiteral("KICKED"));
        f.window->end(QStringLiteral("CONNECTION_LOST"));
        QCOMPARE(f.window->endedMessage(), "You were kicked from the room.");
        QTRY_COMPARE(f.leaves(), 1);
        // Gives a second leave time to reach the server if one were sent; the count must still be
        // 1.
        QTest::qWait(20);
        QCOMPARE(f.leaves(), 1);
    }

    void closingLeavesThenTakesTheManagementWindowAlong() {
        Fixture f(session(kRoom, inAnHour()));
        QVERIFY(f.enter());
        // hold keeps the leave unanswered until release(), so the state between the request and
        // its answer can be checked.
        f.server.hold(QStringLiteral("POST /rooms/%1/leave").arg(kRoom));
        // The close is intercepted: interceptClose must return true, and the windows are not
        // destroyed right away.
        QVERIFY(f.room->windows().interceptClose());
        QTRY_COMPARE(f.leaves(), 1);
        // The store is cleared at once; the windows go once the request has finished.
        QVERIFY(!f.window->session()->isActive());
        // While the leave is held, the fake window system records no destroy call.
        QVERIFY(f.system.calls.filter(QStringLiteral("destroy")).isEmpty());
        f.server.release();
        // After the answer, the management window is destroyed before the room window itself. Both
        // labels end with the room id.
        const QStringList expected{QStringLiteral("destroy room-manage-") + kRoom,
                                   QStringLiteral("destroy room-") + kRoom};
        QTRY_COMPARE(f.system.calls.filter(QStringLiteral("destroy")), expected);
    }
};

// Creates the application object the fake windows and network need, then runs each slot.
QTEST_MAIN(RoomWindowTest)
#include "tst_room_window.moc"
