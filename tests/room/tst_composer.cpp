// SPDX-License-Identifier: MIT
#include "ManualScheduler.h"
#include "foundation/async/Deferred.h"
#include "foundation/i18n/Translator.h"
#include "room/composer/Composer.h"
#include "room/composer/ComposerText.h"
#include "room/composer/Smileys.h"
#include "room/composer/TypingSignal.h"
#include "room/personal/PersonalSettings.h"

#include <QSignalSpy>
#include <QTest>
#include <QTextBoundaryFinder>

using namespace tarnwick;
using namespace std::chrono_literals;
using tarnwick::test::ManualScheduler;

namespace {

// Each signal with the time it was sent.
struct Signals {
    ManualScheduler clock;
    QList<std::pair<qint64, bool>> sent;
    // Each signal is recorded with the scheduler's time in milliseconds, which is how the test
    // checks when it was sent.
    TypingSignal typing{clock, clock, [this](bool on) {
                            sent.append({clock.now().count(), on});
                        }};
};

// A composer whose sends wait for the test to answer them.
struct Bar {
    ManualScheduler clock;
    QStringList sent;
    QList<bool> typing;
    std::vector<Deferred<void>> answers;
    // Each send records the text and returns the result of a new pending answer, so tests settle
    // answers[i] for the i-th send.
    Composer composer{clock, clock,
                      [this](const QString& text) {
                          sent << text;
                          answers.emplace_back();
                          return answers.back().result();
                      },
                      [this](bool on) {
                          typing << on;
                      }};

    // Only the default placeholder is set; the first argument is left empty.
    Bar() { composer.setPlaceholders(std::nullopt, QStringLiteral("Type a message…")); }
};

AppError rateLimited() {
    return AppError::make(ErrorKind::RateLimited, QStringLiteral("You're sending too fast."));
}

} // namespace

class ComposerTest : public QObject {
    Q_OBJECT

private slots:
    void typingForTenSeconds() {
        Signals s;
        QString text;
        // A key every 100 ms from 0 through 10,000 ms is 101 keys; the clock is not advanced after
        // the last key, so the idle period counts from 10,000.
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
        // At 3999 ms only the start is recorded; the idle stop fires at exactly 4000 and never
        // again afterwards.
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
        // Whitespace-only text counts as empty: the stop is sent at once at 500 ms rather than
        // after the idle period.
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
            // Destroying the signal object while typing sends a stop, and no timer survives it to
            // send more.
            TypingSignal typing(clock, clock, [&sent](bool on) { sent << on; });
            typing.textChanged(u"x");
        }
        QCOMPARE(sent, (QList<bool>{true, false}));
        clock.advance(10'000ms);
        QCOMPARE(sent.size(), 2);
    }

    void sendsTheTrimmedLine() {
        Bar bar;
        bar.composer.edit(QStringLiteral("  hello there  "));
        QVERIFY(bar.composer.canSend());
        QSignalSpy focus(&bar.composer, &Composer::focusRequested);
        // The answer for this send is never settled, yet the field is already empty and the focus
        // requested.
        bar.composer.send();
        QCOMPARE(bar.sent, QStringList{"hello there"});
        QCOMPARE(bar.composer.text(), QString());
        QCOMPARE(focus.size(), 1);
        // Editing started the typing signal and sending stopped it, in that order.
        QCOMPARE(bar.typing, (QList<bool>{true, false})); // sending stops the typing signal
    }

    void blankTextCannotBeSent() {
        Bar bar;
        bar.composer.edit(QStringLiteral("    "));
        QVERIFY(!bar.composer.canSend());
        bar.composer.send();
        QVERIFY(bar.sent.isEmpty());
        // Blank text is kept untouched in the field, not trimmed or cleared.
        QCOMPARE(bar.composer.text(), QStringLiteral("    "));
    }

    void aFailedSendComesBackOnlyIntoAnEmptyField() {
        Bar bar;
        bar.composer.edit(QStringLiteral(" first "));
        bar.composer.send();
        bar.answers[0].settle(std::unexpected(rateLimited()));
        // A failed send puts the trimmed text back into the empty field.
        QTRY_COMPARE(bar.composer.text(), QStringLiteral("first"));

        bar.composer.send();
        bar.composer.edit(QStringLiteral("something new"));
        bar.answers[1].settle(std::unexpected(rateLimited()));
        // The failure is delivered through the event loop; processing it once shows the newer text
        // is left in place.
        QCoreApplication::processEvents();
        QCOMPARE(bar.composer.text(), QStringLiteral("something new"));

        bar.composer.send();
        bar.answers[2].settle({});
        QCoreApplication::processEvents();
        // A successful answer leaves the field as send left it, empty.
        QCOMPARE(bar.composer.text(), QString());
    }

