// SPDX-License-Identifier: MIT
#include "QmlWarningGuard.h"
#include "controls/emoji/EmojiImageProvider.h"
#include "foundation/context/WindowContext.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

using namespace tarnwick;

namespace {

// The first item of the tree (the root included) of the C++ type.
QQuickItem* findItem(QQuickItem* root, const char* type) {
    if (root->inherits(type))
        return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findItem(child, type))
            return found;
    }
    return nullptr;
}

} // namespace

/// A chat line's body as the timeline makes it, thousands of times: what it holds and when.
class LineBodyQmlTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<LocalStorage> m_storage;
    std::unique_ptr<AppEnvironment> m_environment;
    std::unique_ptr<WindowContext> m_context;
    std::unique_ptr<QQmlEngine> m_engine;
    std::optional<test::QmlWarningGuard> m_warnings;

    std::unique_ptr<QQuickItem> body(const QString& text) {
        QQmlComponent component(m_engine.get(),
                                QUrl(QStringLiteral("qrc:/qt/qml/Tarnwick/Room/qml/LineBody.qml")));
        if (component.isError()) {
            qWarning() << component.errorString();
            return nullptr;
        }
        return std::unique_ptr<QQuickItem>(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
            {{"screen", QVariant::fromValue<QObject*>(nullptr)}, {"text", text}, {"width", 300}})));
    }

private slots:
    void init() {
        m_storage = std::make_unique<LocalStorage>(m_dir.filePath(QStringLiteral("local-storage.json")));
        m_environment = std::make_unique<AppEnvironment>();
        m_environment->storage = m_storage.get();
        m_context = std::make_unique<WindowContext>(*m_environment, QStringLiteral("room-1"),
                                                    QStringLiteral("/room-window/1"));
        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImageProvider(QStringLiteral("emoji"), new EmojiImageProvider());
        m_context->attachTo(*m_engine);
        m_warnings.emplace();
    }
    void cleanup() {
        m_engine.reset();
        m_context.reset();
        m_environment.reset();
        m_storage.reset();
        const QStringList warnings = m_warnings->warnings();
        m_warnings.reset();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
    }

    void theTextBecomesSelectableUnderThePointer() {
        const auto line = body(QStringLiteral("Salam 👋 everyone"));
        QVERIFY(line);
        // The line item paints the text: the body holds no text item of its own.
        QVERIFY(!findItem(line.get(), "QQuickText"));
        QVERIFY(!findItem(line.get(), "QQuickTextEdit"));
        QVERIFY(!line->property("selecting").toBool());

        line->setProperty("textTop", 130);
        line->setProperty("hovered", true);
        // The editor stands in for the text, with the plain text (emoji as characters) to copy,
        // where the painted text is (under the picture), and the line is told to hide its own.
        QQuickItem* editor = findItem(line.get(), "QQuickTextEdit");
        QVERIFY(editor);
        QCOMPARE(editor->property("text").toString(), QStringLiteral("Salam 👋 everyone"));
        QCOMPARE(editor->mapToItem(line.get(), QPointF()).y(), 130.0);
        QVERIFY(line->property("selecting").toBool());

        line->setProperty("hovered", false);
        QVERIFY(!line->property("selecting").toBool());
        QVERIFY(!findItem(line.get(), "QQuickTextEdit"));
    }

    void aLineWithoutAPictureMakesNoPictureParts() {
        const auto line = body(QStringLiteral("no picture here"));
        QVERIFY(line);
        QVERIFY(!findItem(line.get(), "tarnwick::ChatPictureItem"));
        QVERIFY(!findItem(line.get(), "QQuickImage"));
    }
};

QTEST_MAIN(LineBodyQmlTest)
#include "tst_line_body_qml.moc"
