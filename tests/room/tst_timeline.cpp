// SPDX-License-Identifier: MIT
#include "ManualScheduler.h"
#include "foundation/i18n/Translator.h"
#include "foundation/theme/Contrast.h"
#include "room/look/ChatBackdropItem.h"
#include "room/look/RoomLook.h"
#include "room/look/RoomPalette.h"
#include "room/timeline/AlertPlayer.h"
#include "room/timeline/AlertTones.h"
#include "room/timeline/ArrivalTime.h"
#include "room/timeline/Mention.h"
#include "room/timeline/ScrollFollow.h"
#include "room/timeline/TimelineModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <numbers>

using namespace tarnwick;
using namespace std::chrono_literals;
using tarnwick::test::ManualScheduler;

namespace {

// kMe is the user's own name in the rules and also the meId in delete rights. kSami and kNour are
// the sender ids of the other members.
const QString kMe = QStringLiteral("Layla");
const QString kSami = QStringLiteral("5a4e1c2b-1111-4111-8111-111111111111");
const QString kNour = QStringLiteral("6b5f2d3c-2222-4222-9222-222222222222");

// A ChatMessage with only id, sender id and text set; its sentAt is left at its default, since the
// model stamps arrival itself.
ChatMessage line(const QString& id, const QString& senderId, const QString& text) {
    ChatMessage message;
    message.id = id;
    message.sender.id = senderId;
    message.text = text;
    return message;
}

// An announcement with only its id, the sender's name and its message set.
Announcement announcement(const QString& id, const QString& from, const QString& text) {
    Announcement out;
    out.id = id;
    out.sender.name = from;
    out.message = text;
    return out;
}

// What a row shows, in one word: the kind and its id, text or name.
QString describe(const TimelineEntry& e) {
    // Text rows give "line:" plus the text and broadcasts give "broadcast:" plus the message.
    // System rows leave the switch and are named by their notice, so Joined for Layla gives
    // "joined:Layla".
    switch (e.kind) {
    case TimelineEntry::Kind::Text:
        return QStringLiteral("line:") + e.text;
    case TimelineEntry::Kind::Broadcast:
        return QStringLiteral("broadcast:") + e.message;
    case TimelineEntry::Kind::System:
        break;
    }
    // Indexed by the Notice value, so the names line up with Joined, Left, Settings and Cleared in
    // that order.
    static const char* notices[] = {"joined", "left", "settings", "cleared"};
    return QString::fromLatin1(notices[static_cast<int>(e.notice)]) + u':' + e.memberName;
}

// What the model shows, row by row, in the describe form, so whole timelines compare as one string
// list.
QStringList rows(const TimelineModel& model) {
    QStringList out;
    for (int row = 0; row < model.count(); ++row)
        out << describe(model.at(row));
    return out;
}

// The same form for any list of entries, here what shownEntries computes from scratch.
QStringList described(const QList<TimelineEntry>& entries) {
    QStringList out;
    for (const TimelineEntry& entry : entries)
        out << describe(entry);
    return out;
}

// A room window's timeline with the user known and joined at 1000 ms on the fake clock.
struct Fixture {
    // ManualScheduler time moves only when advance is called, so every stamp in these tests is an
    // exact number of milliseconds.
    ManualScheduler clock;
    TimelineModel model{clock};
    // Checks the model's indexes and change signals after every change and reports any breach as a
    // QtTest failure.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::QtTest};

    Fixture() {
        // Advanced before the rules are set, so the own join is stamped 1000, which equals
        // joinedAt.
        clock.advance(1000ms);
        model.setRules(ShownRules{.myName = kMe, .joinedAt = 1000, .ignored = {}, .entryNotices = true});
    }
    // The rows must always be what the rules make of the timeline from scratch.
    bool consistent() const {
        // Rebuilds the shown list from the full timeline and current rules and compares it with
        // the model's rows. This catches incremental inserts or removals that drift from a clean
        // rebuild.
        return described(shownEntries(model.timeline(), model.rules())) == rows(model);
    }
};

// Sample rate for rendering and for analysis, so second t is sample t × 48000; for example 0.01 s
// is sample 480.
constexpr int kRate = 48000;

// Records what a window's alert output was asked to play, and for which device.
struct OutputLog {
    // made gets one device id each time an output is created; played gets every sample buffer
    // handed to any output.
    QStringList made; // device ids, one per output made
    QList<QList<float>> played;
};

// Ignores the sample-rate argument and only logs the samples.
class RecordingOutput final : public AlertOutput {
public:
    explicit RecordingOutput(OutputLog& log)
        : m_log(log) {}
    void play(const QList<float>& samples, int) override { m_log.played << samples; }

private:
    // Held by reference, so the log must outlive every output the factory creates.
    OutputLog& m_log;
};

// The amplitude of one frequency in samples [from, to) seconds, by Goertzel's method.
double amplitudeAt(const QList<float>& samples, double frequency, double from, double to) {
    // Seconds become sample indices, and last is cut to the buffer length. For example, 0.01 to
    // 0.10 s covers samples 480 to 4800.
    const auto first = qsizetype(from * kRate);
    const auto last = std::min(samples.size(), qsizetype(to * kRate));
    // Angle per sample at the wanted frequency; 660 Hz gives 2π·660/48000 ≈ 0.0864 rad.
    const double w = 2 * std::numbers::pi * frequency / kRate;
    double s1 = 0;
    double s2 = 0;
    for (qsizetype i = first; i < last; ++i) {
        // Goertzel's recurrence: each sample feeds a resonator tuned to w, and s1 and s2 keep the
        // last two states.
        const double s0 = samples[i] + 2 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // Squared magnitude of the frequency bin at w. max with zero keeps rounding from producing a
    // negative under the root.
    const double power = s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2;
    // Multiplying the magnitude by 2 and dividing by the number of samples turns it into a sine
    // amplitude, so a pure tone of amplitude A gives about A.
    return 2 * std::sqrt(std::max(power, 0.0)) / double(last - first);
}

// Largest absolute sample in [from, to) seconds, cut to the buffer length; 0 when the range holds
// no samples.
double peak(const QList<float>& samples, double from, double to) {
    double most = 0;
    for (qsizetype i = qsizetype(from * kRate); i < std::min(samples.size(), qsizetype(to * kRate)); ++i)
        most = std::max(most, double(std::abs(samples[i])));
    return most;
}

} // namespace

class TimelineTest : public QObject {
    Q_OBJECT

private slots:
    // After each scroll by the reader: following only with less than 40 pixels left below.
    void theListFollowsOnlyFromTheBottom_data() {
        QTest::addColumn<qreal>("below");
        QTest::addColumn<bool>("follows");
        // The limit is strict: 39.9 px still follows and 40 px does not, so following needs less
        // than 40 px below.
        QTest::newRow("at the end") << 0.0 << true;
        QTest::newRow("39 px up") << 39.0 << true;
        QTest::newRow("39.9 px up") << 39.9 << true;
        QTest::newRow("40 px up") << 40.0 << false;
        QTest::newRow("far up") << 4000.0 << false;
    }
    void theListFollowsOnlyFromTheBottom() {
        QFETCH(qreal, below);
        QFETCH(bool, follows);
        // A fresh follower each row; only the one scroll decides atBottom.
        ScrollFollow follow;
        follow.scrolled(below);
        QCOMPARE(follow.atBottom(), follows);
        // Choosing a tab puts the reader at the bottom again.
        follow.tabSelected();
        QVERIFY(follow.atBottom());
    }

