// SPDX-License-Identifier: MIT
#include "FakeWindowSystem.h"
#include "LogCapture.h"
#include "foundation/window/Placement.h"
#include "foundation/window/WindowService.h"

#include <QCoroSignal>
#include <QJsonArray>
#include <QTest>
#include <QTimer>

using namespace tarnwick;

namespace {

// A session handoff payload that the message checks accept only once a "values" field is added, as
// the "session" row does. On its own it lacks "values", so the "session without values" row
// expects it dropped. Other rows derive bad variants from it with with().
QJsonObject handoffFields() {
    return QJsonObject{
        {"room", QJsonObject{{"id", "r1"}, {"name", "Lobby"}}},
        {"me", QJsonObject{{"id", "p1"},
                           {"name", "Sam"},
                           {"mode", "MEMBER"},
                           {"rank", "ADMIN"},
                           {"isMasterGirl", false},
                           {"avatarIndex", 3}}},
        {"sessionToken", "t0k3n"},
        {"expiresAt", QJsonValue::Null},
    };
}

// Works on its own copy, since the object is taken by value, so handoffFields() can be reused
// unchanged. An undefined value removes the key instead of storing it. For example, the "missing
// expiry" row drops "expiresAt" entirely, which is a different case from the null the base payload
// carries.
QJsonObject with(QJsonObject object, const QString& key, const QJsonValue& value) {
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    return object;
}

} // namespace