    void mutedSendsNothingButTypingWorks() {
        Bar bar;
        QSignalSpy placeholder(&bar.composer, &Composer::placeholderChanged);
        bar.composer.setDisabled(true, QStringLiteral("You are muted"));
        QCOMPARE(bar.composer.placeholder(), QStringLiteral("You are muted"));
        // The reason becomes the placeholder and placeholderChanged fires once; editing still
        // works while sending is refused.
        QCOMPARE(placeholder.size(), 1);
        bar.composer.edit(QStringLiteral("let me speak"));
        QCOMPARE(bar.composer.text(), QStringLiteral("let me speak"));
        QVERIFY(!bar.composer.canSend());
        bar.composer.send();
        QVERIFY(bar.sent.isEmpty());
        // The mute ends: sending works again.
        bar.composer.setDisabled(false, std::nullopt);
        // Lifting the mute brings back the default placeholder and the kept text can be sent.
        QCOMPARE(bar.composer.placeholder(), QStringLiteral("Type a message…"));
        QVERIFY(bar.composer.canSend());
        bar.composer.send();
        QCOMPARE(bar.sent, QStringList{"let me speak"});
    }

    void placeholders() {
        Bar bar;
        bar.composer.setPlaceholders(QStringLiteral("Private chat: Sami"), QStringLiteral("Type a message…"));
        QCOMPARE(bar.composer.placeholder(), QStringLiteral("Private chat: Sami"));
        // Disabled with no reason keeps showing the first placeholder; a reason replaces it.
        bar.composer.setDisabled(true, std::nullopt); // not connected: no reason to show
        QCOMPARE(bar.composer.placeholder(), QStringLiteral("Private chat: Sami"));
        bar.composer.setDisabled(true, QStringLiteral("You are muted"));
        QCOMPARE(bar.composer.placeholder(), QStringLiteral("You are muted"));
    }

    void insertingSendsNoTypingSignal() {
        Bar bar;
        QSignalSpy focus(&bar.composer, &Composer::focusRequested);
        // Unfocused, the smiley is appended and the returned caret is 2, its length in UTF-16
        // units; inserting sends no typing signal but requests focus.
        QCOMPARE(bar.composer.insert(QStringLiteral("😀"), false, 0, 0), 2);
        QCOMPARE(bar.composer.text(), QStringLiteral("😀"));
        QVERIFY(bar.typing.isEmpty());
        QCOMPARE(focus.size(), 1);
        // A full field only takes the focus.
        bar.composer.edit(QString(500, u'a'));
        bar.composer.insert(QStringLiteral("😀"), true, 10, 10);
        QCOMPARE(bar.composer.text(), QString(500, u'a'));
        QCOMPARE(focus.size(), 2);
    }

