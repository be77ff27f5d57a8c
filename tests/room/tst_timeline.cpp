// SPDX-License-Identifier: MIT
#include "ManualScheduler.h"
#include "foundation/i18n/Translator.h"
#include "foundation/theme/Contrast.h"
#include "room/timeline/ArrivalTime.h"
#include "room/timeline/Mention.h"
#include "room/timeline/RoomLook.h"
#include "room/timeline/TimelineModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace tarnwick;
using namespace std::chrono_literals;
using tarnwick::test::ManualScheduler;

namespace {

const QString kMe = QStringLiteral("Layla");
const QString kSami = QStringLiteral("5a4e1c2b-1111-4111-8111-111111111111");
const QString kNour = QStringLiteral("6b5f2d3c-2222-4222-9222-222222222222");

ChatMessage line(const QString& id, const QString& senderId, const QString& text) {
    ChatMessage message;
    message.id = id;
    message.sender.id = senderId;
    message.text = text;
    return message;
}

Announcement announcement(const QString& id, const QString& from, const QString& text) {
    Announcement out;
    out.id = id;
    out.sender.name = from;
    out.message = text;
    return out;
}

// What a row shows, in one word: the kind and its id, text or name.
QString describe(const TimelineEntry& e) {
    switch (e.kind) {
    case TimelineEntry::Kind::Text:
        return QStringLiteral("line:") + e.text;
    case TimelineEntry::Kind::Broadcast:
        return QStringLiteral("broadcast:") + e.message;
    case TimelineEntry::Kind::System:
        break;
    }
    static const char* notices[] = {"joined", "left", "settings", "cleared"};
    return QString::fromLatin1(notices[static_cast<int>(e.notice)]) + u':' + e.memberName;
}

QStringList rows(const TimelineModel& model) {
    QStringList out;
    for (int row = 0; row < model.count(); ++row)
        out << describe(model.at(row));
    return out;
}

QStringList described(const QList<TimelineEntry>& entries) {
    QStringList out;
    for (const TimelineEntry& entry : entries)
        out << describe(entry);
    return out;
}

// A room window's timeline with the user known and joined at 1000 ms on the fake clock.
struct Fixture {
    ManualScheduler clock;
    TimelineModel model{clock};
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::QtTest};

    Fixture() {
        clock.advance(1000ms);
        model.setRules(ShownRules{.myName = kMe, .joinedAt = 1000, .ignored = {}, .entryNotices = true});
    }
    // The rows must always be what the rules make of the timeline from scratch.
    bool consistent() const {
        return described(shownEntries(model.timeline(), model.rules())) == rows(model);
    }
};

} // namespace

class TimelineTest : public QObject {
    Q_OBJECT

private slots:
    void mentions_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("expected");

