// SPDX-License-Identifier: MIT
#include "FakeUpdateHost.h"
#include "QmlWarningGuard.h"
#include "app/update/UpdateCheck.h"
#include "foundation/context/WindowContext.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace tarnwick;

namespace {

// The dialog as the main shell holds it: its check made with the shell, the dialog bound to it.
const QByteArray kShell = R"(
import QtQuick
import Tarnwick.Controls
import Tarnwick.App
Window {
    width: 1280
    height: 800
    property alias check: check
    UpdateCheck { id: check }
    UpdateDialog { model: check.dialog }
}
)";

// Depth-first search over child items by objectName; it returns the first match in pre-order, or
// nullptr when no item has the name.
QQuickItem* findItem(QQuickItem* root, const QString& name) {
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    return nullptr;
}

} // namespace

// Each test gets a fresh window from init, which cleanup tears down again, so state such as a
// dismissed check never carries over from one test to the next.
class UpdateDialogTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The storage file lives in a temporary directory, so every run starts with no saved state.
    std::unique_ptr<LocalStorage> m_storage;
    AppEnvironment m_environment;
    test::FakeUpdateHost m_host;
    std::unique_ptr<WindowContext> m_context;
    std::unique_ptr<QQmlEngine> m_engine;
    std::optional<test::QmlWarningGuard> m_warnings;
    std::unique_ptr<QQuickWindow> m_window;

    // Reaches the model through the window's "check" alias, which points to the UpdateCheck that
    // the QML shell created.
    UpdateDialogModel& dialog() const { return *m_window->property("check").value<UpdateCheck*>()->dialog(); }
    QQuickItem* item(const QString& name) const {
        // The popup's items live in the window's overlay.
        return findItem(m_window->contentItem(), name);
    }
    QString text(const QString& name) const { return item(name)->property("text").toString(); }
    // An item that does not exist counts as not shown, so checks for hidden parts also pass when
    // the part was never built.
    bool shown(const QString& name) const { return item(name) && item(name)->isVisible(); }

