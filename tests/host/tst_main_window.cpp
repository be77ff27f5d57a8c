// SPDX-License-Identifier: MIT
#include "HostConfig.h"
#include "QmlWarningGuard.h"
#include "WindowHost.h"

#include <QAccessible>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

using namespace tarnwick;

namespace {

const QUrl kMainWindow(QStringLiteral("qrc:/qt/qml/Tarnwick/Shell/qml/MainWindow.qml"));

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

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void opensHiddenFramelessAtItsSize() {
        const auto config = buildHostConfig(compiledSettings());
        QVERIFY(config);
        LocalStorage storage(m_dir.filePath(QStringLiteral("a.json")));
        const AppEnvironment environment{
            .settings = config->settings, .storage = &storage, .systemLanguage = "en-US"};
        test::QmlWarningGuard guard;
        WindowHost host(environment);
        QQuickWindow* window = host.create(QStringLiteral("main"), QStringLiteral("/"), kMainWindow);
        QVERIFY(window);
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
    void windowButtonsSpeakTheWindowsLanguage() {
        QFETCH(QString, system);
        QFETCH(QStringList, names);
        const auto config = buildHostConfig(compiledSettings());
        QTemporaryDir dir;
        LocalStorage storage(dir.filePath(QStringLiteral("s.json")));
        const AppEnvironment environment{
            .settings = config->settings, .storage = &storage, .systemLanguage = system};
        WindowHost host(environment);
        QQuickWindow* window = host.create(QStringLiteral("main"), QStringLiteral("/"), kMainWindow);
        QVERIFY(window);
        for (const QString& name : names)
            QCOMPARE(itemsNamed(window->contentItem(), name).size(), 1);
    }

    void maximizeButtonTogglesAndRelabels() {
        const auto config = buildHostConfig(compiledSettings());
        LocalStorage storage(m_dir.filePath(QStringLiteral("b.json")));
        const AppEnvironment environment{
            .settings = config->settings, .storage = &storage, .systemLanguage = "en"};
        WindowHost host(environment);
        QQuickWindow* window = host.create(QStringLiteral("main"), QStringLiteral("/"), kMainWindow);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const auto maximize = itemsNamed(window->contentItem(), QStringLiteral("Maximize"));
        QCOMPARE(maximize.size(), 1);
        QVERIFY(QMetaObject::invokeMethod(maximize.first(), "clicked"));
        QTRY_COMPARE(window->visibility(), QWindow::Maximized);
        QTRY_COMPARE(itemsNamed(window->contentItem(), QStringLiteral("Restore")).size(), 1);
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"
