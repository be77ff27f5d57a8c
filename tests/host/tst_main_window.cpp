// SPDX-License-Identifier: MIT
#include "ContrastCheck.h"
#include "FakeUpdateHost.h"
#include "QmlWarningGuard.h"
#include "TestHttpServer.h"
#include "app/chrome/ShellActions.h"
#include "foundation/update/UpdateHost.h"
#include "host/HostConfig.h"
#include "host/ViewProbe.h"
#include "host/WindowHost.h"

#include <QAccessible>
#include <QCoro/QCoroSignal>
#include <QJsonArray>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

using namespace tarnwick;

namespace {

// Walks the whole child tree of visual items. A visible button whose text property equals the
// given string is collected, along with any matches under it. QQuickItem::isVisible includes
// ancestors, so a hidden subtree matches nothing.
QList<QQuickItem*> itemsNamed(QQuickItem* root, const QString& accessibleName) {
    QList<QQuickItem*> found;
    for (QQuickItem* child : root->childItems()) {
        if (child->isVisible() && child->property("text").toString() == accessibleName &&
            child->inherits("QQuickAbstractButton"))
            found << child;
        found << itemsNamed(child, accessibleName);
    }
    return found;
}

// Reaches the window's QML engine through the host entry for that label and fetches the
// ShellActions singleton registered in Tarnwick.App 1.0.
ShellActions* shellActions(WindowHost& host, const QString& label) {
    QQmlApplicationEngine& engine = *host.find(label)->engine;
    return engine.singletonInstance<ShellActions*>(qmlTypeId("Tarnwick.App", 1, 0, "ShellActions"));
}

QObject* appMenu(QQuickWindow& window) {
    return findObject<QObject>(window.contentItem(), QStringLiteral("appMenu"));
}

bool menuOpen(QQuickWindow& window) {
    // The menu may not exist until the shell is built, so its presence is checked before "opened"
    // is read.
    return appMenu(window) && appMenu(window)->property("opened").toBool();
}

// Presses and releases the pointer on the item's centre, as a user would.
void clickOn(QQuickWindow& window, const QQuickItem* item) {
    // The item's centre is mapped to scene coordinates, which for a window's content match window
    // coordinates. mouseClick then sends a press and a release there.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
}

QQuickItem* menuEntry(QQuickWindow& window, const QString& text) {
    const auto entries = itemsNamed(window.contentItem(), text);
    // Zero or several matches give nullptr, so a missing or duplicated entry fails the test.
    return entries.size() == 1 ? entries.first() : nullptr;
}

/// A main window with its own storage, shown, with its shell built past the splash.
struct ShownMainWindow {
    QTemporaryDir dir;
    LocalStorage storage{dir.filePath(QStringLiteral("s.json"))};
    std::optional<WindowHost> host;
    QQuickWindow* window = nullptr;