private slots:
    // The fake host's answer is set before the component is created because the shell's
    // UpdateCheck asks as soon as it is built, as offersTheRelease shows with checks == 1.
    void init() {
        QVERIFY(m_dir.isValid());
        m_storage = std::make_unique<LocalStorage>(m_dir.filePath(QStringLiteral("s.json")));
        m_environment.storage = m_storage.get();
        m_environment.updates = &m_host;
        m_host.checkAnswer =
            test::release(QStringLiteral("0.4.0"), QStringLiteral("Faster rooms\nFewer bugs"));
        m_context =
            std::make_unique<WindowContext>(m_environment, QStringLiteral("main"), QStringLiteral("/"));
        m_context->translator().setLanguage(Language::En);
        m_engine = std::make_unique<QQmlEngine>();
        m_context->attachTo(*m_engine);
        // The guard is emplaced before the component is created, so warnings raised while the QML
        // loads are caught too.
        m_warnings.emplace();
        QQmlComponent component(m_engine.get());
        component.setData(kShell, QUrl(QStringLiteral("qrc:/test/UpdateShell.qml")));
        m_window.reset(qobject_cast<QQuickWindow*>(component.create()));
        QVERIFY2(m_window, qPrintable(component.errorString()));
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    // The window, engine and context are destroyed before the warnings are read, so warnings
    // raised during teardown also fail the test.
    void cleanup() {
        m_window.reset();
        m_engine.reset();
        m_context.reset();
        const QStringList warnings = m_warnings->warnings();
        m_warnings.reset();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
    }

    void offersTheRelease() {
        QCOMPARE(m_host.checks, 1);
        // QTRY_VERIFY is used because the popup may only become visible after pending events have
        // been processed.
        QTRY_VERIFY(shown(QStringLiteral("updateTitle")));
        QCOMPARE(text(QStringLiteral("updateTitle")), QStringLiteral("Update available"));
        QCOMPARE(text(QStringLiteral("updateAvailable")),
                 QStringLiteral("Tarnwick 0.4.0 is ready to install."));
        QCOMPARE(text(QStringLiteral("updateNotes")), QStringLiteral("Faster rooms\nFewer bugs"));
        QCOMPARE(text(QStringLiteral("updatePrimary")), QStringLiteral("Update now"));
        QCOMPARE(text(QStringLiteral("updateLater")), QStringLiteral("Later"));
        QVERIFY(!shown(QStringLiteral("updateProgress")));
        QVERIFY(!shown(QStringLiteral("updateFailed")));
        QVERIFY(!shown(QStringLiteral("updateSpinner")));
    }

    void showsTheDownload_data() {
        QTest::addColumn<bool>("sized");
        QTest::addColumn<QString>("progress");
        QTest::addColumn<double>("fill"); // of the track's width
        // 50000 of 200000 bytes fills a quarter of the track and shows 25%.
        QTest::newRow("50 000 of 200 000 bytes") << true << "Downloading… 25%" << 0.25;
        // With an unknown size the text drops the percentage and the bar shows a fixed third of
        // the track.
        QTest::newRow("unknown size") << false << "Downloading…" << 1.0 / 3;
    }
    void showsTheDownload() {
        QFETCH(bool, sized);
        QFETCH(QString, progress);
        QFETCH(double, fill);
        dialog().install();
        // A DownloadStarted without a length leaves the download's size unknown.
        m_host.report(DownloadStarted{sized ? std::optional<qint64>(200000) : std::nullopt});
        m_host.report(DownloadProgress{50000});
        QTRY_VERIFY(shown(QStringLiteral("updateProgress")));
        QCOMPARE(text(QStringLiteral("updateProgressText")), progress);
        QQuickItem* bar = item(QStringLiteral("updateProgressFill"));
        // The fill's width is the given fraction of its parent, the track.
        QCOMPARE(bar->width(), bar->parentItem()->width() * fill);
        QVERIFY(shown(QStringLiteral("updateSpinner")));
        // Both buttons are disabled while the install runs, so the install cannot be started twice
        // or dismissed.
        QVERIFY(!item(QStringLiteral("updatePrimary"))->isEnabled());
        QVERIFY(!item(QStringLiteral("updateLater"))->isEnabled());

        // Escape does not close it while installing.
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        // The dialog stays open after Escape while the install is under way.
        QVERIFY(dialog().isOpen());
    }

    void aFailureOffersToTryAgain() {
        dialog().install();
        // A failed install brings back the offer with a failure notice and the primary button
        // relabelled "Try again".
        m_host.finishInstall(std::unexpected(AppError::make(ErrorKind::Native, QStringLiteral("refused"))));
        QTRY_VERIFY(shown(QStringLiteral("updateFailed")));
        QCOMPARE(
            text(QStringLiteral("updateFailed")),
            QStringLiteral(
                "The update couldn't be installed. You can keep using this version and try again later."));
        QCOMPARE(text(QStringLiteral("updatePrimary")), QStringLiteral("Try again"));
        QVERIFY(item(QStringLiteral("updatePrimary"))->isEnabled());
        QVERIFY(!shown(QStringLiteral("updateProgress")));
    }

    void restartingKeepsTheDialog() {
        dialog().install();
        // Because DownloadFinished arrives before the install completes, the progress text still
        // reads 100% once the dialog is Restarting.
        m_host.report(DownloadFinished{});
        m_host.finishInstall({});
        QCOMPARE(m_host.restarts, 1);
        QCOMPARE(dialog().state(), UpdateDialogModel::State::Restarting);
        QVERIFY(shown(QStringLiteral("updateSpinner")));
        QCOMPARE(text(QStringLiteral("updateProgressText")), QStringLiteral("Downloading… 100%"));
    }

    void escapeMeansLater() {
        QTRY_VERIFY(shown(QStringLiteral("updateTitle")));
        // Before any install, Escape counts as Later: the dialog closes and the check is marked
        // dismissed.
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        QTRY_VERIFY(!dialog().isOpen());
        QVERIFY(m_window->property("check").value<UpdateCheck*>()->dismissed());
    }
};

QTEST_MAIN(UpdateDialogTest)
#include "tst_update_dialog.moc"