        QTest::newRow("at sign and comma") << "Ali"
                                           << "@Ali, come here"
                                           << "en" << true;
        QTest::newRow("inside a longer word") << "Ali"
                                              << "alibaba is here"
                                              << "en" << false;
        QTest::newRow("one-letter name never matches") << "A"
                                                       << "A is for apple"
                                                       << "en" << false;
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
        QTest::newRow("second place is a word") << "Ali"
                                                << "alibaba and ali"
                                                << "en" << true;
        QTest::newRow("emoji around") << "Ali"
                                      << "😀ali😀"
                                      << "en" << true;
        QTest::newRow("name trimmed") << "  Ali "
                                      << "hi ali!"
                                      << "en" << true;
        QTest::newRow("matched literally, not as a pattern") << "a.b"
                                                             << "axb"
                                                             << "en" << false;
        QTest::newRow("pattern characters as text") << "a.b"
                                                    << "hi a.b."
                                                    << "en" << true;
        QTest::newRow("full-width letters fold") << "Ali"
                                                 << "ＡＬＩ!"
                                                 << "en" << true;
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
        QTest::newRow("name that is only marks") << "\u064B\u0640\u064C"
                                                 << "\u064B\u0640\u064C"
                                                 << "ar" << false;
    }

    void mentions() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, language);
        QFETCH(bool, expected);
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
        QCOMPARE(f.model.at(0).sentAt, 1000);
    }

    void nothingWhileNameOrJoinUnknown() {
        ManualScheduler clock;
        TimelineModel model(clock);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.appendLine(line(QStringLiteral("m1"), kSami, QStringLiteral("hi")));
        QCOMPARE(model.count(), 0);
        model.setRules(
            ShownRules{.myName = kMe, .joinedAt = std::nullopt, .ignored = {}, .entryNotices = true});
        QCOMPARE(model.count(), 0);
        model.setRules(ShownRules{.myName = kMe, .joinedAt = 0, .ignored = {}, .entryNotices = true});
        QCOMPARE(rows(model), (QStringList{"joined:Layla", "line:hi"}));
    }

    void appendsDeduplicateAndStampArrival() {
        Fixture f;
        QSignalSpy inserted(&f.model, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&f.model, &QAbstractItemModel::modelReset);
        f.clock.advance(500ms);
        ChatMessage hello = line(QStringLiteral("m1"), kSami, QStringLiteral("hello"));
        hello.sentAt = 42; // the service's time is not used
        QVERIFY(f.model.appendLine(hello));
        QVERIFY(!f.model.appendLine(hello));
        QVERIFY(f.model.appendAnnouncement(
            announcement(QStringLiteral("b1"), QStringLiteral("Admin"), QStringLiteral("news"))));
        QVERIFY(!f.model.appendAnnouncement(
            announcement(QStringLiteral("b1"), QStringLiteral("Admin"), QStringLiteral("news"))));
        QCOMPARE(rows(f.model), (QStringList{"joined:Layla", "line:hello", "broadcast:news"}));
        QCOMPARE(f.model.at(1).sentAt, 1500);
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
        vote.options = {QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Later")};
        vote.counts = {4, 1}; // one count short: it reads 0
        vote.adminsOnly = true;
        QVERIFY(f.model.appendVoteResult(vote, translator));
        QVERIFY(!f.model.appendVoteResult(vote, translator));
        const TimelineEntry& result = f.model.at(1);
        QCOMPARE(result.kind, TimelineEntry::Kind::Broadcast);
        QCOMPARE(result.senderName, QStringLiteral("Sami"));
        QVERIFY(result.adminsOnly);
        QCOMPARE(result.message, QStringLiteral("Vote result: Music tonight?\nYes: 4\nNo: 1\nLater: 0"));
    }

    void clearLeavesOneNoticeAndDropsTheOwnJoin() {
        Fixture f;
        f.model.appendLine(line(QStringLiteral("m1"), kSami, QStringLiteral("one")));
        f.model.addNotice(TimelineEntry::Notice::Joined, QStringLiteral("Nour"));
        QSignalSpy reset(&f.model, &QAbstractItemModel::modelReset);
        f.clock.advance(10ms);
        f.model.clear(QStringLiteral("Admin"));
        QCOMPARE(rows(f.model), QStringList{"cleared:Admin"});
        QCOMPARE(f.model.timeline().clearedAt(), std::optional<qint64>(1010));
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
        QVERIFY(!f.model.removeLine(QStringLiteral("m1")));
        QCOMPARE(rows(f.model), (QStringList{"joined:Layla", "line:two"}));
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
        QCOMPARE(removed.size(), 2);
        QVERIFY(f.consistent());

        // Without entry notices: joins and leaves go, the own join too; settings and clears stay.
        rules.entryNotices = false;
        f.model.setRules(rules);
        QCOMPARE(rows(f.model), (QStringList{"line:from nour", "settings:Admin"}));
        QVERIFY(f.consistent());

        // Back again.
        rules = ShownRules{.myName = kMe, .joinedAt = 1000, .ignored = {}, .entryNotices = true};
        f.model.setRules(rules);
        QCOMPARE(rows(f.model), (QStringList{"joined:Layla", "line:from sami", "left:Nour", "line:from nour",
                                             "settings:Admin", "line:sami again"}));
        QCOMPARE(reset.size(), 0);
        QVERIFY(f.consistent());
    }

    void entriesBeforeTheJoinAreNotShown() {
        Fixture f;
        f.model.appendLine(line(QStringLiteral("m1"), kSami, QStringLiteral("at 1000")));
        ShownRules rules = f.model.rules();
        rules.joinedAt = 1001; // the join time became known as later
        f.model.setRules(rules);
        QCOMPARE(rows(f.model), QStringList{"joined:Layla"});
        QCOMPARE(f.model.at(0).sentAt, 1001);
        QVERIFY(f.consistent());
    }

    void lookOfNoSettingsIsTheDefault() {
        const RoomLook look = RoomLook::from(std::nullopt);
        QCOMPARE(look.background.kind, Background::Kind::None);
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
        QCOMPARE(look.titleColor, QStringLiteral("#aabbcc"));
        QCOMPARE(look.theme.title, QStringLiteral("#aabbcc"));
        QCOMPARE(look.theme.back, QStringLiteral("#e0f2fe"));
        QCOMPARE(look.theme.border, QStringLiteral("#0284c7"));
        QCOMPARE(look.theme.frame, std::nullopt); // a colour name is not a hexadecimal colour
        QCOMPARE(look.text, QStringLiteral("#12345678"));
        QCOMPARE(look.theme.font, QStringLiteral("#12345678"));
        QCOMPARE(look.selection, std::nullopt); // four digits is no colour form
        QCOMPARE(look.background, Background::wallpaper(QStringLiteral("ocean")));
        QVERIFY(!look.flat && look.modern && !look.smileys && !look.entryNotices);
        QCOMPARE(look.welcome, QStringLiteral("أهلا بكم"));

        settings.welcomeMessage = QStringLiteral(" \n ");
        settings.design.backgroundColor = QStringLiteral("wallpaper:nowhere");
        QCOMPARE(RoomLook::from(settings).welcome, std::nullopt);
        QCOMPARE(RoomLook::from(settings).background.kind, Background::Kind::None);
    }

    void colourAdaptation_data() {
        QTest::addColumn<QString>("colour");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("expected");
        const QString text = QStringLiteral("#e5e7eb");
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
        QCOMPARE(adaptedColour(colour, dark, QColor(QStringLiteral("#e5e7eb"))), expected);
    }

    void luminanceLimitsOfTheTable() {
        // The figures the table above leans on.
        QVERIFY(relativeLuminance(QColor(0x4f, 0x4f, 0x4f)) < 0.08);
        QVERIFY(relativeLuminance(QColor(0x50, 0x50, 0x50)) >= 0.08);
        QVERIFY(relativeLuminance(QColor(0xe1, 0xe1, 0xe1)) > 0.75);
        QVERIFY(relativeLuminance(QColor(0xe0, 0xe0, 0xe0)) <= 0.75);
    }

    void backdrops() {
        RoomLook look;
        const QColor light(QStringLiteral("#ffffff"));
        const QColor dark(QStringLiteral("#000000"));
        QCOMPARE(chatBackdrop(look, false, light).kind, ChatBackdrop::Kind::None);

        look.background = Background::wallpaper(QStringLiteral("dawn"));
        const ChatBackdrop dawn = chatBackdrop(look, true, dark);
        QCOMPARE(dawn.kind, ChatBackdrop::Kind::Gradient);
        QCOMPARE(dawn.angle, 170);
        QCOMPARE(dawn.stops, (QList<std::pair<qreal, QColor>>{
                                 {0.0, QColor(0x3b2440)}, {0.5, QColor(0x2c2748)}, {1.0, QColor(0x1d2a4a)}}));

        // #ff0000 at 20 % over white: red stays 255, green and blue 255 * 0.8 = 204.
        look.background = Background::colour(QStringLiteral("#ff0000"));
        const ChatBackdrop flat = chatBackdrop(look, false, light);
        QCOMPARE(flat.kind, ChatBackdrop::Kind::Fill);
        QCOMPARE(flat.fill.name(), QStringLiteral("#ffcccc"));
        // At 26 % over black in the dark theme: 255 * 0.26 = 66.3.
        QCOMPARE(chatBackdrop(look, true, dark).fill.name(), QStringLiteral("#420000"));

        look.flat = false;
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
        const ArrivalTimeFormat format(static_cast<Language>(language), "UTC");
        QCOMPARE(format.format(at), expected);
    }

    void arrivalTimesFollowTheZone() {
        const ArrivalTimeFormat riyadh(Language::En, "Asia/Riyadh");
        QCOMPARE(riyadh.format(1714575909000), QStringLiteral("6:05:09\u202fPM"));
    }
};

QTEST_GUILESS_MAIN(TimelineTest)
#include "tst_timeline.moc"