    // CSS's gradient line: through the centre, long enough to reach the corners it points at.
    void gradientLinesFollowCss_data() {
        QTest::addColumn<qreal>("angle");
        QTest::addColumn<QPointF>("start");
        QTest::addColumn<QPointF>("end");
        // Box of 200 × 100 with its centre at (100, 50). For 180 the line runs from top centre to
        // bottom centre; for 90 from left middle to right middle.
        QTest::newRow("180: downwards") << 180.0 << QPointF(100, 0) << QPointF(100, 100);
        QTest::newRow("90: to the right") << 90.0 << QPointF(0, 50) << QPointF(200, 50);
        QTest::newRow("0: upwards") << 0.0 << QPointF(100, 100) << QPointF(100, 0);
        // 170 degrees leans right: |200 sin 170| + |100 cos 170| = 133.2 long.
        QTest::newRow("170") << 170.0
                             << QPointF(100 - 66.6 * std::sin(170 * std::numbers::pi / 180),
                                        50 + 66.6 * std::cos(170 * std::numbers::pi / 180))
                             << QPointF(100 + 66.6 * std::sin(170 * std::numbers::pi / 180),
                                        50 - 66.6 * std::cos(170 * std::numbers::pi / 180));
    }
    void gradientLinesFollowCss() {
        QFETCH(qreal, angle);
        QFETCH(QPointF, start);
        QFETCH(QPointF, end);
        // The line is returned as its start and end points for a 200 × 100 box.
        const auto [from, to] = cssGradientLine(angle, QSizeF(200, 100));
        // A tenth of a pixel is allowed, because 66.6 rounds the half length of 133.2.
        QVERIFY2(QLineF(from, start).length() < 0.1,
                 qPrintable(QStringLiteral("%1,%2").arg(from.x()).arg(from.y())));
        QVERIFY2(QLineF(to, end).length() < 0.1, qPrintable(QStringLiteral("%1,%2").arg(to.x()).arg(to.y())));
    }
    void mentions_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("expected");

        // The name must stand alone. A letter, digit or underscore touching it on either side
        // blocks a match; spaces, punctuation, emoji and the ends of the text do not.
        QTest::newRow("at sign and comma") << "Ali"
                                           << "@Ali, come here"
                                           << "en" << true;
        QTest::newRow("inside a longer word") << "Ali"
                                              << "alibaba is here"
                                              << "en" << false;
        // A one-letter name matches nothing, not even as a whole word; two letters, as in the row
        // below the mentions, are enough.
        QTest::newRow("one-letter name never matches") << "A"
                                                       << "A is for apple"
                                                       << "en" << false;
        // Case is ignored on both sides: a lower-case name matches upper-case text and the other
        // way round.
        QTest::newRow("other case") << "ali"
                                    << "hello ALI"
                                    << "en" << true;
        QTest::newRow("whole text") << "Ali"
                                    << "ali"
                                    << "en" << true;
        QTest::newRow("letter after") << "Ali"
                                      << "alis"
                                      << "en" << false;
        QTest::newRow("digit after") << "Ali"
                                     << "ali2 is not me"
                                     << "en" << false;
        QTest::newRow("digit before") << "Ali"
                                      << "2ali"
                                      << "en" << false;
        QTest::newRow("underscore touches") << "Ali"
                                            << "ali_x"
                                            << "en" << false;
        // Only one whole-word place is needed; an earlier place inside a longer word does not stop
        // the search.
        QTest::newRow("second place is a word") << "Ali"
                                                << "alibaba and ali"
                                                << "en" << true;
        QTest::newRow("emoji around") << "Ali"
                                      << "😀ali😀"
                                      << "en" << true;
        // Spaces around the name are removed before matching.
        QTest::newRow("name trimmed") << "  Ali "
                                      << "hi ali!"
                                      << "en" << true;
        // The name is matched as text, so its dot matches only a dot and not any character.
        QTest::newRow("matched literally, not as a pattern") << "a.b"
                                                             << "axb"
                                                             << "en" << false;
        QTest::newRow("pattern characters as text") << "a.b"
                                                    << "hi a.b."
                                                    << "en" << true;
        // Full-width letters fold to their plain forms before matching.
        QTest::newRow("full-width letters fold") << "Ali"
                                                 << "ＡＬＩ!"
                                                 << "en" << true;
        // Arabic diacritics and tatweel are ignored, whether they sit in the text or in the name;
        // an Arabic letter right after the name still blocks a match, a comma does not.
        QTest::newRow("arabic diacritics in the text") << "علي"
                                                       << "مرحبا عَلِيّ"
                                                       << "ar" << true;
        QTest::newRow("arabic tatweel in the text") << "علي"
                                                    << "يا عـلـي"
                                                    << "ar" << true;
        QTest::newRow("arabic diacritics in the name") << "عَلِي"
                                                       << "يا علي"
                                                       << "ar" << true;
        QTest::newRow("arabic letter after") << "علي"
                                             << "عليكم السلام"
                                             << "ar" << false;
        QTest::newRow("arabic comma after") << "علي"
                                            << "علي، تعال"
                                            << "ar" << true;
        QTest::newRow("two letters are enough") << "Al"
                                                << "al?"
                                                << "en" << true;
        QTest::newRow("empty text") << "Ali"
                                    << ""
                                    << "en" << false;
        // A name made only of marks matches nothing, even in a text that is exactly the same.
        QTest::newRow("name that is only marks") << "\u064B\u0640\u064C"
                                                 << "\u064B\u0640\u064C"
                                                 << "ar" << false;
    }

