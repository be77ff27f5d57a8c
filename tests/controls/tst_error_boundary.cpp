// SPDX-License-Identifier: MIT
#include "LogCapture.h"
#include "controls/boundary/ErrorBoundaryState.h"
#include "foundation/context/WindowContext.h"

#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlIncubationController>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace tarnwick;

namespace {

// Depth-first search over the visual children. Returns the first item with the name, or null.
QQuickItem* findNamed(QQuickItem* root, const QString& name) {
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem* found = findNamed(child, name))
            return found;
    }
    return nullptr;
}

// Like findNamed, but an item that exists and is hidden counts as absent.
QQuickItem* shown(QQuickItem* root, const QString& name) {
    QQuickItem* found = findNamed(root, name);
    return found && found->isVisible() ? found : nullptr;
}

// Builds asynchronous views only when told to, as a busy window gets round to them: a view stays
// "loading" for as long as a test likes, without waiting on a clock.
class HeldIncubation : public QQmlIncubationController {
public:
    // Runs incubation in 1000 ms slices until nothing is left, so every pending view finishes
    // within this call.
    void finish() {
        while (incubatingObjectCount() > 0)
            incubateFor(1000);
    }
};

// Drives a boundary's state by a script: "source NAME" (or "source -" for none), "ready SLOT",
// "reload".
void play(ErrorBoundaryState& state, const QStringList& steps) {
    // Each step is split on single spaces: the first word picks the call and the second is its
    // argument.
    for (const QString& step : steps) {
        const QStringList words = step.split(u' ');
        if (words[0] == u"source")
            state.setSource(words[1] == u"-" ? QUrl() : QUrl(QStringLiteral("qrc:/") + words[1]));
        else if (words[0] == u"ready")
            state.ready(words[1].toInt());
        else if (words[0] == u"reload")
            state.reload();
        else
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
}

QString name(const QUrl& source) {
    // The path of qrc:/a is /a, so mid(1) gives a. An empty URL prints as -, the same marks that
    // play reads.
    return source.isEmpty() ? QStringLiteral("-") : source.path().mid(1);
}

} // namespace

class ErrorBoundaryTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Storage lives in the temporary directory. m_environment holds a raw pointer to it, which
    // init sets afresh.
    std::unique_ptr<LocalStorage> m_storage;
    AppEnvironment m_environment;
    std::unique_ptr<WindowContext> m_context;
    std::unique_ptr<QQmlEngine> m_engine;

    // Writes a QML view into the temporary directory and returns its file URL. Returns an empty
    // URL if the file cannot be opened or the write is short.
    QUrl writeView(const QString& name, const QByteArray& text) {
        QFile file(m_dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            return {};
        return QUrl::fromLocalFile(file.fileName());
    }

    // Builds the boundary from its resource with source and resetKey set at creation, and gives it
    // a fixed 800 by 600 size. The caller owns the result, which is null if the root is not an
    // item.
    std::unique_ptr<QQuickItem> boundary(const QUrl& source, const QVariant& key) {
        QQmlComponent component(m_engine.get(),
                                QUrl(QStringLiteral("qrc:/qt/qml/Tarnwick/Controls/qml/ErrorBoundary.qml")));
        std::unique_ptr<QObject> object(component.createWithInitialProperties(
            {{QStringLiteral("source"), source}, {QStringLiteral("resetKey"), key}}));
        auto* item = qobject_cast<QQuickItem*>(object.release());
        if (item)
            item->setSize({800, 600});
        return std::unique_ptr<QQuickItem>(item);
    }

    // The crash panel counts as shown only while it is visible.
    QQuickItem* panel(QQuickItem* root) {
        QQuickItem* found = findNamed(root, QStringLiteral("crashPanel"));
        return found && found->isVisible() ? found : nullptr;
    }

private slots:
    void init() {
        QVERIFY(m_dir.isValid());
        m_storage = std::make_unique<LocalStorage>(m_dir.filePath(QStringLiteral("storage.json")));
        m_environment.storage = m_storage.get();
        m_context =
            std::make_unique<WindowContext>(m_environment, QStringLiteral("main"), QStringLiteral("/"));
        // English is set so the crash panel texts below compare against fixed English strings.
        m_context->translator().setLanguage(Language::En);
        m_engine = std::make_unique<QQmlEngine>();
        // The context is attached before any boundary is built from this engine.
        m_context->attachTo(*m_engine);
    }
    void cleanup() {
        // The engine goes before the context attached to it. Storage and environment are replaced
        // in the next init.
        m_engine.reset();
        m_context.reset();
    }

    void theLoadingViewShowsOnlyUntilAFirstViewIsReady_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<int>("shownSlot");
        QTest::addColumn<QString>("held"); // by the first and the second slot
        QTest::newRow("first view loading") << QStringList{"source a"} << true << -1 << "a -";
        QTest::newRow("first view ready") << QStringList{"source a", "ready 0"} << false << 0 << "a -";
        QTest::newRow("next view loading beside the shown one")
            << QStringList{"source a", "ready 0", "source b"} << false << 0 << "a b";
        QTest::newRow("next view ready replaces the shown one")
            << QStringList{"source a", "ready 0", "source b", "ready 1"} << false << 1 << "- b";
        // Once b in slot 1 is shown, the next target c goes into slot 0. Slot 1 stays shown, and
        // the pair reads c b.
        QTest::newRow("slots take turns")
            << QStringList{"source a", "ready 0", "source b", "ready 1", "source c"} << false << 1 << "c b";
        // The newer target c takes the loading slot from b, while a in slot 0 stays shown.
        QTest::newRow("a newer target replaces the one loading")
            << QStringList{"source a", "ready 0", "source b", "source c"} << false << 0 << "a c";
        QTest::newRow("back to the shown view stops the next")
            << QStringList{"source a", "ready 0", "source b", "source a"} << false << 0 << "a -";
        // The ready for slot 1 arrives after b was dropped, so it changes nothing.
        QTest::newRow("a report for a view no longer wanted")
            << QStringList{"source a", "ready 0", "source b", "source a", "ready 1"} << false << 0 << "a -";
        QTest::newRow("first target changed while loading")
            << QStringList{"source a", "source b"} << true << -1 << "b -";
        QTest::newRow("no view shows nothing")
            << QStringList{"source a", "ready 0", "source -"} << false << -1 << "- -";
        // A reload turns the loading view back on and shows no slot, while a stays held in slot 0.
        QTest::newRow("a reload builds afresh behind the loading view")
            << QStringList{"source a", "ready 0", "reload"} << true << -1 << "a -";
    }
    void theLoadingViewShowsOnlyUntilAFirstViewIsReady() {
        QFETCH(QStringList, steps);
        QFETCH(bool, loading);
        QFETCH(int, shownSlot);
        QFETCH(QString, held);
        ErrorBoundaryState state;
        play(state, steps);
        QCOMPARE(state.loading(), loading);
        QCOMPARE(state.shownSlot(), shownSlot);
        // Names what each slot holds, first then second, with - for an empty slot.
        QCOMPARE(name(state.firstSource()) + u' ' + name(state.secondSource()), held);
        const QUrl onScreen = shownSlot == 0 ? state.firstSource() : state.secondSource();
        // shownSource is the source of the shown slot, or empty when no slot is shown.
        QCOMPARE(state.shownSource(), shownSlot < 0 ? QUrl() : onScreen);
    }

    void navigationKeepsTheCurrentPageUntilTheNextIsReady() {
        const QUrl first =
            writeView(QStringLiteral("First.qml"), "import QtQuick\nItem { objectName: \"first\" }\n");
        const QUrl second =
            writeView(QStringLiteral("Second.qml"), "import QtQuick\nItem { objectName: \"second\" }\n");
        HeldIncubation incubation;
        // The held controller must be set before the boundary is built, so its view stays loading
        // until finish is called.
        m_engine->setIncubationController(&incubation);
        const auto root = boundary(first, QStringLiteral("/first"));
        QVERIFY(root);

        // The window's first page: the loading view until it is built.
        QTRY_COMPARE(incubation.incubatingObjectCount(), 1);
        QVERIFY(shown(root.get(), QStringLiteral("loadingView")));
        incubation.finish();
        QTRY_VERIFY(shown(root.get(), QStringLiteral("first")));
        QVERIFY(!shown(root.get(), QStringLiteral("loadingView")));

        // A navigation to a page that takes its time: the first stays, with no loading view.
        root->setProperty("resetKey", QStringLiteral("/second"));
        root->setProperty("source", second);
        QTRY_COMPARE(incubation.incubatingObjectCount(), 1);
        QVERIFY(shown(root.get(), QStringLiteral("first")));
        QVERIFY(!shown(root.get(), QStringLiteral("loadingView")));
        QVERIFY(!shown(root.get(), QStringLiteral("second")));
        // shownSource still names the first page while the second incubates.
        QCOMPARE(root->property("shownSource").toUrl(), first);

        // Ready: the second takes its place and the first is let go.
        incubation.finish();
        QTRY_VERIFY(shown(root.get(), QStringLiteral("second")));
        // The first page is gone from the tree, not merely hidden.
        QVERIFY(!findNamed(root.get(), QStringLiteral("first")));
        QVERIFY(!shown(root.get(), QStringLiteral("loadingView")));
        QCOMPARE(root->property("shownSource").toUrl(), second);
    }

    void aBrokenViewShowsTheCrashPanelAndIsLogged() {
        // The missing value after width: makes the file fail to compile.
        const QUrl broken = writeView(QStringLiteral("Broken.qml"), "import QtQuick\nItem { width: }\n");
        // The capture starts before the boundary is built, so the error logged during the build is
        // recorded.
        test::LogCapture log;
        const auto root = boundary(broken, QStringLiteral("/"));
        QVERIFY(root);
        QTRY_VERIFY(panel(root.get()));
        // failed is true while the panel shows.
        QVERIFY(root->property("failed").toBool());
        QCOMPARE(findNamed(root.get(), QStringLiteral("errorTitle"))->property("text").toString(),
                 QStringLiteral("This part of the app crashed"));
        QCOMPARE(findNamed(root.get(), QStringLiteral("errorMessage"))->property("text").toString(),
                 QStringLiteral("Something unexpected happened. Please try again."));
        QCOMPARE(findNamed(root.get(), QStringLiteral("retryButton"))->property("text").toString(),
                 QStringLiteral("Try again"));

        const auto& records = log.records();
        const auto line = std::ranges::find_if(
            records, [](const LogRecord& record) { return record.message == u"Unhandled render error"; });
        QVERIFY(line != records.end());
        QCOMPARE(line->level, LogLevel::Error);
        QCOMPARE(line->scope, QStringLiteral("error-boundary"));
        const QJsonObject context = line->context->toObject();
        // The logged error names the broken file, and the view stack names the boundary itself.
        QVERIFY2(context.value(QStringLiteral("error")).toString().contains(QStringLiteral("Broken.qml")),
                 qPrintable(context.value(QStringLiteral("error")).toString()));
        QVERIFY(context.value(QStringLiteral("viewStack"))
                    .toArray()
                    .contains(QStringLiteral("ErrorBoundary.qml")));
        // One build failure logs exactly one record.
        QCOMPARE(std::ranges::count_if(
                     records, [](const LogRecord& r) { return r.message == u"Unhandled render error"; }),
                 1);
    }

    void tryAgainBuildsTheViewAgain() {
        const QUrl view = writeView(QStringLiteral("Later.qml"), "import QtQuick\nItem { width: }\n");
        // No resetKey is given here, so only the retry button can set off the rebuild.
        const auto root = boundary(view, {});
        QTRY_VERIFY(panel(root.get()));
        // The view is mended on disk; the engine must be told to forget its failed compile.
        m_engine->clearComponentCache();
        QVERIFY(!writeView(QStringLiteral("Later.qml"), "import QtQuick\nItem { objectName: \"mended\" }\n")
                     .isEmpty());
        // The retry button's clicked signal is emitted directly, with no pointer events.
        QVERIFY(QMetaObject::invokeMethod(findNamed(root.get(), QStringLiteral("retryButton")), "clicked"));
        // The mended view appearing shows that the retry compiled the rewritten file.
        QTRY_VERIFY(findNamed(root.get(), QStringLiteral("mended")));
        QVERIFY(!panel(root.get()));
    }

    void aNewResetKeyClearsTheFailureAndShowsTheNewView() {
        const QUrl broken = writeView(QStringLiteral("Broken.qml"), "import QtQuick\nItem { width: }\n");
        const QUrl good =
            writeView(QStringLiteral("Good.qml"), "import QtQuick\nItem { objectName: \"good\" }\n");
        test::LogCapture log;
        const auto root = boundary(broken, QStringLiteral("/a"));
        QTRY_VERIFY(panel(root.get()));
        // A navigation changes the key before the view: the failed view must not be built again.
        root->setProperty("resetKey", QStringLiteral("/b"));
        root->setProperty("source", good);
        QTRY_VERIFY(findNamed(root.get(), QStringLiteral("good")));
        QVERIFY(!panel(root.get()));
        // Still one error line: the broken view was not built again under the new key.
        QCOMPARE(log.lines().count(QStringLiteral("[error-boundary] Unhandled render error")), 1);
    }
};

QTEST_MAIN(ErrorBoundaryTest)
#include "tst_error_boundary.moc"
