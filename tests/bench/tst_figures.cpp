// SPDX-License-Identifier: MIT
#include "common/Figures.h"

#include <QTest>

using namespace tarnwick::bench;

class FiguresTest : public QObject {
    Q_OBJECT

private slots:
    // The expected values follow rank ceil(share × n) in sorted order, held to at least 1, and
    // give 0 for an empty list.
    void percentileIsTheNearestRank_data() {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<double>("share");
        QTest::addColumn<double>("expected");
        // Unsorted on purpose: the rank is taken in sorted order.
        const QList<double> ten{7, 1, 10, 3, 5, 2, 9, 4, 8, 6};
        // 0.5 × 10 = 5 gives the fifth value, 5; 0.95 × 10 = 9.5 rounds up to the tenth; 0.9 × 10
        // = 9 gives the ninth.
        QTest::newRow("median of ten is the fifth") << ten << 0.5 << 5.0;
        QTest::newRow("p95 of ten is the tenth") << ten << 0.95 << 10.0;
        QTest::newRow("p90 of ten is the ninth") << ten << 0.9 << 9.0;
        // A share of 0 would give rank 0, which is raised to the first, the least value.
        QTest::newRow("zero share is the least") << ten << 0.0 << 1.0;
        QTest::newRow("whole share is the most") << ten << 1.0 << 10.0;
        // 0.5 × 3 = 1.5 rounds up to rank 2, which is 2 in sorted order.
        QTest::newRow("median of three") << QList<double>{3, 1, 2} << 0.5 << 2.0;
        // 0.95 × 20 = 19 exactly, so the nineteenth value is taken and not the twentieth.
        QTest::newRow("p95 of twenty is the nineteenth")
            << QList<double>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20} << 0.95
            << 19.0;
        QTest::newRow("one value") << QList<double>{4.5} << 0.95 << 4.5;
        // An empty input yields 0 and does not fail.
        QTest::newRow("nothing") << QList<double>{} << 0.5 << 0.0;
    }
    void percentileIsTheNearestRank() {
        QFETCH(QList<double>, values);
        QFETCH(double, share);
        QFETCH(double, expected);
        QCOMPARE(percentile({values.begin(), values.end()}, share), expected);
    }

    void spreadSummarisesAndCountsAboveALimit() {
        // Sorted, these are 3, 4, 5, 16, 16.5, 30: the median is rank 3, giving 5, and p95 is rank
        // ceil(5.7) = 6, giving 30; only 16.5 and 30 lie above 16.0.
        const std::vector<double> frames{4.0, 16.0, 16.5, 3.0, 30.0, 5.0};
        const Spread s = spreadOf(frames);
        QCOMPARE(s.count, 6);
        QCOMPARE(s.min, 3.0);
        QCOMPARE(s.median, 5.0);
        QCOMPARE(s.p95, 30.0);
        QCOMPARE(s.max, 30.0);
        // A frame of exactly the limit is not over it.
        QCOMPARE(countAbove(frames, 16.0), 2);
        // An empty input gives a count of 0.
        QCOMPARE(spreadOf({}).count, 0);
    }

    void pssIsReadFromItsOwnLine_data() {
        QTest::addColumn<QByteArray>("rollup");
        QTest::addColumn<qint64>("kib");
        const QByteArray head =
            "55d0c0a5c000-7ffd6a1f3000 ---p 00000000 00:00 0                          [rollup]\n"
            "Rss:              102400 kB\n";
        // The value is taken from the "Pss:" line alone; the later Pss_Anon and Pss_File lines
        // must not overwrite it.
        QTest::newRow("kernel layout") << head + "Pss:               81234 kB\nPss_Anon:          40000 kB\n"
                                                 "Pss_File:          41234 kB\nShared_Clean:      30000 kB\n"
                                       << qint64{81234};
        // The split lines come first on some kernels; only "Pss:" itself counts.
        QTest::newRow("split lines first") << head + "Pss_Anon:          40000 kB\nPss:   7 kB\n"
                                           << qint64{7};
        // A final line without a newline is still parsed.
        QTest::newRow("last line without a break") << head + "Pss:               99 kB" << qint64{99};
        // A missing line and a non-numeric value both yield 0, not an error.
        QTest::newRow("no Pss line") << head << qint64{0};
        QTest::newRow("not a number") << head + "Pss:               many kB\n" << qint64{0};
    }
    void pssIsReadFromItsOwnLine() {
        QFETCH(QByteArray, rollup);
        QFETCH(qint64, kib);
        QCOMPARE(pssFromRollup(rollup), kib);
    }

    void ownPssIsRead() {
#ifdef Q_OS_LINUX
        // Only checked on Linux; on other systems this slot asserts nothing.
        QVERIFY(ownPssKib() > 0);
#endif
    }
};

QTEST_GUILESS_MAIN(FiguresTest)
#include "tst_figures.moc"
