// SPDX-License-Identifier: MIT
#include "ManualScheduler.h"
#include "room/composer/ComposerText.h"
#include "room/composer/TypingSignal.h"
#include "room/personal/PersonalSettings.h"

#include <QTest>

using namespace tarnwick;
using namespace std::chrono_literals;
using tarnwick::test::ManualScheduler;

namespace {

// Each signal with the time it was sent.
struct Signals {
    ManualScheduler clock;
    QList<std::pair<qint64, bool>> sent;
    TypingSignal typing{clock, clock, [this](bool on) {
                            sent.append({clock.now().count(), on});
                        }};
};

} // namespace

class ComposerTest : public QObject {
    Q_OBJECT

private slots:
    void typingForTenSeconds() {
        Signals s;
        QString text;
        for (int at = 0; at <= 10'000; at += 100) {
            text += u'a';
            s.typing.textChanged(text);
            if (at < 10'000)
                s.clock.advance(100ms);
        }
        s.clock.advance(4000ms);
        // True at 0 and just after 3, 6 and 9 seconds; false 4 seconds after the last key.
        QCOMPARE(s.sent, (QList<std::pair<qint64, bool>>{
                             {0, true}, {3100, true}, {6200, true}, {9300, true}, {14'000, false}}));
    }

    void idleEndsTypingOnce() {
        Signals s;
        s.typing.textChanged(u"a");
        s.clock.advance(3999ms);
        QCOMPARE(s.sent.size(), 1);
        s.clock.advance(1ms);
        s.clock.advance(10'000ms);
        QCOMPARE(s.sent, (QList<std::pair<qint64, bool>>{{0, true}, {4000, false}}));
    }

    void emptyingTheFieldStopsAtOnce() {
        Signals s;
        s.typing.textChanged(u"hi");
        s.clock.advance(500ms);
        s.typing.textChanged(u"   ");
        QCOMPARE(s.sent, (QList<std::pair<qint64, bool>>{{0, true}, {500, false}}));
        s.clock.advance(10'000ms);
        QCOMPARE(s.sent.size(), 2); // the idle timer went with it
        // Blank text with nothing pending says nothing.
        s.typing.textChanged(u"");
        QCOMPARE(s.sent.size(), 2);
    }

    void goingAwayStops() {
        ManualScheduler clock;
        QList<bool> sent;
        {
            TypingSignal typing(clock, clock, [&sent](bool on) { sent << on; });
            typing.textChanged(u"x");
        }
        QCOMPARE(sent, (QList<bool>{true, false}));
        clock.advance(10'000ms);
        QCOMPARE(sent.size(), 2);
    }

    void sentSizes_data() {
        QTest::addColumn<double>("size");
        QTest::addColumn<int>("sent");
        QTest::newRow("too large") << 40.0 << 24;
        QTest::newRow("too small") << 8.0 << 10;
        QTest::newRow("rounded") << 13.6 << 14;
        QTest::newRow("normal") << 14.0 << 14;
    }

    void sentSizes() {
        QFETCH(double, size);
        QFETCH(int, sent);
        QCOMPARE(sendSize(size), sent);
    }

    void insertions_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<bool>("changed");
        QTest::newRow("at the caret") << "hello world"
                                      << "😀" << true << 5 << 5 << "hello😀 world" << 7 << true;
        QTest::newRow("over the selection") << "hello world"
                                            << "there" << true << 6 << 11 << "hello there" << 11 << true;
        QTest::newRow("selection made backwards") << "abc"
                                                  << "X" << true << 2 << 1 << "aXc" << 2 << true;
        QTest::newRow("unfocused appends") << "hello"
                                           << "!" << false << 0 << 0 << "hello!" << 6 << true;
        // The result is cut at its end, so what follows the caret loses its tail.
        QTest::newRow("cut to 500") << QString(498, u'a') << "xyz" << true << 0 << 0
                                    << (QStringLiteral("xyz") + QString(497, u'a')) << 3 << true;
        QTest::newRow("caret at most at the end")
            << QString(499, u'a') << "xyz" << false << 0 << 0 << (QString(499, u'a') + u'x') << 500 << true;
    }

    void insertions() {
        QFETCH(QString, field);
        QFETCH(QString, inserted);
        QFETCH(bool, focused);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(bool, changed);
        const Insertion result = insertAtCaret(field, inserted, focused, start, end);
        QCOMPARE(result.text, text);
        QCOMPARE(result.caret, caret);
        QCOMPARE(result.changed, changed);
    }

    void fullFieldOnlyTakesTheFocus() {
        const QString full(500, u'a');
        const Insertion result = insertAtCaret(full, QStringLiteral("😀"), false, 0, 0);
        QVERIFY(!result.changed);
        QCOMPARE(result.text, full);
    }

    void recentSmileys() {
        QCOMPARE(readRecentSmileys(std::nullopt), QStringList());
        QCOMPARE(readRecentSmileys(QStringLiteral("{\"a\":1}")), QStringList());
        QCOMPARE(readRecentSmileys(QStringLiteral("not json")), QStringList());
        QCOMPARE(readRecentSmileys(QStringLiteral("[\"😀\",3,null,\"❤️\"]")),
                 (QStringList{"😀", "❤️"}));
        QStringList many;
        for (int i = 0; i < 30; ++i)
            many << QString::number(i);
        QCOMPARE(readRecentSmileys(writeRecentSmileys(many)).size(), 24);

        // Third in the list: moved to the front, not duplicated.
        const QStringList recent{"😀", "😂", "😍", "🙂"};
        QCOMPARE(withRecentSmiley(recent, QStringLiteral("😍")), (QStringList{"😍", "😀", "😂", "🙂"}));
        QCOMPARE(withRecentSmiley(many.mid(0, 24), QStringLiteral("new")).size(), 24);
        QCOMPARE(withRecentSmiley(many.mid(0, 24), QStringLiteral("new")).first(), QStringLiteral("new"));
        QCOMPARE(readRecentSmileys(writeRecentSmileys(recent)), recent);
    }
};

QTEST_GUILESS_MAIN(ComposerTest)
#include "tst_composer.moc"