class WindowServiceTest : public QObject {
    Q_OBJECT

private slots:
    // One row per window kind gives its label, route and the label that sessionSourceLabelFor must
    // name. Room and Join point at "main", Account points at the management window, and the rest
    // point at the room window.
    void labelsAndRoutes_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("readyTo");
        QTest::newRow("room") << int(WindowKind::Room) << "room-r1"
                              << "/room-window/r1"
                              << "main";
        QTest::newRow("join") << int(WindowKind::Join) << "room-join"
                              << "/room-join-window"
                              << "main";
        QTest::newRow("management") << int(WindowKind::RoomManagement) << "room-manage-r1"
                                    << "/room-management-window/r1"
                                    << "room-r1";
        QTest::newRow("account") << int(WindowKind::Account) << "room-account-r1"
                                 << "/room-account-window/r1"
                                 << "room-manage-r1";
        QTest::newRow("me") << int(WindowKind::Me) << "room-me-r1"
                            << "/room-me-window/r1"
                            << "room-r1";
        QTest::newRow("vote request") << int(WindowKind::VoteRequest) << "room-vote-request-r1"
                                      << "/room-vote-request-window/r1"
                                      << "room-r1";
        QTest::newRow("vote") << int(WindowKind::Vote) << "room-vote-r1"
                              << "/room-vote-window/r1"
                              << "room-r1";
        QTest::newRow("warning") << int(WindowKind::Warning) << "room-warn-r1"
                                 << "/room-warn-window/r1"
                                 << "room-r1";
    }
    void labelsAndRoutes() {
        QFETCH(int, kind);
        QFETCH(QString, label);
        QFETCH(QString, route);
        QFETCH(QString, readyTo);
        // Join windows carry no room id, so their address holds a null QString. Every other kind
        // uses room "r1".
        const WindowAddress address{WindowKind(kind), kind == int(WindowKind::Join) ? QString() : "r1"};
        QCOMPARE(labelFor(address), label);
        QCOMPARE(routeFor(address), route);
        // Parsing the route must give back the very address that built it, so routeFor and
        // parseRoute have to change together.
        QCOMPARE(parseRoute(route), std::optional(address));
        QCOMPARE(sessionSourceLabelFor(address), readyTo);
    }

    void foreignRoutesBelongToNoWindow_data() {
        QTest::addColumn<QString>("route");
        QTest::newRow("home") << "/";
        QTest::newRow("no room") << "/room-window/";
        QTest::newRow("deeper") << "/room-me-window/r1/x";
        QTest::newRow("room route of the shell") << "/rooms/r1";
    }
    // Each row is close to a real route but must not parse: a route with no room id, a route with
    // an extra trailing segment, or a route the shell uses for rooms.
    void foreignRoutesBelongToNoWindow() {
        QFETCH(QString, route);
        QVERIFY(!parseRoute(route));
    }

    void ownedWindowsTakeTheirOwnerAndFixedSize() {
        // The account window takes the management window as its owner and keeps a fixed 292×498
        // size, with its minimum equal to that size. The room window has no owner and can be
        // resized down to 820×560.
        const auto account = WindowOptions::forWindow({WindowKind::Account, "r1"}, "Add account");
        QCOMPARE(account.owner, std::optional<QString>("room-manage-r1"));
        QCOMPARE(account.size, QSize(292, 498));
        QCOMPARE(account.minimumSize, account.size);
        QVERIFY(!account.resizable);
        const auto room = WindowOptions::forWindow({WindowKind::Room, "r1"}, "Lobby");
        QVERIFY(!room.owner);
        QCOMPARE(room.minimumSize, QSize(820, 560));
        QVERIFY(room.resizable);
    }

    void placesBesideTheCallingWindow_data() {
        QTest::addColumn<QRect>("outer");
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("hasMonitor");
        QTest::addColumn<QRect>("monitor");
        QTest::addColumn<QPoint>("expected");
        // Management window 918 wide; the account window is 292 wide with a gap of 8.
        QTest::newRow("room to the right") << QRect(100, 50, 918, 430) << 1.0 << true
                                           << QRect(0, 0, 1920, 1080) << QPoint(100 + 918 + 8, 50);
        // The monitor is 1918 wide and the right edge of the placed window lands on 700 + 918 + 8
        // + 292 = 1918. A window that ends exactly at the monitor edge still goes to the right.
        QTest::newRow("exactly fits") << QRect(700, 50, 918, 430) << 1.0 << true << QRect(0, 0, 1918, 1080)
                                      << QPoint(700 + 918 + 8, 50);
        // On the right it would end at 0 + 918 + 8 + 292 = 1218, past the 1024-wide monitor. It
        // goes to the left at 0 − 8 − 292 = −300 even though that is off screen.
        QTest::newRow("no room: left, off screen")
            << QRect(0, 20, 918, 430) << 1.0 << true << QRect(0, 0, 1024, 768) << QPoint(0 - 8 - 292, 20);
        // With no monitor known there is no bound, so the window goes to the right even at x =
        // 5000.
        QTest::newRow("no monitor is unbounded")
            << QRect(5000, 10, 918, 430) << 1.0 << false << QRect() << QPoint(5000 + 918 + 8, 10);
        // The outer rect is in physical pixels. At scale 1.5 it becomes 200,100 and 918 wide, so
        // the result is 200 + 918 + 8 = 1126, 100 in logical units.
        QTest::newRow("scaled") << QRect(300, 150, 1377, 645) << 1.5 << true << QRect(0, 0, 2880, 1620)
                                << QPoint(200 + 918 + 8, 100);
    }
    void placesBesideTheCallingWindow() {
        QFETCH(QRect, outer);
        QFETCH(double, scale);
        QFETCH(bool, hasMonitor);
        QFETCH(QRect, monitor);
        QFETCH(QPoint, expected);
        test::FakeWindowSystem system;
        // The fake window entry carries the outer geometry with its scale. A monitor is attached
        // only in rows that have one, which is how the unbounded case is reached.
        system.windows.insert("room-manage-r1", {{}, {outer, scale}, {}, false});
        if (hasMonitor)
            system.windows["room-manage-r1"].monitor = MonitorGeometry{monitor, scale};
        WindowService management("room-manage-r1", &system);
        QCOMPARE(management.placeBeside(292), std::optional(expected));
    }

    void guardReturnsFallbacks_data() {
        QTest::addColumn<bool>("withHost");
        QTest::newRow("without the desktop host") << false;
        QTest::newRow("host call fails") << true;
    }
    // Both rows must give the same fallbacks: false, an empty optional and no-op destroy and
    // close. The difference is that a host which exists but fails logs a warning and still reports
    // its own label. Having no host at all gives "main" and stays silent.
    void guardReturnsFallbacks() {
        QFETCH(bool, withHost);
        test::FakeWindowSystem system;
        system.windows.insert("room-r1", {});
        system.failure = "window system gone";
        test::LogCapture log;
        WindowService service("room-r1", withHost ? &system : nullptr);
        QVERIFY(!service.focusIfOpen("room-r1"));
        QVERIFY(!service.isMaximized());
        QVERIFY(!service.placeBeside(292));
        service.destroy("room-r1");
        service.close();
        QCOMPARE(service.currentLabel(), withHost ? "room-r1" : "main");
        const bool warned =
            log.contains(LogLevel::Warn, "app:native-bridge", "Native operation failed, using fallback");
        QCOMPARE(warned, withHost);
        // Neither a missing host nor a failing one leaves a recorded call in the fake.
        QVERIFY(system.calls.isEmpty());
    }

    void openCreatesThenFocuses() {
        test::FakeWindowSystem system;
        WindowService room("room-r1", &system);
        const auto options = WindowOptions::forWindow({WindowKind::Me, "r1"}, "Me");
        // The first call finds no "room-me-r1" and creates it. The second finds it open and only
        // focuses it, so exactly one create is recorded.
        QCOMPARE(room.openOrFocus("room-me-r1", options), OpenOutcome::Created);
        QCOMPARE(room.openOrFocus("room-me-r1", options), OpenOutcome::Focused);
        QCOMPARE(system.calls.count("create room-me-r1"), 1);
        // The created window is stored with the room window as its owner.
        QCOMPARE(system.windows.value("room-me-r1").options.owner, std::optional<QString>("room-r1"));
    }

    void openFailureReachesTheCaller() {
        test::FakeWindowSystem system;
        system.failure = "out of handles";
        WindowService room("room-r1", &system);
        const auto opened =
            room.openOrFocus("room-me-r1", WindowOptions::forWindow({WindowKind::Me, "r1"}, "Me"));
        // The host's failure text comes back to the caller unchanged as the unexpected value.
        QCOMPARE(opened, std::unexpected(QString("out of handles")));
    }

    // Each event name has a payload shape. A payload that does not match is dropped, never
    // delivered partly. The rows show where each check lies: a label must be text, a section must
    // be a known name, and a queryKey may be null but not text. The token must not be empty,
    // avatarIndex must not be negative, expiresAt must be present even if null, and closing must
    // be a boolean.
    void messagesThatDoNotFitAreDropped_data() {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QJsonObject>("payload");
        QTest::addColumn<bool>("delivered");
        QTest::newRow("ready") << "me-window:ready" << QJsonObject{{"label", "room-me-r1"}} << true;
        QTest::newRow("ready without label") << "me-window:ready" << QJsonObject{} << false;
        QTest::newRow("ready with a number") << "me-window:ready" << QJsonObject{{"label", 7}} << false;
        QTest::newRow("section") << "room-management-window:section" << QJsonObject{{"section", "banned"}}
                                 << true;
        QTest::newRow("unknown section")
            << "room-management-window:section" << QJsonObject{{"section", "x"}} << false;
        QTest::newRow("refresh all") << "room-management-window:refresh"
                                     << QJsonObject{{"queryKey", QJsonValue::Null}} << true;
        QTest::newRow("refresh key text")
            << "room-management-window:refresh" << QJsonObject{{"queryKey", "rooms"}} << false;
        QTest::newRow("session") << "me-window:session"
                                 << with(handoffFields(), "values",
                                         QJsonObject{{"status", "away"},
                                                     {"avatarIndex", 2},
                                                     {"settings", QJsonObject{}}})
                                 << true;
        QTest::newRow("session without values") << "me-window:session" << handoffFields() << false;
        QTest::newRow("empty token") << "warning-window:session"
                                     << with(with(handoffFields(), "sessionToken", ""), "target",
                                             QJsonObject{{"id", "p2"}, {"name", "Kim"}})
                                     << false;
        QTest::newRow("negative avatar")
            << "vote-window:session"
            << with(handoffFields(), "me", with(handoffFields()["me"].toObject(), "avatarIndex", -1))
            << false;
        QTest::newRow("missing expiry")
            << "vote-window:session" << with(handoffFields(), "expiresAt", QJsonValue(QJsonValue::Undefined))
            << false;
        QTest::newRow("done") << "vote-window:done" << QJsonObject{{"voteId", "v1"}, {"closing", true}}
                              << true;
        QTest::newRow("done closing as text")
            << "vote-window:done" << QJsonObject{{"voteId", "v1"}, {"closing", "yes"}} << false;
        QTest::newRow("notice of an odd kind")
            << "vote-window:notice" << QJsonObject{{"kind", "info"}, {"title", "x"}} << false;
        // An event name missing from the table is never delivered, even with an empty payload.
        QTest::newRow("not in the table") << "me-window:unknown" << QJsonObject{} << false;
    }
    void messagesThatDoNotFitAreDropped() {
        QFETCH(QString, event);
        QFETCH(QJsonObject, payload);
        QFETCH(bool, delivered);
        test::FakeWindowSystem system;
        // Both services share one fake host, so emitTo from the sender reaches the receiver's
        // listen by label.
        WindowService receiver("room-r1", &system);
        WindowService sender("room-me-r1", &system);
        int received = 0;
        const Subscription listening = receiver.listen(event, [&](const QJsonObject&) { ++received; });
        sender.emitTo("room-r1", event, payload);
        sender.emitTo("room-other", event, payload); // another window's message never arrives here
        // Delivery does not happen during emitTo, as stoppedListenerHearsNothing shows. The count
        // is only meaningful once the event loop has run.
        QCoreApplication::processEvents();
        QCOMPARE(received, delivered ? 1 : 0);
    }

    void stoppedListenerHearsNothing() {
        test::FakeWindowSystem system;
        WindowService receiver("main", &system);
        int received = 0;
        Subscription listening =
            receiver.listen("join-window:ready", [&](const QJsonObject&) { ++received; });
        // The message is already sent when the subscription is dropped. The pending delivery must
        // check that the listener still exists when it runs, or the handler would fire after
        // reset.
        receiver.emitTo("main", "join-window:ready", {});
        listening.reset();
        QCoreApplication::processEvents();
        QCOMPARE(received, 0);
    }

    void closeWaitsForTheHandlerThenDestroys_data() {
        QTest::addColumn<bool>("fails");
        QTest::newRow("handler succeeds") << false;
        QTest::newRow("handler fails") << true;
    }
    void closeWaitsForTheHandlerThenDestroys() {
        QFETCH(bool, fails);
        test::FakeWindowSystem system;
        system.windows.insert("room-r1", {});
        WindowService room("room-r1", &system);
        // With no handler registered, interceptClose returns false and the host closes the window
        // itself.
        QVERIFY(!room.interceptClose()); // no handler: the host closes as usual
        bool finished = false;
        QTimer gate;
        gate.setSingleShot(true);
        // The handler is a coroutine parked on the gate timer, so the close stays pending until
        // the timer fires.
        room.onCloseRequested([&]() -> AsyncResult<void> {
            co_await qCoro(&gate, &QTimer::timeout);
            finished = true;
            if (fails)
                co_return std::unexpected(AppError::make(ErrorKind::Network, QStringLiteral("leave failed")));
            co_return {};
        });
        test::LogCapture log;
        QVERIFY(room.interceptClose());
        QVERIFY(room.interceptClose()); // a second request while closing is held too, not run twice
        // The window must not be destroyed while the handler is still running.
        QVERIFY(!system.calls.contains("destroy room-r1"));
        // Firing the gate on the next event-loop pass lets the handler resume and finish.
        gate.start(0);
        QTRY_VERIFY(finished);
        // Destroy happens once whether the handler succeeds or fails. A failure only adds the
        // warning.
        QCOMPARE(system.calls.count("destroy room-r1"), 1);
        QCOMPARE(log.contains(LogLevel::Warn, "app:window", "Close handler failed"), fails);
    }
};

QTEST_MAIN(WindowServiceTest)
#include "tst_window_service.moc"
