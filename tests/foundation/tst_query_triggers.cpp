// SPDX-License-Identifier: MIT
#include "ManualScheduler.h"
#include "foundation/query/CacheTriggers.h"
#include "foundation/query/QueryCache.h"

#include <QSignalSpy>
#include <QTest>
#include <QWindow>

using namespace tarnwick;

/// The window's visibility reaches the cache: hidden and minimized pause refetch intervals.
class QueryTriggersTest : public QObject {
    Q_OBJECT

private slots:
    // followWindow links the window's visibility to the cache. Four changes are expected: shown,
    // minimized, restored and hidden.
    void cacheFollowsItsWindow() {
        test::ManualScheduler time;
        QueryCache cache(time, time);
        QWindow window;
        followWindow(cache, window);
        QVERIFY(!cache.windowVisible()); // created hidden

        QSignalSpy changes(&cache, &QueryCache::windowVisibleChanged);
        window.show();
        QVERIFY(cache.windowVisible());
        window.setVisibility(QWindow::Minimized);
        // Minimizing and restoring are applied by the window system asynchronously, hence the
        // polling checks.
        QTRY_VERIFY(!cache.windowVisible());
        window.showNormal();
        QTRY_VERIFY(cache.windowVisible());
        window.hide();
        QVERIFY(!cache.windowVisible());
        QCOMPARE(changes.size(), 4);
    }
};

QTEST_MAIN(QueryTriggersTest)
#include "tst_query_triggers.moc"
