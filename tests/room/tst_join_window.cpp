// SPDX-License-Identifier: MIT
#include "FakeWindowSystem.h"
#include "JoinFixture.h"
#include "foundation/context/WindowContext.h"
#include "room/join/JoinForm.h"
#include "room/join/JoinWindow.h"

#include <QTest>

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

// The room the main window remembers in the fixture, so every newly opened join window shows this
// target first; it reuses kJoinRoom, the room whose join path the tests script answers for.
const JoinTarget kRiyadh{kJoinRoom, QStringLiteral("Riyadh Nights")};
// A second target with its own id and name, sent later to prove that a different room rebuilds the
// form while the same room changes nothing.
const JoinTarget kCairo{QStringLiteral("6f1c2a0e-4b7d-4c1a-9e2f-3a5b7c9d1e02"),
                        QStringLiteral("Cairo Coffee")};

/// The main window and a join window on a fake desktop, against a scripted service.
struct Fixture {
    // Scripted service: apiBaseUrl points here, so every request from either window is answered
    // from the script and kept in requests().
    TestHttpServer server;
    // Fake window system: it stores windows by label and records calls as strings, which joinTitle
    // and joinClosed search.
    FakeWindowSystem system;
    QTemporaryDir dir;
    // Members are built in declaration order, so dir already exists when the storage file path is
    // taken from it.
    LocalStorage storage{dir.filePath(QStringLiteral("storage.json"))};
    AppEnvironment environment;
    std::unique_ptr<WindowContext> main;
    std::unique_ptr<WindowContext> join;
    // Destroyed in reverse order: the join window, then the join context, then the main context.
    std::unique_ptr<JoinWindow> window;

    // The environment is filled in before main is built, and main remembers kRiyadh and starts the
    // room handover before any join window opens, so the join window finds its target there.
    Fixture() {
        environment.windows = &system;
        environment.storage = &storage;
        environment.settings.apiBaseUrl = server.baseUrl().toString();
        main = std::make_unique<WindowContext>(environment, kMainLabel, QStringLiteral("/"));
        main->translator().setLanguage(Language::En);
        main->roomHandover().start();
        main->joinTarget().remember(kRiyadh);
    }

    /// Starts the join window the way the host does, and waits for its target.
    void openJoin() {
        // The label "room-join" is the one joinTitle, joinClosed and the emitted target events
        // address.
        join = std::make_unique<WindowContext>(environment, QStringLiteral("room-join"),
                                               QStringLiteral("/room-join-window"));
        join->translator().setLanguage(Language::En);
        join->page().start();
        // JoinWindow is only built once the page reports In, which the test takes as the target
        // having arrived.
        QTRY_COMPARE(join->page().state(), WindowPage::State::In);
        window = std::make_unique<JoinWindow>(*join, std::make_unique<ScriptedVault>());
    }

    // An unknown label gives a default entry, so the title is empty until the window exists.
    QString joinTitle() const { return system.windows.value(QStringLiteral("room-join")).options.title; }
    bool joinClosed() const {
        // True once any recorded call names both the join window and "control", the sign that it
        // was closed.
        return !system.calls.filter(QStringLiteral("room-join")).filter(u"control").isEmpty();
    }
    // Toasts are read from the main window's queue, because the join window may already be closed
    // when they appear.
    QStringList toastTitles() const {
        QStringList titles;
        for (int row = 0; row < main->toasts().rowCount(); ++row)
            titles << main->toasts().index(row).data(ToastQueue::TitleRole).toString();
        return titles;
    }
};

} // namespace

class JoinWindowTest : public QObject {
    Q_OBJECT

private slots:
    void showsTheFormForTheMainWindowsRoom() {
        Fixture f;
        f.openJoin();
        QVERIFY(f.window->form());
        QCOMPARE(f.window->form()->roomId(), kRiyadh.id);
        QCOMPARE(f.joinTitle(), "Riyadh Nights - Login");
    }

    void anotherRoomReplacesTheFormAndWithdrawsItsKnock() {
        Fixture f;
        // An ENTRY_PENDING refusal leaves the form holding a pending knock, which switching rooms
        // must withdraw.
        f.server.answer(kJoinPath, serviceError(403, "ENTRY_PENDING"));
        f.openJoin();
        // QPointer turns null when the old form is deleted, which lets the end of the test see its
        // removal.
        QPointer<JoinForm> first = f.window->form();
        first->setUsername("Ali");
        first->join();
        QTRY_VERIFY(first->pendingKnockId().has_value());
        const QString knockId = *first->pendingKnockId();

        // The same room again changes nothing; another one starts over.
        f.main->windows().emitTo(QStringLiteral("room-join"), QStringLiteral("join-window:target"),
                                 kRiyadh.toJson());
        // Nothing should happen, and QTRY cannot wait for an absence, so a short fixed wait gives
        // the event a chance before checking.
        QTest::qWait(20);
        QCOMPARE(f.window->form(), first.data());
        f.main->windows().emitTo(QStringLiteral("room-join"), QStringLiteral("join-window:target"),
                                 kCairo.toJson());
        QTRY_VERIFY(f.window->form() != first.data());
        QCOMPARE(f.window->form()->roomId(), kCairo.id);
        QCOMPARE(f.joinTitle(), "Cairo Coffee - Login");
        QTRY_VERIFY(std::ranges::any_of(f.server.requests(), [&](const RecordedRequest& r) {
            // The knock that is withdrawn is the old form's own, matched by its id in a DELETE
            // route.
            return r.route() == QStringLiteral("DELETE ") + knockPath(knockId);
        }));
        QTRY_VERIFY(first.isNull());
    }

    void aJoinOpensTheRoomWindowAndClosesTheJoinWindow() {
        Fixture f;
        f.server.answer(kJoinPath, ScriptedReply::json(200, joinAnswerJson()));
        f.openJoin();
        f.window->form()->setUsername("Ali");
        f.window->form()->chooseAvatar(6);
        f.window->form()->join();
        // The room window's label is "room-" plus the room id, the same label the handover must
        // hold for it.
        QTRY_VERIFY(f.system.calls.contains(QStringLiteral("create room-") + kJoinRoom));
        QTRY_VERIFY(f.joinClosed());
        QVERIFY(f.main->roomHandover().hasPending(QStringLiteral("room-") + kJoinRoom));
    }

    void aRoomOnHoldIsAWarningInTheMainWindow() {
        Fixture f;
        f.server.answer(kJoinPath, serviceError(403, "ROOM_ON_HOLD"));
        f.openJoin();
        f.window->form()->setUsername("Ali");
        f.window->form()->join();
        // The refusal appears as a toast in the main window, the join window closes, and no room
        // window is created.
        QTRY_COMPARE(f.toastTitles(), QStringList{"This room is on hold until the subscription is renewed."});
        QTRY_VERIFY(f.joinClosed());
        QVERIFY(f.system.calls.filter(QStringLiteral("create room-")).isEmpty());
    }

    void heightFollowsTheContent() {
        // The three expected heights fit the larger of the two sizes, rounded up, plus 35:
        // 201+35=236, 251+35=286, 300+35=335.
        QCOMPARE(JoinWindow::heightFor(200.2, 0), 236);
        QCOMPARE(JoinWindow::heightFor(200, 250.5), 286);
        QCOMPARE(JoinWindow::heightFor(300, 120), 335);
    }
};

QTEST_MAIN(JoinWindowTest)
#include "tst_join_window.moc"