    explicit ShownMainWindow(const QString& systemLanguage, const QString& storedUi = {}) {
        // The stored UI state must be written before the host exists, so the shell reads it at
        // start.
        if (!storedUi.isEmpty())
            QVERIFY(storage.setItem(QStringLiteral("tarnwick.ui:ui"), storedUi));
        host.emplace(AppEnvironment{.settings = buildHostConfig(compiledSettings())->settings,
                                    .storage = &storage,
                                    .systemLanguage = systemLanguage});
        window = host->createMain(QStringLiteral("Tarnwick"));
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Waits until the menu button is visible, which happens only once the shell replaces the
        // splash.
        QTRY_VERIFY(visibleItem(window->contentItem(), QStringLiteral("menuButton")));
    }
    const QQuickItem* menuButton() const {
        return visibleItem(window->contentItem(), QStringLiteral("menuButton"));
    }
};

// Stored UI state in which only the theme varies; the sidebar is open, the right panel closed, and
// the version is 1.
QString storedTheme(const QString& theme) {
    return QStringLiteral(
               R"({"state":{"theme":"%1","sidebarCollapsed":false,"rightPanelOpen":false},"version":1})")
        .arg(theme);
}

QObject* updateDialog(QQuickWindow& window) {
    return findObject<QObject>(window.contentItem(), QStringLiteral("updateDialog"));
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // m_dir lives for the whole run, and each test uses its own file name in it, so no storage is
    // shared.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void opensHiddenFramelessAtItsSize() {
        const auto config = buildHostConfig(compiledSettings());
        QVERIFY(config);
        LocalStorage storage(m_dir.filePath(QStringLiteral("a.json")));
        const AppEnvironment environment{
            .settings = config->settings, .storage = &storage, .systemLanguage = "en-US"};
        // The guard exists before the host is made, so QML warnings from both creation and first
        // showing are caught.
        test::QmlWarningGuard guard;
        WindowHost host(environment);
        QQuickWindow* window = host.createMain(QStringLiteral("Tarnwick"));
        QVERIFY(window);
        // createMain returns the window hidden; it is shown only at the end, at 1280×800 with a
        // 960×640 minimum and no frame.
        QVERIFY(!window->isVisible());
        QCOMPARE(window->title(), QStringLiteral("Tarnwick"));
        QCOMPARE(window->size(), QSize(1280, 800));
        QCOMPARE(window->minimumSize(), QSize(960, 640));
        QVERIFY(window->flags().testFlag(Qt::FramelessWindowHint));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY2(guard.warnings().isEmpty(), qPrintable(guard.warnings().join(u'\n')));
    }

    void windowButtonsSpeakTheWindowsLanguage_data() {
        QTest::addColumn<QString>("system");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("english") << "en-GB" << QStringList{"Minimize", "Maximize", "Close"};
        QTest::newRow("arabic") << "ar-SA" << QStringList{"تصغير", "تكبير", "إغلاق"};
    }
    // Window button labels follow the system language given to the host: English for en-GB, Arabic
    // for ar-SA.
    void windowButtonsSpeakTheWindowsLanguage() {
        QFETCH(QString, system);
        QFETCH(QStringList, names);
        const auto config = buildHostConfig(compiledSettings());
        QTemporaryDir dir;
        LocalStorage storage(dir.filePath(QStringLiteral("s.json")));
        const AppEnvironment environment{
            .settings = config->settings, .storage = &storage, .systemLanguage = system};
        WindowHost host(environment);
        QQuickWindow* window = host.createMain(QStringLiteral("Tarnwick"));
        QVERIFY(window);
        // The shell is built asynchronously, behind the splash until the account session settles.
        for (const QString& name : names)
            QTRY_COMPARE(itemsNamed(window->contentItem(), name).size(), 1);
    }

    void maximizeButtonTogglesAndRelabels() {
        const auto config = buildHostConfig(compiledSettings());
        LocalStorage storage(m_dir.filePath(QStringLiteral("b.json")));
        const AppEnvironment environment{
            .settings = config->settings, .storage = &storage, .systemLanguage = "en"};
        WindowHost host(environment);
        QQuickWindow* window = host.createMain(QStringLiteral("Tarnwick"));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_COMPARE(itemsNamed(window->contentItem(), QStringLiteral("Maximize")).size(), 1);
        const auto maximize = itemsNamed(window->contentItem(), QStringLiteral("Maximize"));
        // Invoking "clicked" emits the button's signal directly, with no pointer events. The
        // window must then maximise, and the button must relabel to "Restore".
        QVERIFY(QMetaObject::invokeMethod(maximize.first(), "clicked"));
        QTRY_COMPARE(window->visibility(), QWindow::Maximized);
        QTRY_COMPARE(itemsNamed(window->contentItem(), QStringLiteral("Restore")).size(), 1);
    }

