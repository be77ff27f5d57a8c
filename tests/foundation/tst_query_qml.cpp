// SPDX-License-Identifier: MIT
#include "LogCapture.h"
#include "ManualScheduler.h"
#include "QmlWarningGuard.h"
#include "ScriptedFetch.h"
#include "foundation/query/Mutation.h"
#include "foundation/query/QueryCache.h"
#include "foundation/query/QueryObserver.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>

using namespace tarnwick;

namespace {

// What a view binds to: status through the QueryStatus enum, the answer, the error record.
const QByteArray kView = R"(
import QtQuick
import Tarnwick.Foundation
QtObject {
    required property QueryObserver query
    required property Mutation save
    readonly property bool loading: query.status === QueryStatus.Loading
    readonly property bool failed: query.status === QueryStatus.Error
    readonly property string message: query.hasError ? query.error.message : ""
    readonly property int call: query.hasData ? query.data.call : 0
    readonly property bool fetching: query.isFetching
    readonly property bool saving: save.isPending
}
)";

} // namespace

/// Observers and mutations as QML sees them.
class QueryQmlTest : public QObject {
    Q_OBJECT

private slots:
    // One QML object binds to an observer and a mutation. Each step checks that its properties
    // follow loading, an answer, a failed refetch and a pending save.
    void viewBindsToObserverAndMutation() {
        // Collects every QML warning raised during the test; the last check requires none.
        const test::QmlWarningGuard warnings;
        const test::LogCapture log;
        test::ManualScheduler time;
        QueryCache cache(time, time);
        test::ScriptedFetch service;
        // Held calls keep the loading and saving states visible until release().
        service.hold = true;
        TypedQueryObserver<QJsonValue> zones(cache);
        Mutation save(cache,
                      MutationOptions{.key = {QStringLiteral("save")}, .action = service.action("save")});

        QQmlEngine engine;
        // Lets QML resolve the Tarnwick.Foundation import from the resource tree.
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        // The URL only names the inline source for error messages and relative lookups.
        component.setData(kView, QUrl(QStringLiteral("qrc:/QueryView.qml")));
        QVERIFY2(!component.isError(), qPrintable(component.errorString()));
        // Required properties must be given at creation. The observer is passed as a QueryObserver
        // pointer to match the property's declared type.
        const std::unique_ptr<QObject> view(component.createWithInitialProperties(
            {{QStringLiteral("query"), QVariant::fromValue<QueryObserver*>(&zones)},
             {QStringLiteral("save"), QVariant::fromValue(&save)}}));
        QVERIFY(view);

        // The query is set after the view exists, so the bindings must pick up the change rather
        // than an initial value.
        zones.setQuery(
            Query<QJsonValue>{.key = {QStringLiteral("zones")}, .fetch = service.fetcher("zones")});
        QVERIFY(view->property("loading").toBool());
        QVERIFY(view->property("fetching").toBool());
        service.release();
        QVERIFY(!view->property("loading").toBool());
        // Call 1 is the scripted service's first answer, read through query.data.call.
        QCOMPARE(view->property("call").toInt(), 1);

        service.script = {test::ScriptedFetch::failure(ErrorKind::Validation)};
        // The failing refetch sets the error status but keeps the data from the first answer.
        zones.refetch();
        service.release();
        QVERIFY(view->property("failed").toBool());
        QCOMPARE(view->property("message").toString(), QStringLiteral("failed: validation"));
        QCOMPARE(view->property("call").toInt(), 1); // the earlier answer stays

        // The held save keeps isPending true until release().
        auto run = save.run();
        QVERIFY(view->property("saving").toBool());
        service.release();
        QVERIFY(!view->property("saving").toBool());
        QVERIFY2(warnings.warnings().isEmpty(), qPrintable(warnings.warnings().join(u'\n')));
    }
};

// A full application, since the QML view imports QtQuick.
QTEST_MAIN(QueryQmlTest)
#include "tst_query_qml.moc"
