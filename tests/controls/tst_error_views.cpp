// SPDX-License-Identifier: MIT
#include "QmlWarningGuard.h"
#include "foundation/context/WindowContext.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

using namespace tarnwick;

namespace {

// Base URL of the controls inside the Qt resource system; load() appends a file name to it, giving
// for example "qrc:/qt/qml/Tarnwick/Controls/qml/ToastArea.qml".
const QString kFoundation = QStringLiteral("qrc:/qt/qml/Tarnwick/Controls/qml/");

} // namespace

// Loads the toast area and error panel controls against a fresh window context for each test, and
// fails any test during which QML printed a warning.
class ErrorViewsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // init() rebuilds these and cleanup() destroys them. The environment holds a raw pointer to
    // the storage, and the context is built on the environment, so each must be destroyed before
    // what it points into.
    std::unique_ptr<LocalStorage> m_storage;
    std::unique_ptr<AppEnvironment> m_environment;
    std::unique_ptr<WindowContext> m_context;
    std::unique_ptr<QQmlEngine> m_engine;
    // Kept optional so it can be emplaced at the end of init() and reset in cleanup() once its
    // collected warnings have been read.
    std::optional<test::QmlWarningGuard> m_warnings;

    // Creating the object with initial properties sets them before the component completes. When
    // compilation fails, the error is printed and null is returned. When the root is not a
    // QQuickItem, null is returned and the unique_ptr deletes the created object.
    std::unique_ptr<QQuickItem> load(const QString& file, const QVariantMap& properties = {}) {
        QQmlComponent component(m_engine.get(), QUrl(kFoundation + file));
        if (component.isError()) {
            qWarning() << component.errorString();
            return nullptr;
        }
        std::unique_ptr<QObject> object(component.createWithInitialProperties(properties));
        auto* item = qobject_cast<QQuickItem*>(object.get());
        if (!item)
            return nullptr;
        // Ownership passes from the QObject holder to the returned QQuickItem holder. Releasing
        // first keeps the object from being deleted twice.
        object.release();
        return std::unique_ptr<QQuickItem>(item);
    }

    // Walks the visual tree: a Repeater's delegates are child items but not child objects.
    static QList<QObject*> children(const QQuickItem* root, const char* name) {
        // Searches depth first and puts a parent before its descendants, so the first entry is the
        // outermost, earliest match. An empty list means no item has the name.
        QList<QObject*> out;
        for (QQuickItem* item : root->childItems()) {
            if (item->objectName() == QLatin1String(name))
                out << item;
            out << children(item, name);
        }
        return out;
    }
    // Returns the first match from children(), or null when no item carries the name.
    static QObject* child(const QQuickItem* root, const char* name) {
        const QList<QObject*> found = children(root, name);
        return found.isEmpty() ? nullptr : found.constFirst();
    }

