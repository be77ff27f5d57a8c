// SPDX-License-Identifier: MIT
#include "FakeWindowSystem.h"
#include "foundation/context/WindowContext.h"
#include "foundation/handover/JoinLauncher.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tarnwick;

namespace {

/// The main window of a desktop whose windows are a fake table.
struct Fixture {
    // Checks openJoin from the main window: it either brings an open room window forward or opens
    // a join window and hands it the room, against a FakeWindowSystem that records calls as
    // strings and keeps a table of windows. Fixture sets the fake into the environment before the
    // main WindowContext is made from it. The join window's handshake is replayed by a
    // WindowService under the join label, which listens for the target event and emits ready to
    // the main window. A failure from the fake comes back as a toast in the main context's queue.
    test::FakeWindowSystem system;
    AppEnvironment environment;
    std::unique_ptr<WindowContext> main;

    Fixture() {
        environment.windows = &system;
        main = std::make_unique<WindowContext>(environment, kMainLabel, QStringLiteral("/"));
        main->translator().setLanguage(Language::En);
    }

    // Only window creations, among all calls the fake recorded.
    QStringList creates() const { return system.calls.filter(QStringLiteral("create ")); }
    // Each toast becomes "title|description" so a whole toast is compared in one string.
    QStringList toasts() const {
        QStringList shown;
        const ToastQueue& queue = main->toasts();
        for (int row = 0; row < queue.rowCount(); ++row) {
            const QModelIndex index = queue.index(row);
            shown << index.data(ToastQueue::TitleRole).toString() + u'|' +
                         index.data(ToastQueue::DescriptionRole).toString();
        }
        return shown;
    }
};

const JoinTarget kRiyadh{QStringLiteral("6f1c2a0e-4b7d-4c1a-9e2f-3a5b7c9d1e01"),
                         QStringLiteral("Riyadh Nights")};
const JoinTarget kCairo{QStringLiteral("6f1c2a0e-4b7d-4c1a-9e2f-3a5b7c9d1e02"),
                        QStringLiteral("Cairo Coffee")};

} // namespace

class OpenJoinTest : public QObject {
    Q_OBJECT

private slots:
    void anOpenRoomWindowIsOnlyBroughtForward() {
        Fixture f;
        // A window already listed as "room-" plus the id makes openJoin only bring it forward,
        // with no join target set.
        f.system.windows.insert(QStringLiteral("room-") + kRiyadh.id, {});
        openJoin(*f.main, kRiyadh);
        QCOMPARE(f.system.calls, QStringList{QStringLiteral("forward room-") + kRiyadh.id});
        QVERIFY(!f.main->joinTarget().target());
    }

    void opensTheJoinWindowWhichThenAsksForItsRoom() {
        Fixture f;
        openJoin(*f.main, kRiyadh);
        QCOMPARE(f.creates(), QStringList{QStringLiteral("create room-join")});
        const WindowOptions& options = f.system.windows.value(QStringLiteral("room-join")).options;
        QCOMPARE(options.route, QStringLiteral("/room-join-window"));
        QCOMPARE(options.title, QStringLiteral("Riyadh Nights - Login"));
        QCOMPARE(options.size, QSize(355, 300));
        QCOMPARE(options.minimumSize, QSize(355, 200));
        QVERIFY(!options.resizable);
        QCOMPARE(options.owner, std::optional<QString>(kMainLabel));

        // The join window, once running, says it is ready and is told its room.
        WindowService join(QStringLiteral("room-join"), &f.system);
        QList<QJsonObject> targets;
        // Listening starts before ready is emitted, so the target sent in reply cannot be missed.
        const Subscription listening = join.listen(QStringLiteral("join-window:target"),
                                                   [&targets](const QJsonObject& t) { targets << t; });
        join.emitTo(kMainLabel, QStringLiteral("join-window:ready"), {});
        QTRY_COMPARE(targets.size(), 1);
        QCOMPARE(targets.front(), kRiyadh.toJson());

        // Another room while it is open: brought forward and switched, not opened again.
        openJoin(*f.main, kCairo);
        QTRY_COMPARE(targets.size(), 2);
        QCOMPARE(targets.back(), kCairo.toJson());
        // The second room goes to the same join window: still one creation, and no toast.
        QCOMPARE(f.creates().size(), 1);
        QVERIFY(f.toasts().isEmpty());
    }

    void aFailedOpenIsAnErrorToast() {
        Fixture f;
        // The fake fails every open with this text, which becomes the toast's description under a
        // general title.
        f.system.failure = QStringLiteral("out of windows");
        openJoin(*f.main, kRiyadh);
        QCOMPARE(f.toasts(), QStringList{QStringLiteral("Something went wrong|out of windows")});
    }
};

QTEST_GUILESS_MAIN(OpenJoinTest)
#include "tst_open_join.moc"
