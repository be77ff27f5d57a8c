// SPDX-License-Identifier: MIT
#include "LogCapture.h"
#include "foundation/context/WindowContext.h"

#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace tarnwick;

namespace {

QQuickItem* findNamed(QQuickItem* root, const QString& name) {
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem* found = findNamed(child, name))
            return found;
    }
    return nullptr;
}

} // namespace

class ErrorBoundaryTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<LocalStorage> m_storage;
    AppEnvironment m_environment;
    std::unique_ptr<WindowContext> m_context;
    std::unique_ptr<QQmlEngine> m_engine;

    QUrl writeView(const QString& name, const QByteArray& text) {
        QFile file(m_dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            return {};
        return QUrl::fromLocalFile(file.fileName());
    }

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
        m_context->translator().setLanguage(Language::En);
        m_engine = std::make_unique<QQmlEngine>();
        m_context->attachTo(*m_engine);
    }
    void cleanup() {
        m_engine.reset();
        m_context.reset();
    }

    void aBrokenViewShowsTheCrashPanelAndIsLogged() {
        const QUrl broken = writeView(QStringLiteral("Broken.qml"), "import QtQuick\nItem { width: }\n");
        test::LogCapture log;
        const auto root = boundary(broken, QStringLiteral("/"));
        QVERIFY(root);
        QTRY_VERIFY(panel(root.get()));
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
        QVERIFY2(context.value(QStringLiteral("error")).toString().contains(QStringLiteral("Broken.qml")),
                 qPrintable(context.value(QStringLiteral("error")).toString()));
        QVERIFY(context.value(QStringLiteral("viewStack"))
                    .toArray()
                    .contains(QStringLiteral("ErrorBoundary.qml")));
        QCOMPARE(std::ranges::count_if(
                     records, [](const LogRecord& r) { return r.message == u"Unhandled render error"; }),
                 1);
    }

    void tryAgainBuildsTheViewAgain() {
        const QUrl view = writeView(QStringLiteral("Later.qml"), "import QtQuick\nItem { width: }\n");
        const auto root = boundary(view, {});
        QTRY_VERIFY(panel(root.get()));
        // The view is mended on disk; the engine must be told to forget its failed compile.
        m_engine->clearComponentCache();
        QVERIFY(!writeView(QStringLiteral("Later.qml"), "import QtQuick\nItem { objectName: \"mended\" }\n")
                     .isEmpty());
        QVERIFY(QMetaObject::invokeMethod(findNamed(root.get(), QStringLiteral("retryButton")), "clicked"));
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
        QCOMPARE(log.lines().count(QStringLiteral("[error-boundary] Unhandled render error")), 1);
    }
};

QTEST_MAIN(ErrorBoundaryTest)
#include "tst_error_boundary.moc"