    void mentions() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, language);
        QFETCH(bool, expected);
        // The language code is passed as a Latin-1 C string; it decides the lower-casing rules.
        const MentionMatcher matcher(name, language.toLatin1().constData());
        QCOMPARE(matcher.mentions(text), expected);
    }

    void lowerCasingFollowsTheLanguage() {
        // Lower case by the language: Turkish lowers the dotted capital I to a plain i.
        QCOMPARE(mentionForm(u"LAYLA", "en"), QStringLiteral("layla"));
        QCOMPARE(mentionForm(u"İ", "tr"), QStringLiteral("i"));
        QCOMPARE(mentionForm(u"ﻋﻠﻲ", "ar"), QStringLiteral("علي")); // presentation forms fold by NFKC
    }

    void emptyWindowShowsOnlyTheOwnJoin() {
        Fixture f;
        QCOMPARE(rows(f.model), QStringList{"joined:Layla"});
        // The own join is stamped with the fixture's clock at the moment the rules were set.
        QCOMPARE(f.model.at(0).sentAt, 1000);
    }

    void nothingWhileNameOrJoinUnknown() {
        ManualScheduler clock;
        TimelineModel model(clock);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // With no rules set nothing is shown, yet the line is kept: it appears once the rules are
        // complete.
        model.appendLine(line(QStringLiteral("m1"), kSami, QStringLiteral("hi")));
        QCOMPARE(model.count(), 0);
        model.setRules(
            ShownRules{.myName = kMe, .joinedAt = std::nullopt, .ignored = {}, .entryNotices = true});
        // A known name alone is not enough; the join time must be known too.
        QCOMPARE(model.count(), 0);
        model.setRules(ShownRules{.myName = kMe, .joinedAt = 0, .ignored = {}, .entryNotices = true});
        // The line was stamped 0 on an untouched clock and joinedAt is 0, so it is not earlier
        // than the join and shows after the own join.
        QCOMPARE(rows(model), (QStringList{"joined:Layla", "line:hi"}));
    }

    void appendsDeduplicateAndStampArrival() {
        Fixture f;
        QSignalSpy inserted(&f.model, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&f.model, &QAbstractItemModel::modelReset);
        // Arrival stamps come from this clock: 1000 + 500 = 1500 ms.
        f.clock.advance(500ms);
        ChatMessage hello = line(QStringLiteral("m1"), kSami, QStringLiteral("hello"));
        hello.sentAt = 42; // the service's time is not used
        QVERIFY(f.model.appendLine(hello));
        // A second append with the same id returns false and adds no row; announcements are
        // deduplicated by id the same way.
        QVERIFY(!f.model.appendLine(hello));
        QVERIFY(f.model.appendAnnouncement(
            announcement(QStringLiteral("b1"), QStringLiteral("Admin"), QStringLiteral("news"))));
        QVERIFY(!f.model.appendAnnouncement(
            announcement(QStringLiteral("b1"), QStringLiteral("Admin"), QStringLiteral("news"))));
        QCOMPARE(rows(f.model), (QStringList{"joined:Layla", "line:hello", "broadcast:news"}));
        // Stamped 1500 by the clock; the 42 set on the message is not used.
        QCOMPARE(f.model.at(1).sentAt, 1500);
        // One rowsInserted per accepted append and no reset, so views keep their delegates.
        QCOMPARE(inserted.size(), 2);
        QCOMPARE(reset.size(), 0);
        QVERIFY(f.consistent());
    }

    void voteResultIsAnAnnouncement() {
        Fixture f;
        Translator translator(Translations::builtIn());
        translator.setLanguage(Language::En);
        FinishedVote vote;
        vote.id = QStringLiteral("v1");
        vote.requestedBy.name = QStringLiteral("Sami");
        vote.question = QStringLiteral("Music tonight?");
        // Three options, while counts below has only two numbers.
        vote.options = {QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Later")};
        vote.counts = {4, 1}; // one count short: it reads 0
        vote.adminsOnly = true;
        // Added once as a broadcast; the same vote id is refused the second time.
        QVERIFY(f.model.appendVoteResult(vote, translator));
        QVERIFY(!f.model.appendVoteResult(vote, translator));
        const TimelineEntry& result = f.model.at(1);
        QCOMPARE(result.kind, TimelineEntry::Kind::Broadcast);
        QCOMPARE(result.senderName, QStringLiteral("Sami"));
        QVERIFY(result.adminsOnly);
        // Question first, then one "option: count" line per option in order; the option without a
        // count reads 0.
        QCOMPARE(result.message, QStringLiteral("Vote result: Music tonight?\nYes: 4\nNo: 1\nLater: 0"));
    }

    void clearLeavesOneNoticeAndDropsTheOwnJoin() {
        Fixture f;
        f.model.appendLine(line(QStringLiteral("m1"), kSami, QStringLiteral("one")));
        f.model.addNotice(TimelineEntry::Notice::Joined, QStringLiteral("Nour"));
        QSignalSpy reset(&f.model, &QAbstractItemModel::modelReset);
        // The clear is stamped 1000 + 10 = 1010 ms.
        f.clock.advance(10ms);
        f.model.clear(QStringLiteral("Admin"));
        // Everything before the clear goes, the own join and Nour's join included, and a single
        // cleared notice naming who cleared it takes their place.
        QCOMPARE(rows(f.model), QStringList{"cleared:Admin"});
        QCOMPARE(f.model.timeline().clearedAt(), std::optional<qint64>(1010));
        // The clear is done with row signals, not a model reset.
        QCOMPARE(reset.size(), 0);
        // A line delivered again after the clear is a new entry.
        QVERIFY(f.model.appendLine(line(QStringLiteral("m1"), kSami, QStringLiteral("one"))));
        QCOMPARE(rows(f.model), (QStringList{"cleared:Admin", "line:one"}));
        QVERIFY(f.consistent());
    }

    void removeLineTakesOneRow() {
        Fixture f;
        f.model.appendLine(line(QStringLiteral("m1"), kSami, QStringLiteral("one")));
        f.model.appendLine(line(QStringLiteral("m2"), kNour, QStringLiteral("two")));
        QVERIFY(f.model.removeLine(QStringLiteral("m1")));
        // Removing an id that is already gone returns false and changes nothing.
        QVERIFY(!f.model.removeLine(QStringLiteral("m1")));
        QCOMPARE(rows(f.model), (QStringList{"joined:Layla", "line:two"}));
        QVERIFY(f.consistent());

        // A hidden line goes too, and the rows after it still show their own entries.
        f.model.appendLine(line(QStringLiteral("m3"), kSami, QStringLiteral("three")));
        f.model.appendLine(line(QStringLiteral("m4"), kNour, QStringLiteral("four")));
        ShownRules rules = f.model.rules();
        // Ignoring Sami hides "three" while it is still in the timeline.
        rules.ignored = {kSami};
        f.model.setRules(rules);
        // A hidden line can be removed: it returns true although it had no row.
        QVERIFY(f.model.removeLine(QStringLiteral("m3")));
        QCOMPARE(rows(f.model), (QStringList{"joined:Layla", "line:two", "line:four"}));
        rules.ignored = {};
        f.model.setRules(rules);
        // With Sami no longer ignored, "three" does not return, as it was removed from the
        // timeline itself.
        QCOMPARE(rows(f.model), (QStringList{"joined:Layla", "line:two", "line:four"}));
        QVERIFY(f.consistent());
    }

    void rulesChangeOnlyTheRowsTheyTouch() {
        Fixture f;
        f.model.appendLine(line(QStringLiteral("m1"), kSami, QStringLiteral("from sami")));
        f.model.addNotice(TimelineEntry::Notice::Left, QStringLiteral("Nour"));
        f.model.appendLine(line(QStringLiteral("m2"), kNour, QStringLiteral("from nour")));
        f.model.addNotice(TimelineEntry::Notice::Settings, QStringLiteral("Admin"));
        f.model.appendLine(line(QStringLiteral("m3"), kSami, QStringLiteral("sami again")));
        QSignalSpy reset(&f.model, &QAbstractItemModel::modelReset);
        QSignalSpy removed(&f.model, &QAbstractItemModel::rowsRemoved);

        // Ignoring someone hides their lines, those sent before too.
        ShownRules rules = f.model.rules();
        rules.ignored = {kSami};
        f.model.setRules(rules);
        QCOMPARE(rows(f.model),
                 (QStringList{"joined:Layla", "left:Nour", "line:from nour", "settings:Admin"}));
        // Sami's two lines are not next to each other, so they leave in two separate rowsRemoved
        // signals.
        QCOMPARE(removed.size(), 2);
        QVERIFY(f.consistent());

        // Without entry notices: joins and leaves go, the own join too; settings and clears stay.
        rules.entryNotices = false;
        f.model.setRules(rules);
        // With Sami still ignored and notices off, only Nour's line and the settings notice
        // remain.
        QCOMPARE(rows(f.model), (QStringList{"line:from nour", "settings:Admin"}));
        QVERIFY(f.consistent());

        // Back again.
        rules = ShownRules{.myName = kMe, .joinedAt = 1000, .ignored = {}, .entryNotices = true};
        // Setting the original rules again brings back all six rows in timeline order.
        f.model.setRules(rules);
        QCOMPARE(rows(f.model), (QStringList{"joined:Layla", "line:from sami", "left:Nour", "line:from nour",
                                             "settings:Admin", "line:sami again"}));
        // No step in this sequence reset the model; every change went through row signals.
        QCOMPARE(reset.size(), 0);
        QVERIFY(f.consistent());
    }

    void entriesBeforeTheJoinAreNotShown() {
        Fixture f;
        f.model.appendLine(line(QStringLiteral("m1"), kSami, QStringLiteral("at 1000")));
        ShownRules rules = f.model.rules();
        rules.joinedAt = 1001; // the join time became known as later
        f.model.setRules(rules);
        // The line stamped 1000 is now before the join at 1001 and is hidden.
        QCOMPARE(rows(f.model), QStringList{"joined:Layla"});
        // The own join takes the new join time, 1001.
        QCOMPARE(f.model.at(0).sentAt, 1001);
        QVERIFY(f.consistent());
    }

    void alertLengthsAndSilence() {
        // Join: the last tone stops at 0.10 + 0.16 + 0.02 s; with the lead-in and the release.
        const QList<float> join = renderAlert(Alert::Join, kRate, 1.0);
        // (0.01 lead-in + 0.28 last stop + 0.10 release) × 48000 = 0.39 × 48000 = 18720 samples,
        // rounded up.
        QCOMPARE(join.size(), qsizetype(std::ceil((0.01 + 0.28 + 0.10) * kRate)));
        // The first 0.0099 s are silent, just short of the 480-sample lead-in.
        QCOMPARE(peak(join, 0, 0.0099), 0.0);           // the lead-in
        // From just after the last stop, 0.2901 s, to the end at 0.39 s every sample is zero.
        QCOMPARE(peak(join, 0.01 + 0.2801, 0.39), 0.0); // after the last stop
        // A gain of 0 gives silence over the whole length.
        QCOMPARE(peak(renderAlert(Alert::Join, kRate, 0), 0, 0.39), 0.0);
    }

    void alertFrequencies_data() {
        QTest::addColumn<int>("alert");
        // Each row gives a window, an expected frequency, and another frequency of the same alert
        // that must be missing from that window.
        QTest::addColumn<double>("from"); // seconds from the alert's start, where one tone sounds alone
        QTest::addColumn<double>("to");
        QTest::addColumn<double>("frequency");
        QTest::addColumn<double>("other"); // a frequency of the same alert that must be absent there
        QTest::newRow("join, first") << int(Alert::Join) << 0.0 << 0.09 << 660.0 << 880.0;
        QTest::newRow("join, second") << int(Alert::Join) << 0.145 << 0.26 << 880.0 << 660.0;
        QTest::newRow("leave, second") << int(Alert::Leave) << 0.145 << 0.28 << 440.0 << 660.0;
        QTest::newRow("mention, high") << int(Alert::Mention) << 0.12 << 0.18 << 1319.0 << 988.0;
        QTest::newRow("broadcast, last") << int(Alert::Broadcast) << 0.35 << 0.6 << 784.0 << 659.0;
        QTest::newRow("hand raised, second") << int(Alert::HandRaised) << 0.14 << 0.24 << 740.0 << 587.0;
        QTest::newRow("mic granted, second") << int(Alert::MicGranted) << 0.14 << 0.30 << 880.0 << 587.0;
        QTest::newRow("mic revoked, first") << int(Alert::MicRevoked) << 0.0 << 0.12 << 494.0 << 330.0;
        QTest::newRow("knock, low") << int(Alert::Knock) << 0.03 << 0.08 << 190.0 << 760.0;
    }

    void alertFrequencies() {
        QFETCH(int, alert);
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(double, frequency);
        QFETCH(double, other);
        const QList<float> samples = renderAlert(static_cast<Alert>(alert), kRate, 1.0);
        // The windows are measured from the alert's start, so 0.01 s is added to skip the lead-in.
        const double wanted = amplitudeAt(samples, frequency, 0.01 + from, 0.01 + to);
        // The tones fall to a thousandth over their length: a few hundredths on average is a tone.
        QVERIFY2(wanted > 0.01, qPrintable(QString::number(wanted)));
        // The other frequency must be below a tenth of the wanted amplitude in the same window.
        QVERIFY2(amplitudeAt(samples, other, 0.01 + from, 0.01 + to) < wanted / 10,
                 qPrintable(QString::number(wanted)));
    }

    void alertPlayerFollowsTheSettings_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("alert");
        QTest::addColumn<bool>("micOn");
        QTest::addColumn<bool>("plays");
        // Each row turns on one mute setting, or none for "", or sets the volume to 0 for
        // "silent". Room alerts off mutes Mention but not Knock; moderator alerts off mutes
        // Broadcast; while talking mutes only with the mic on.
        QTest::newRow("defaults") << "" << int(Alert::Join) << false << true;
        QTest::newRow("all sound alerts off") << "muteSoundAlerts" << int(Alert::Join) << false << false;
        QTest::newRow("while talking, mic on")
            << "muteAlertsWhileTalking" << int(Alert::Join) << true << false;
        QTest::newRow("while talking, mic off")
            << "muteAlertsWhileTalking" << int(Alert::Join) << false << true;
        QTest::newRow("room alerts off, a room alert")
            << "muteRoomAlerts" << int(Alert::Mention) << false << false;
        QTest::newRow("room alerts off, a moderator alert")
            << "muteRoomAlerts" << int(Alert::Knock) << false << true;
        QTest::newRow("moderator alerts off")
            << "muteModeratorAlerts" << int(Alert::Broadcast) << false << false;
        QTest::newRow("no volume") << "silent" << int(Alert::Join) << false << false;
    }

    void alertPlayerFollowsTheSettings() {
        QFETCH(QString, change);
        QFETCH(int, alert);
        QFETCH(bool, micOn);
        QFETCH(bool, plays);
        PersonalSettings settings;
        settings.muteSoundAlerts = change == u"muteSoundAlerts";
        settings.muteAlertsWhileTalking = change == u"muteAlertsWhileTalking";
        settings.muteRoomAlerts = change == u"muteRoomAlerts";
        settings.muteModeratorAlerts = change == u"muteModeratorAlerts";
        if (change == u"silent")
            settings.speakerVolume = 0;
        OutputLog log;
        // The settings getter captures by reference, so later changes to settings reach the player
        // on its next play.
        AlertPlayer player([&settings] { return settings; },
                           [&log](const QString& id) {
                               log.made << id;
                               return std::make_unique<RecordingOutput>(log);
                           });
        player.play(static_cast<Alert>(alert), micOn);
        // One played buffer if the alert sounds, none if it is muted.
        QCOMPARE(log.played.size(), plays ? 1 : 0);
    }

    void alertPlayerGainAndDevice() {
        PersonalSettings settings;
        settings.speakerVolume = 150; // capped at 100
        OutputLog log;
        AlertPlayer player([&settings] { return settings; },
                           [&log](const QString& id) {
                               log.made << id;
                               return std::make_unique<RecordingOutput>(log);
                           });
        player.play(Alert::Join, false);
        player.play(Alert::Leave, false);
        // Two plays with the same settings created one output, for "default".
        QCOMPARE(log.made, QStringList{"default"}); // one output per window
        // A volume of 150 is capped at 100, and 100 gives a gain of 0.3.
        QCOMPARE(log.played[0], renderAlert(Alert::Join, AlertPlayer::kSampleRate, 0.3));
        settings.speakerVolume = 50;
        settings.speakerDeviceId = QStringLiteral("usb-headset");
        player.play(Alert::Join, false);
        // A new device id creates a second output.
        QCOMPARE(log.made, (QStringList{"default", "usb-headset"}));
        // Index 2, because the Leave play is played[1]; 50 % gives half of 0.3, which is 0.15.
        QCOMPARE(log.played[2], renderAlert(Alert::Join, AlertPlayer::kSampleRate, 0.15));

        // Without any audio output nothing plays, and nothing fails.
        AlertPlayer mute([&settings] { return settings; }, [](const QString&) { return nullptr; });
        mute.play(Alert::Join, false);
    }

    void theSystemOutputTakesAnAlert() {
        // Whatever this machine has (often no sound device at all): a device id that is not there
        // falls back to the default, and playing never fails.
        AlertPlayer player([] { return PersonalSettings{}; }, &makeAudioAlertOutput);
        player.play(Alert::HandRaised, false);
        if (const auto output = makeAudioAlertOutput(QStringLiteral("no-such-device")))
            output->play(renderAlert(Alert::Join, AlertPlayer::kSampleRate, 0.1), AlertPlayer::kSampleRate);
    }

    void toneEnvelopeRisesAndFalls() {
        // A 660 Hz sine starting at 0 and lasting 0.12 s.
        const Tone tone{660, 0, 0.12, Waveform::Sine};
        QCOMPARE(toneEnvelope(tone, 0), 0.0);
        // The attack is linear over 0.01 s, so halfway through it, at 0.005 s, the level is 0.5.
        QCOMPARE(toneEnvelope(tone, 0.005), 0.5);
        QCOMPARE(toneEnvelope(tone, 0.01), 1.0);
        // The decay from 1 at 0.01 s to 0.001 at 0.12 s is a straight line in decibels. Halfway,
        // at 0.065 s, the level is the square root of 0.001, about 0.0316, or −30 dB of −60.
        QVERIFY(qFuzzyCompare(toneEnvelope(tone, 0.065), std::sqrt(0.001))); // halfway down, in decibels
        QCOMPARE(toneEnvelope(tone, 0.12), 0.001);
        // The level holds at 0.001 for a 0.02 s tail after the tone's end and is 0 from 0.14 s.
        QCOMPARE(toneEnvelope(tone, 0.1399), 0.001);
        QCOMPARE(toneEnvelope(tone, 0.14), 0.0);

        // In the sound: full height just after the attack, a thousandth at the end, times the gain.
        const QList<float> join = renderAlert(Alert::Join, kRate, 0.3);
        // Just after the attack the peak is about 0.3, the gain times 1, within 0.03.
        QVERIFY(std::abs(peak(join, 0.02, 0.025) - 0.3 * toneEnvelope(tone, 0.01)) < 0.03);
        // From 0.36 s on, past the 0.39 s buffer end, nothing sounds.
        QVERIFY(peak(join, 0.01 + 0.35, 0.01 + 0.40) == 0);
        const QList<float> leave = renderAlert(Alert::Leave, kRate, 1.0);
        // The second tone alone near its end: 440 Hz at about a thousandth.
        QVERIFY(peak(leave, 0.01 + 0.27, 0.01 + 0.28) < 0.0025);
    }

    void squareWavesCarryOddHarmonics() {
        // The muted alert's 220 Hz square: its third harmonic at a third of the fundamental, no second.
        const QList<float> muted = renderAlert(Alert::Muted, kRate, 1.0);
        // Analysed from 0.03 to 0.15 s, while the square tone sounds.
        const double fundamental = amplitudeAt(muted, 220, 0.03, 0.15);
        const double third = amplitudeAt(muted, 660, 0.03, 0.15);
        QVERIFY(fundamental > 0.01);
        // The third harmonic is within 0.05 of a third of the fundamental, as for a square wave.
        QVERIFY(std::abs(third / fundamental - 1.0 / 3) < 0.05);
        // The second harmonic, 440 Hz, stays below a twentieth, since a square wave has only odd
        // harmonics.
        QVERIFY(amplitudeAt(muted, 440, 0.03, 0.15) < fundamental / 20);
        // The knock's triangle: its third harmonic at a ninth.
        const QList<float> knock = renderAlert(Alert::Knock, kRate, 1.0);
        // After the 760 Hz tick (lead-in 0.01, then 0.025 and its 0.02 tail), while the triangle sounds.
        const double base = amplitudeAt(knock, 190, 0.06, 0.09);
        // For a triangle wave the third harmonic, 570 Hz, is a ninth of the 190 Hz fundamental,
        // within 0.04.
        QVERIFY(std::abs(amplitudeAt(knock, 570, 0.06, 0.09) / base - 1.0 / 9) < 0.04);
    }

    void deleting_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<int>("myMode");
        QTest::addColumn<int>("myRank");
        QTest::addColumn<int>("senderRank"); // -1: an unknown sender
        QTest::addColumn<bool>("privateChat");
        QTest::addColumn<bool>("allowed");
        const int text = int(TimelineEntry::Kind::Text);
        const int member = int(JoinMode::Member);
        const int guest = int(JoinMode::Guest);
        // Rows: own lines may be deleted except by a guest or in a private chat. Admins may delete
        // lower-ranked members' lines but not another admin's. A member may not delete a guest's
        // line. An unknown sender rank blocks even Root. Announcements and notices are never
        // deletable.
        QTest::newRow("own line") << text << kMe << member << int(DisplayRank::Member)
                                  << int(DisplayRank::Member) << false << true;
        QTest::newRow("own line as a guest")
            << text << kMe << guest << int(DisplayRank::Guest) << int(DisplayRank::Guest) << false << false;
        QTest::newRow("admin, a member's line") << text << kSami << member << int(DisplayRank::Admin)
                                                << int(DisplayRank::Member) << false << true;
        QTest::newRow("admin, another admin's line") << text << kSami << member << int(DisplayRank::Admin)
                                                     << int(DisplayRank::Admin) << false << false;
        QTest::newRow("member, a guest's line") << text << kSami << member << int(DisplayRank::Member)
                                                << int(DisplayRank::Guest) << false << false;
        QTest::newRow("root, an unknown sender")
            << text << kSami << member << int(DisplayRank::Root) << -1 << false << false;
        QTest::newRow("own line in a private chat")
            << text << kMe << member << int(DisplayRank::Root) << int(DisplayRank::Member) << true << false;
        QTest::newRow("an announcement")
            << int(TimelineEntry::Kind::Broadcast) << kSami << member << int(DisplayRank::Staff)
            << int(DisplayRank::Guest) << false << false;
        QTest::newRow("a notice") << int(TimelineEntry::Kind::System) << kSami << member
                                  << int(DisplayRank::Staff) << int(DisplayRank::Guest) << false << false;
    }

    void deleting() {
        QFETCH(int, kind);
        QFETCH(QString, sender);
        QFETCH(int, myMode);
        QFETCH(int, myRank);
        QFETCH(int, senderRank);
        QFETCH(bool, privateChat);
        QFETCH(bool, allowed);
        TimelineEntry entry;
        entry.kind = static_cast<TimelineEntry::Kind>(kind);
        // The sender is compared with meId, kMe here, to decide whether the line is the user's
        // own.
        entry.memberId = sender;
        const DeleteRights rights{
            .meId = kMe, .myMode = static_cast<JoinMode>(myMode), .myRank = static_cast<DisplayRank>(myRank)};
        const std::optional<DisplayRank> rank =
            senderRank < 0 ? std::nullopt : std::optional(static_cast<DisplayRank>(senderRank));
        QCOMPARE(canDelete(entry, rights, rank, privateChat), allowed);
    }

    void paletteOfNoColoursIsTheTheme() {
        const RoomPalette palette = roomPalette(RoomLook{});
        // With no colours set the palette equals the default one and is not glossy.
        QCOMPARE(palette, RoomPalette{});
        QVERIFY(!palette.glossy);
    }

    void paletteAccentAndContrast() {
        RoomLook look;
        look.theme.title = QStringLiteral("#ffff00");  // about 1.07 against white
        look.theme.border = QStringLiteral("#1b0ebe"); // about 11.3
        RoomPalette palette = roomPalette(look);
        // The title's yellow reads too poorly against white to serve as the accent, so the
        // border's dark blue is taken.
        QCOMPARE(palette.accent, QColor(0x1b, 0x0e, 0xbe));
        // White text on the dark accent; dark text #111827 on the light yellow title.
        QCOMPARE(palette.accentForeground, QColor(Qt::white));
        QCOMPARE(palette.titleForeground, QColor(0x11, 0x18, 0x27)); // dark text on yellow
        QCOMPARE(palette.frameForeground, std::nullopt);             // no frame, no font colour

        // No colour reads well enough against white: no accent.
        look.theme.border = QStringLiteral("#eeeeee");
        // When no candidate reads well enough against white, there is no accent.
        QCOMPARE(roomPalette(look).accent, std::nullopt);
        // The font colour is the last candidate; alpha digits do not count.
        look.theme.font = QStringLiteral("#0000ff80");
        // The font colour is tried last; its alpha digits are ignored, so #0000ff80 counts as
        // blue.
        QCOMPARE(roomPalette(look).accent, QColor(Qt::blue));
    }

    void frameText() {
        RoomLook look;
        look.theme.frame = QStringLiteral("#000000");
        // A font colour reading below 2.5 against the frame is replaced by white on the black
        // frame.
        look.theme.font = QStringLiteral("#111111"); // below 2.5 against black
        QCOMPARE(roomPalette(look).frameForeground, QColor(Qt::white));
        look.theme.font = QStringLiteral("#888888"); // about 5.9
        // #888888 reads about 5.9 against black and is kept.
        QCOMPARE(roomPalette(look).frameForeground, QColor(0x88, 0x88, 0x88));
        look.theme.font.reset();
        QCOMPARE(roomPalette(look).frameForeground, QColor(Qt::white));
        look.theme.frame = QStringLiteral("#f0f0f0");
        // With no font colour, a light frame gets the dark text #111827.
        QCOMPARE(roomPalette(look).frameForeground, QColor(0x11, 0x18, 0x27));
    }

    void gloss() {
        RoomLook look;
        look.theme.frame = QStringLiteral("#336699");
        QVERIFY(!roomPalette(look).glossy); // flat
        look.flat = false;
        // Gloss needs a look that is not flat and a frame or title colour to apply to.
        QVERIFY(roomPalette(look).glossy);
        look.theme.frame.reset();
        QVERIFY(!roomPalette(look).glossy); // nothing to gloss
        look.theme.title = QStringLiteral("#336699");
        QVERIFY(roomPalette(look).glossy);
    }

    void lookOfNoSettingsIsTheDefault() {
        const RoomLook look = RoomLook::from(std::nullopt);
        QCOMPARE(look.background.kind, Background::Kind::None);
        // Without settings the look is flat, shows smileys and entry notices, and is not modern.
        QVERIFY(look.flat && look.smileys && look.entryNotices && !look.modern);
        QCOMPARE(look.welcome, std::nullopt);
        QCOMPARE(look.text, std::nullopt);
    }

    void lookReadsTheSettings() {
        RoomSettings settings;
        settings.welcomeMessage = QStringLiteral("  أهلا بكم \n");
        settings.design.titleColor = QStringLiteral("#AABBCC");
        settings.design.textColor = QStringLiteral("#12345678");
        settings.design.frameColor = QStringLiteral("red");
        settings.design.selectionColor = QStringLiteral("#abcd");
        settings.design.backgroundColor = QStringLiteral("wallpaper:ocean");
        settings.design.isBackgroundFlat = false;
        settings.design.chatStyle = ChatStyle::Modern;
        settings.design.colorTemplate = QStringLiteral("v1;s=2;b=#E0F2FE;r=#0284c7");
        settings.smileysEnabled = false;
        settings.advanced.disableEntryIcons = true;
        const RoomLook look = RoomLook::from(settings);
        // Hex colours are stored in lower case.
        QCOMPARE(look.titleColor, QStringLiteral("#aabbcc"));
        QCOMPARE(look.theme.title, QStringLiteral("#aabbcc"));
        // The colour template supplies the back and border colours, lower-cased as well.
        QCOMPARE(look.theme.back, QStringLiteral("#e0f2fe"));
        QCOMPARE(look.theme.border, QStringLiteral("#0284c7"));
        QCOMPARE(look.theme.frame, std::nullopt); // a colour name is not a hexadecimal colour
        QCOMPARE(look.text, QStringLiteral("#12345678"));
        QCOMPARE(look.theme.font, QStringLiteral("#12345678"));
        // A four-digit form is rejected, so the selection colour is unset.
        QCOMPARE(look.selection, std::nullopt); // four digits is no colour form
        QCOMPARE(look.background, Background::wallpaper(QStringLiteral("ocean")));
        QVERIFY(!look.flat && look.modern && !look.smileys && !look.entryNotices);
        // The welcome text is trimmed of surrounding spaces and line breaks.
        QCOMPARE(look.welcome, QStringLiteral("أهلا بكم"));

        settings.welcomeMessage = QStringLiteral(" \n ");
        settings.design.backgroundColor = QStringLiteral("wallpaper:nowhere");
        // A welcome made only of spaces becomes unset, and an unknown wallpaper name falls back to
        // no background.
        QCOMPARE(RoomLook::from(settings).welcome, std::nullopt);
        QCOMPARE(RoomLook::from(settings).background.kind, Background::Kind::None);
    }

    void colourAdaptation_data() {
        QTest::addColumn<QString>("colour");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("expected");
        const QString text = QStringLiteral("#e5e7eb");
        // In the dark theme, colours darker than luminance 0.08 are replaced by the text colour.
        // In the light theme, colours lighter than 0.75 are. The short #000 form counts too;
        // eight-digit forms and names pass through unchanged.
        QTest::newRow("black in the dark theme") << "#000000" << true << text;
        QTest::newRow("short black in the dark theme") << "#000" << true << text;
        QTest::newRow("white in the light theme") << "#ffffff" << false << text;
        QTest::newRow("black in the light theme stays") << "#000000" << false << "#000000";
        QTest::newRow("white in the dark theme stays") << "#FFFFFF" << true << "#FFFFFF";
        // Luminance just either side of the dark limit of 0.08: #4f4f4f is 0.0781, #505050 0.0802.
        QTest::newRow("just too dark") << "#4f4f4f" << true << text;
        QTest::newRow("just dark enough") << "#505050" << true << "#505050";
        // And of the light limit of 0.75: #e1e1e1 is 0.7529, #e0e0e0 0.7454.
        QTest::newRow("just too light") << "#e1e1e1" << false << text;
        QTest::newRow("just light enough") << "#e0e0e0" << false << "#e0e0e0";
        QTest::newRow("eight digits as given") << "#00000080" << true << "#00000080";
        QTest::newRow("a name as given") << "black" << true << "black";
    }

    void colourAdaptation() {
        QFETCH(QString, colour);
        QFETCH(bool, dark);
        QFETCH(QString, expected);
        // #e5e7eb is the text colour that replaces an unreadable colour.
        QCOMPARE(adaptedColour(colour, dark, QColor(QStringLiteral("#e5e7eb"))), expected);
    }

    void luminanceLimitsOfTheTable() {
        // The figures the table above leans on.
        QVERIFY(relativeLuminance(QColor(0x4f, 0x4f, 0x4f)) < 0.08);
        // Luminance 0.08 itself counts as dark enough, so the dark limit is strict.
        QVERIFY(relativeLuminance(QColor(0x50, 0x50, 0x50)) >= 0.08);
        QVERIFY(relativeLuminance(QColor(0xe1, 0xe1, 0xe1)) > 0.75);
        // Luminance 0.75 itself counts as light enough.
        QVERIFY(relativeLuminance(QColor(0xe0, 0xe0, 0xe0)) <= 0.75);
    }

    void backdrops() {
        RoomLook look;
        const QColor light(QStringLiteral("#ffffff"));
        const QColor dark(QStringLiteral("#000000"));
        // With no background set there is no backdrop.
        QCOMPARE(chatBackdrop(look, false, light).kind, ChatBackdrop::Kind::None);

        look.background = Background::wallpaper(QStringLiteral("dawn"));
        const ChatBackdrop dawn = chatBackdrop(look, true, dark);
        // The dawn wallpaper in the dark theme is a 170-degree gradient with three stops.
        QCOMPARE(dawn.kind, ChatBackdrop::Kind::Gradient);
        QCOMPARE(dawn.angle, 170);
        QCOMPARE(dawn.stops, (QList<std::pair<qreal, QColor>>{
                                 {0.0, QColor(0x3b2440)}, {0.5, QColor(0x2c2748)}, {1.0, QColor(0x1d2a4a)}}));

        // #ff0000 at 20 % over white: red stays 255, green and blue 255 * 0.8 = 204.
        look.background = Background::colour(QStringLiteral("#ff0000"));
        const ChatBackdrop flat = chatBackdrop(look, false, light);
        QCOMPARE(flat.kind, ChatBackdrop::Kind::Fill);
        // A colour background in the light theme is the colour mixed 20 % over the theme colour.
        QCOMPARE(flat.fill.name(), QStringLiteral("#ffcccc"));
        // At 26 % over black in the dark theme: 255 * 0.26 = 66.3.
        QCOMPARE(chatBackdrop(look, true, dark).fill.name(), QStringLiteral("#420000"));

        look.flat = false;
        // Not flat: a 180-degree gradient from a stronger mix, 34 % light or 40 % dark, through
        // the flat fill at 0.45 to the plain theme colour at 1.0.
        const ChatBackdrop fading = chatBackdrop(look, false, light);
        QCOMPARE(fading.kind, ChatBackdrop::Kind::Gradient);
        QCOMPARE(fading.angle, 180);
        QCOMPARE(fading.stops.size(), 3);
        QCOMPARE(fading.stops[0].first, 0.0);
        QCOMPARE(fading.stops[0].second.name(), QStringLiteral("#ffa8a8")); // 34 %: 255 * 0.66 = 168.3
        QCOMPARE(fading.stops[1], (std::pair<qreal, QColor>{0.45, flat.fill}));
        QCOMPARE(fading.stops[2], (std::pair<qreal, QColor>{1.0, light}));
        QCOMPARE(chatBackdrop(look, true, dark).stops[0].second.name(),
                 QStringLiteral("#660000")); // 40 %: 102
    }

    void arrivalTimes_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<qint64>("at");
        QTest::addColumn<QString>("expected");
        const qint64 afternoon = 1714575909000; // 2024-05-01 15:05:09 UTC
        const qint64 midnight = 1714521607000;  // 2024-05-01 00:00:07 UTC
        // English uses a 12-hour clock with a narrow no-break space before AM or PM. Arabic keeps
        // Latin digits and puts a plain space before its marker.
        QTest::newRow("english afternoon")
            << int(Language::En) << afternoon << QStringLiteral("3:05:09\u202fPM");
        QTest::newRow("english after midnight")
            << int(Language::En) << midnight << QStringLiteral("12:00:07\u202fAM");
        QTest::newRow("arabic afternoon, latin digits")
            << int(Language::Ar) << afternoon << QStringLiteral("3:05:09 م");
        QTest::newRow("arabic after midnight")
            << int(Language::Ar) << midnight << QStringLiteral("12:00:07 ص");
    }

    void arrivalTimes() {
        QFETCH(int, language);
        QFETCH(qint64, at);
        QFETCH(QString, expected);
        // The zone is given by name, so the result does not depend on the machine's own zone.
        const ArrivalTimeFormat format(static_cast<Language>(language), "UTC");
        QCOMPARE(format.format(at), expected);
    }

    void arrivalTimesFollowTheZone() {
        const ArrivalTimeFormat riyadh(Language::En, "Asia/Riyadh");
        // The same instant shown in that zone is three hours later than in the UTC rows: 3:05:09
        // PM becomes 6:05:09 PM.
        QCOMPARE(riyadh.format(1714575909000), QStringLiteral("6:05:09\u202fPM"));
    }
};

// Runs with a core application and no window.
QTEST_GUILESS_MAIN(TimelineTest)
#include "tst_timeline.moc"