private slots:
    // Runs before every test function and every data row, so each one gets its own storage file,
    // environment, context and engine.
    void init() {
        QVERIFY(m_dir.isValid());
        m_storage = std::make_unique<LocalStorage>(m_dir.filePath(QStringLiteral("local-storage.json")));
        m_environment = std::make_unique<AppEnvironment>();
        m_environment->storage = m_storage.get();
        m_context =
            std::make_unique<WindowContext>(*m_environment, QStringLiteral("main"), QStringLiteral("/"));
        // English is set before the engine is attached, so expected strings start in English. Some
        // tests later switch to Arabic to check that bound text follows the change.
        m_context->translator().setLanguage(Language::En);
        m_engine = std::make_unique<QQmlEngine>();
        m_context->attachTo(*m_engine);
        // Only warnings printed from this point on are collected.
        m_warnings.emplace();
    }
    // The engine goes first so that QML state tied to the context is gone before the context
    // itself. Warnings are read after all teardown, so anything printed while tearing down also
    // fails the test.
    void cleanup() {
        m_engine.reset();
        m_context.reset();
        m_environment.reset();
        m_storage.reset();
        const QStringList warnings = m_warnings->warnings();
        m_warnings.reset();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
    }

    // The info toast is queued before the area loads, so the area must also show toasts that
    // already exist when it is created.
    void toastAreaShowsAndAnswersToasts() {
        ToastQueue& toasts = m_context->toasts();
        toasts.info(QStringLiteral("Hello"), QStringLiteral("World"));
        const auto area = load(QStringLiteral("ToastArea.qml"));
        QVERIFY(area);
        QCOMPARE(children(area.get(), "toastClose").size(), 1);

        int answered = 0;
        // A question with two answers. Only the first answer has a callback, which counts calls;
        // the second answer's callback is empty.
        toasts.ask(QStringLiteral("knock"), QStringLiteral("Let Sam in?"),
                   {QStringLiteral("Let in"),
                    [&] {
                        ++answered;
                    }},
                   {QStringLiteral("Refuse"), {}});
        const QList<QObject*> closes = children(area.get(), "toastClose");
        // The info toast and the question each have one close button, and every close button is
        // labelled "Close" in English.
        QCOMPARE(closes.size(), 2);
        for (QObject* close : closes)
            QCOMPARE(close->property("text").toString(), QStringLiteral("Close"));
        QList<QObject*> actions = children(area.get(), "toastAction");
        // Two items carry the action name, but only one of them is visible, and that one is the
        // first answer.
        QCOMPARE(actions.size(), 2);
        actions.removeIf([](const QObject* button) { return !button->property("visible").toBool(); });
        QCOMPARE(actions.size(), 1); // only the question shows its buttons
        QObject* action = actions.constFirst();
        QCOMPARE(action->property("text").toString(), QStringLiteral("Let in"));
        // Emitting clicked directly acts like a press. It runs the answer's callback once and
        // removes the question, which leaves only the info toast.
        QVERIFY(QMetaObject::invokeMethod(action, "clicked"));
        QCOMPARE(answered, 1);
        QCOMPARE(toasts.count(), 1);
        QCOMPARE(children(area.get(), "toastClose").size(), 1);

        // Closing the last toast empties the queue.
        QVERIFY(QMetaObject::invokeMethod(children(area.get(), "toastClose").constFirst(), "clicked"));
        QCOMPARE(toasts.count(), 0);

        // After the switch to Arabic, a newly added toast's close button must carry the Arabic
        // label.
        m_context->translator().setLanguage(Language::Ar);
        toasts.error(QStringLiteral("x"));
        QCOMPARE(child(area.get(), "toastClose")->property("text").toString(), QStringLiteral("إغلاق"));
    }

    // In the first row, an empty title falls back to the default heading and the missing trace id
    // hides the reference. The second row supplies all three values.
    void errorPanelShowsTheRecord_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("canRetry");
        QTest::addColumn<QString>("traceId");
        QTest::addColumn<QString>("shownTitle");
        QTest::newRow("defaults") << "" << false << ""
                                  << "That didn't work";
        QTest::newRow("given title, retry and reference")
            << "This part of the app crashed" << true << "req-42"
            << "This part of the app crashed";
    }
    void errorPanelShowsTheRecord() {
        QFETCH(QString, title);
        QFETCH(bool, canRetry);
        QFETCH(QString, traceId);
        QFETCH(QString, shownTitle);

        AppError error = AppError::make(ErrorKind::NotFound, QStringLiteral("The room doesn't exist."),
                                        QStringLiteral("ROOM_NOT_FOUND"));
        // The trace id is set only when the row gives one, so the "defaults" row exercises the
        // case without a reference.
        if (!traceId.isEmpty())
            error.traceId = traceId;
        const auto panel =
            load(QStringLiteral("ErrorPanel.qml"), {{QStringLiteral("error"), QVariant::fromValue(error)},
                                                    {QStringLiteral("title"), title},
                                                    {QStringLiteral("canRetry"), canRetry}});
        QVERIFY(panel);
        QCOMPARE(child(panel.get(), "errorTitle")->property("text").toString(), shownTitle);
        QCOMPARE(child(panel.get(), "errorMessage")->property("text").toString(), error.message);

        QObject* retry = child(panel.get(), "retryButton");
        QCOMPARE(retry->property("visible").toBool(), canRetry);
        QCOMPARE(retry->property("text").toString(), QStringLiteral("Try again"));
        // clicked is emitted even when the button is hidden (canRetry false). The panel must still
        // emit retry exactly once, because emitting the signal does not depend on visibility.
        QSignalSpy retried(panel.get(), SIGNAL(retry()));
        QVERIFY(QMetaObject::invokeMethod(retry, "clicked"));
        QCOMPARE(retried.count(), 1);

        // The reference must be read-only and selectable with the mouse. Its text puts "Reference:
        // " before the id, for example "Reference: req-42".
        QObject* reference = child(panel.get(), "reference");
        QCOMPARE(reference->property("visible").toBool(), !traceId.isEmpty());
        QVERIFY(reference->property("readOnly").toBool());
        QVERIFY(reference->property("selectByMouse").toBool());
        if (!traceId.isEmpty())
            QCOMPARE(reference->property("text").toString(), QStringLiteral("Reference: ") + traceId);
    }

    // The panel is created in English and then switched to Arabic. The default title and the
    // reference line must both re-translate without the panel being reloaded.
    void errorPanelFollowsTheLanguage() {
        AppError error = AppError::make(ErrorKind::Server, QStringLiteral("message"));
        error.traceId = QStringLiteral("abc");
        const auto panel =
            load(QStringLiteral("ErrorPanel.qml"), {{QStringLiteral("error"), QVariant::fromValue(error)}});
        QVERIFY(panel);
        m_context->translator().setLanguage(Language::Ar);
        QCOMPARE(child(panel.get(), "errorTitle")->property("text").toString(),
                 QStringLiteral("لم تنجح العملية"));
        QCOMPARE(child(panel.get(), "reference")->property("text").toString(), QStringLiteral("المرجع: abc"));
    }
};

// QTEST_MAIN creates a GUI-capable application object, which Qt Quick items need.
QTEST_MAIN(ErrorViewsTest)
#include "tst_error_views.moc"