    void refreshFetchesEveryListAgain() {
        test::TestHttpServer service;
        const QJsonObject zone{{"id", "sa"},     {"nameEn", "Saudi Arabia"}, {"nameAr", "السعودية"},
                               {"icon", "🇸🇦"},   {"flagCode", "sa"},         {"imageUrl", QJsonValue::Null},
                               {"roomCount", 1}, {"onlineCount", 3}};
        const QJsonObject room{{"id", "6f1c2a0e-4b7d-4c1a-9e2f-3a5b7c9d1e01"},
                               {"title", "Riyadh Nights"},
                               {"topic", QJsonValue::Null},
                               {"zone", "sa"},
                               {"isFeatured", true},
                               {"capacity", 50},
                               {"onlineCount", 3},
                               {"allowGuests", true}};
        // The scripted server answers the two list requests: the zones as a bare array, and the
        // rooms as one paged object.
        service.answer(QStringLiteral("GET /zones"), test::ScriptedReply::json(200, QJsonArray{zone}));
        service.answer(QStringLiteral("GET /rooms"),
                       test::ScriptedReply::json(200, QJsonObject{{"items", QJsonArray{room}},
                                                                  {"total", 1},
                                                                  {"page", 1},
                                                                  {"size", 100},
                                                                  {"totalPages", 1}}));
        RawSettings raw = compiledSettings();
        // Points the host at the local server, so each request can be counted.
        raw.apiBaseUrl = service.baseUrl().toString();
        const auto config = buildHostConfig(raw);
        QVERIFY(config);
        LocalStorage storage(m_dir.filePath(QStringLiteral("refresh.json")));
        const AppEnvironment environment{
            .settings = config->settings, .storage = &storage, .systemLanguage = "en"};
        WindowHost host(environment);
        QVERIFY(host.createMain(QStringLiteral("Tarnwick")));
        // Creating the main window fetches each list once, with no refresh.
        QTRY_COMPARE(service.count(QStringLiteral("GET /zones")), 1);
        QTRY_COMPARE(service.count(QStringLiteral("GET /rooms")), 1);

        ShellActions* actions = shellActions(host, QStringLiteral("main"));
        QVERIFY(actions);
        actions->refresh();
        // The answers are still fresh, so only an emptied cache and a new shell ask again.
        QTRY_COMPARE(service.count(QStringLiteral("GET /zones")), 2);
        QTRY_COMPARE(service.count(QStringLiteral("GET /rooms")), 2);
    }

    // The fake update host holds its check answer. While the check is pending, the splash shows
    // its status and no shell item exists.
    void splashWaitsForTheUpdateCheck() {
        const auto config = buildHostConfig(compiledSettings());
        LocalStorage storage(m_dir.filePath(QStringLiteral("splash.json")));
        test::FakeUpdateHost updates; // holds its answer until the test gives it
        const AppEnvironment environment{
            .settings = config->settings, .storage = &storage, .systemLanguage = "en", .updates = &updates};
        WindowHost host(environment);
        QQuickWindow* window = host.createMain(QStringLiteral("Tarnwick"));
        QVERIFY(window);
        const auto status = [&] {
            const QQuickItem* text = visibleItem(window->contentItem(), QStringLiteral("splashStatus"));
            return text ? text->property("text").toString() : QString();
        };
        QTRY_COMPARE(status(), QStringLiteral("Checking for updates…"));
        // Nothing of the shell is built while the check runs.
        QVERIFY(!findObject<QObject>(window->contentItem(), QStringLiteral("menuButton")));

        // An empty optional answers "no update". The shell is then built and the splash status
        // goes away.
        updates.answerCheck(std::optional<UpdateRelease>{});
        QTRY_VERIFY(visibleItem(window->contentItem(), QStringLiteral("menuButton")));
        QVERIFY(!visibleItem(window->contentItem(), QStringLiteral("splashStatus")));
    }