    void smileyGroups() {
        const auto groups = tarnwick::smileyGroups();
        // Four groups of 48 smileys each, every label having an English translation that differs
        // from its key.
        QCOMPARE(groups.size(), std::size_t(4));
        QStringList ids;
        Translator translator(Translations::builtIn());
        translator.setLanguage(Language::En);
        for (const SmileyGroup& group : groups) {
            ids << group.id;
            QCOMPARE(group.smileys.size(), 48);
            QVERIFY2(translator.text(group.labelKey) != group.labelKey, qPrintable(group.labelKey));
            for (const QString& smiley : group.smileys) {
                // One smiley each: a joined sequence that lost its joiners would count as two.
                QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, smiley);
                int count = 0;
                // Each boundary after the start is counted, so a count of 1 means the string is
                // exactly one grapheme cluster.
                while (graphemes.toNextBoundary() != -1)
                    ++count;
                QVERIFY2(count == 1, qPrintable(group.id + u' ' + smiley));
            }
        }
        QCOMPARE(ids, (QStringList{"smileys", "people", "love", "objects"}));
        QCOMPARE(groups[0].smileys.first(), QStringLiteral("🙂"));
        // Index 46 of the third group is a joined sequence, checked with its joiners and variation
        // selectors intact.
        QCOMPARE(groups[2].smileys.at(46), QStringLiteral("👩\u200D❤️\u200D👨"));
        QCOMPARE(translator.text(groups[1].labelKey), QStringLiteral("Hands and animals"));
    }

    void sentSizes_data() {
        QTest::addColumn<double>("size");
        QTest::addColumn<int>("sent");
        // Sizes are clamped to 10..24 and rounded: 40 gives 24, 8 gives 10, 13.6 gives 14.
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
        // Caret positions are UTF-16 offsets: 5 plus the smiley's 2 units is 7.
        QTest::newRow("at the caret") << "hello world"
                                      << "😀" << true << 5 << 5 << "hello😀 world" << 7 << true;
        QTest::newRow("over the selection") << "hello world"
                                            << "there" << true << 6 << 11 << "hello there" << 11 << true;
        // A backwards selection (2 to 1) is treated as 1 to 2: "b" is replaced and the caret lands
        // at 2.
        QTest::newRow("selection made backwards") << "abc"
                                                  << "X" << true << 2 << 1 << "aXc" << 2 << true;
        // Unfocused, the selection is ignored and the text is appended with the caret at the end.
        QTest::newRow("unfocused appends") << "hello"
                                           << "!" << false << 0 << 0 << "hello!" << 6 << true;
        // What does not fit is cut from the insertion, never from what follows the caret.
        QTest::newRow("cut to 500") << QString(498, u'a') << "xyz" << true << 0 << 0
                                    << (QStringLiteral("xy") + QString(498, u'a')) << 2 << true;
        // 499 units leave room for one, and one unit would split the smiley's surrogate pair, so
        // nothing is inserted and the result reports no change.
        QTest::newRow("never half a smiley")
            << QString(499, u'a') << "😀" << true << 3 << 3 << QString(499, u'a') << 3 << false;
        // Replacing the 2-unit selection frees room for the 2-unit smiley: 10 + 2 + 488 = 500,
        // caret at 12.
        QTest::newRow("a selection makes room")
            << QString(500, u'a') << "😀" << true << 10 << 12
            << (QString(10, u'a') + QStringLiteral("😀") + QString(488, u'a')) << 12 << true;
        // Only "x" fits after 499 units, and the caret ends at 500, the field's end.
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
        for (const bool focused : {false, true}) {
            const Insertion result = insertAtCaret(full, QStringLiteral("😀"), focused, 10, 10);
            // A full field with no selection changes nothing, focused or not.
            QVERIFY(!result.changed);
            QCOMPARE(result.text, full);
        }
    }

    void recentSmileys() {
        // Missing, non-array and unparseable input read as an empty list; non-string entries in an
        // array are dropped.
        QCOMPARE(readRecentSmileys(std::nullopt), QStringList());
        QCOMPARE(readRecentSmileys(QStringLiteral("{\"a\":1}")), QStringList());
        QCOMPARE(readRecentSmileys(QStringLiteral("not json")), QStringList());
        QCOMPARE(readRecentSmileys(QStringLiteral("[\"😀\",3,null,\"❤️\"]")),
                 (QStringList{"😀", "❤️"}));
        QStringList many;
        for (int i = 0; i < 30; ++i)
            many << QString::number(i);
        // Thirty entries written read back as at most 24.
        QCOMPARE(readRecentSmileys(writeRecentSmileys(many)).size(), 24);

        // Third in the list: moved to the front, not duplicated.
        const QStringList recent{"😀", "😂", "😍", "🙂"};
        // An existing smiley moves to the front and is not repeated.
        QCOMPARE(withRecentSmiley(recent, QStringLiteral("😍")), (QStringList{"😍", "😀", "😂", "🙂"}));
        // Adding to a full list of 24 keeps 24, with the new smiley first.
        QCOMPARE(withRecentSmiley(many.mid(0, 24), QStringLiteral("new")).size(), 24);
        QCOMPARE(withRecentSmiley(many.mid(0, 24), QStringLiteral("new")).first(), QStringLiteral("new"));
        QCOMPARE(readRecentSmileys(writeRecentSmileys(recent)), recent);
    }
};

// The composer tests need no painting, so they run without a GUI.
QTEST_GUILESS_MAIN(ComposerTest)
#include "tst_composer.moc"