    void laterThenRefreshOffersTheUpdateAgain() {
        const auto config = buildHostConfig(compiledSettings());
        LocalStorage storage(m_dir.filePath(QStringLiteral("later.json")));
        test::FakeUpdateHost updates;
        // A preset release, 0.4.0, makes the first check offer an update, which opens the dialog
        // once the window is shown.
        updates.checkAnswer = std::optional(UpdateRelease{.version = QStringLiteral("0.4.0"),
                                                          .notes = QStringLiteral("Faster"),
                                                          .publishedAt = std::nullopt,
                                                          .url = {},
                                                          .signature = {}});
        const AppEnvironment environment{
            .settings = config->settings, .storage = &storage, .systemLanguage = "en", .updates = &updates};
        WindowHost host(environment);
        QQuickWindow* window = host.createMain(QStringLiteral("Tarnwick"));
        QVERIFY(window);
        window->show();
        QTRY_VERIFY(updateDialog(*window) && updateDialog(*window)->property("opened").toBool());
        QObject* model = qvariant_cast<QObject*>(updateDialog(*window)->property("model"));
        QVERIFY(model);
        // "later" on the dialog's model closes it without a second check, so only one check has
        // run.
        QVERIFY(QMetaObject::invokeMethod(model, "later"));
        QTRY_VERIFY(!updateDialog(*window)->property("opened").toBool());
        QCOMPARE(updates.checks, 1);

        ShellActions* actions = shellActions(host, QStringLiteral("main"));
        QVERIFY(actions);
        // Refresh runs the update check again and reopens the dialog for the same release.
        actions->refresh();
        QTRY_COMPARE(updates.checks, 2);
        QTRY_VERIFY(updateDialog(*window) && updateDialog(*window)->property("opened").toBool());
    }

    // Every text of the window, the open menu included, stays readable in both themes and
    // languages; the Menu button closes the menu it opened.
    void menuIsReadableAndItsButtonClosesIt_data() {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("system");
        QTest::newRow("light, english") << "light"
                                        << "en-US";
        QTest::newRow("dark, english") << "dark"
                                       << "en-US";
        QTest::newRow("light, arabic") << "light"
                                       << "ar-SA";
        QTest::newRow("dark, arabic") << "dark"
                                      << "ar-SA";
    }
    // Each row seeds the stored theme and picks the system language, then opens the menu by a real
    // click.
    void menuIsReadableAndItsButtonClosesIt() {
        QFETCH(QString, theme);
        QFETCH(QString, system);
        ShownMainWindow shown(system, storedTheme(theme));
        QQuickWindow* window = shown.window;
        const QQuickItem* button = shown.menuButton();
        QVERIFY(button);

        clickOn(*window, button);
        QVERIFY(menuOpen(*window));
        test::ContrastCheck check(*window);
        // At least ten texts must be checked, so an empty or unbuilt scene cannot pass for lack of
        // texts.
        QVERIFY(check.checkedCount() >= 10);
        const QStringList problems = check.problems();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));

        // Press and release are delivered at once: a press that closes and a click that reopens
        // would leave it open here.
        clickOn(*window, button);
        QVERIFY(!menuOpen(*window));
    }

    // Two rounds: each time, English is marked current and Arabic is not. Clicking English closes
    // the menu and leaves English current for the next round.
    void choosingTheCurrentLanguageKeepsItsCheckMark() {
        ShownMainWindow shown(QStringLiteral("en-US"));
        QQuickWindow* window = shown.window;
        const QQuickItem* button = shown.menuButton();
        QVERIFY(button);
        for (int round = 0; round < 2; ++round) {
            clickOn(*window, button);
            QVERIFY(menuOpen(*window));
            QQuickItem* english = menuEntry(*window, QStringLiteral("English"));
            QVERIFY(english);
            QVERIFY(english->property("current").toBool());
            QVERIFY(!menuEntry(*window, QStringLiteral("العربية"))->property("current").toBool());
            clickOn(*window, english);
            QVERIFY(!menuOpen(*window));
        }
    }

private:
    // The shared storage directory for tests that need a file of their own but no fresh directory.
    QTemporaryDir m_dir;
};

// Runs the slots under a GUI application, which Qt Quick windows and input need.
QTEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"
