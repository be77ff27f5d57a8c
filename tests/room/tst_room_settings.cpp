// SPDX-License-Identifier: MIT
#include "RoomFixture.h"
#include "foundation/query/QueryCache.h"
#include "room/settings/RoomSettingsQueries.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace tarnwick;
using test::kRoomId;
using test::ScriptedReply;

// Registers the optional and Background types with Qt's meta-type system, which QTest::addColumn
// and QFETCH need in order to store these values in data-driven rows.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(Background)

namespace {

// Builds the complete, valid settings record that every decode, round-trip and request test starts
// from. The design holds hex colours, a wallpaper reference and explicit nulls, so comparing
// toJson against it also checks that nulls are written back rather than dropped.
QJsonObject settingsJson() {
    return QJsonObject{
        {"roomTitle", "Evening chat"},
        {"welcomeMessage", "Welcome %NAME%"},
        {"design",
         QJsonObject{
             {"titleColor", "#0284c7"},
             {"backgroundColor", "wallpaper:dawn"},
             {"isBackgroundFlat", false},
             {"frameColor", QJsonValue::Null},
             {"selectionColor", QJsonValue::Null},
             {"textColor", "#111"},
             {"colorTemplate", "v1;s=3;b=#e0f2fe;r=#0284c7"},
             {"chatStyle", "MODERN"},
             {"mobileTheme", 4},
         }},
        {"smileysEnabled", true},
        {"privateMessages", QJsonObject{{"whoCanSend", "MEMBERS_AND_MODERATORS"}}},
        {"advanced",
         QJsonObject{
             {"allowAddingMasterNames", true},
             {"allowMastersToChangeSettings", false},
             {"disableEntryIcons", true},
             {"disableLinksInChat", false},
         }},
    };
}

// Replaces (or with Undefined removes) the value at a dotted path.
QJsonObject with(QJsonObject object, const QString& path, const QJsonValue& value) {
    // Splits at the first dot and recurses into the named child, so "design.chatStyle" becomes
    // insert("design", with(design, "chatStyle", value)). A missing or non-object head gives an
    // empty object from toObject(), so the path is created. The object parameter is a copy, which
    // leaves the caller's record as it was and lets every row derive from one base.
    const qsizetype dot = path.indexOf(u'.');
    if (dot >= 0) {
        const QString head = path.left(dot);
        object.insert(head, with(object.value(head).toObject(), path.mid(dot + 1), value));
    } else if (value.isUndefined()) {
        object.remove(path);
    } else {
        object.insert(path, value);
    }
    return object;
}

// Flattens each schema problem's path into dotted text, one string per problem, in the order the
// failure lists them. Each step is a variant, and std::visit turns whichever alternative it holds
// into text through QVariant before the steps are joined with dots.
QStringList problemPaths(const SchemaFailure& failure) {
    QStringList paths;
    for (const SchemaProblem& problem : failure.problems) {
        QStringList steps;
        for (const PathStep& step : problem.path)
            steps << std::visit([](const auto& s) { return QVariant::fromValue(s).toString(); }, step);
        paths << steps.join(u'.');
    }
    return paths;
}

} // namespace

class RoomSettingsTest : public QObject {
    Q_OBJECT

private slots:
    // Decoding must succeed on the base record. The final comparison requires toJson to reproduce
    // that record exactly, including the null frameColor and selectionColor, the enum word MODERN
    // and the integer mobileTheme.
    void readsTheWholeRecord() {
        const auto settings = RoomSettings::decode(settingsJson());
        QVERIFY(settings);
        QCOMPARE(settings->roomTitle, "Evening chat");
        QCOMPARE(settings->design.chatStyle, ChatStyle::Modern);
        QCOMPARE(settings->design.mobileTheme, 4);
        QVERIFY(!settings->design.isBackgroundFlat);
        QVERIFY(!settings->design.frameColor);
        QCOMPARE(settings->privateMessages.whoCanSend, AccessLevel::MembersAndModerators);
        QVERIFY(settings->advanced.allowAddingMasterNames && settings->advanced.disableEntryIcons);
        QCOMPARE(settings->toJson(), settingsJson()); // written back field for field
    }

    // Each row breaks one part of the base record and lists the dotted paths the decoder must
    // report. The rows cover a missing key, unknown enum words, a non-integer number, wrong JSON
    // types, and a nested record replaced by text, where only "design" itself is named and none of
    // its fields.
    void recordsThatDoNotFit_data() {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<QStringList>("problems");
        const QJsonObject base = settingsJson();
        QTest::newRow("no title") << with(base, "roomTitle", QJsonValue::Undefined)
                                  << QStringList{"roomTitle"};
        QTest::newRow("unknown chat style")
            << with(base, "design.chatStyle", "FANCY") << QStringList{"design.chatStyle"};
        QTest::newRow("fractional theme")
            << with(base, "design.mobileTheme", 1.5) << QStringList{"design.mobileTheme"};
        QTest::newRow("colour not a text")
            << with(base, "design.titleColor", 12) << QStringList{"design.titleColor"};
        QTest::newRow("unknown access level") << with(base, "privateMessages.whoCanSend", "FRIENDS")
                                              << QStringList{"privateMessages.whoCanSend"};
        QTest::newRow("switch not a boolean")
            << with(base, "advanced.disableLinksInChat", "no") << QStringList{"advanced.disableLinksInChat"};
        QTest::newRow("design not a record") << with(base, "design", "plain") << QStringList{"design"};
        // The expected order puts welcomeMessage before smileysEnabled, although QJsonObject keeps
        // its keys sorted with smileysEnabled first. This row therefore pins the order in which
        // the decoder reports problems. It also shows that null is refused for a boolean.
        QTest::newRow("two problems")
            << with(with(base, "smileysEnabled", QJsonValue::Null), "welcomeMessage", 3)
            << QStringList{"welcomeMessage", "smileysEnabled"};
    }
    // A row passes only if decoding fails and the reported paths match the row's list exactly, in
    // count and in order.
    void recordsThatDoNotFit() {
        QFETCH(QJsonObject, json);
        QFETCH(QStringList, problems);
        const auto settings = RoomSettings::decode(json);
        QVERIFY(!settings);
        QCOMPARE(problemPaths(settings.error()), problems);
    }

    // editorColour accepts only three- or six-digit hex after a number sign, trimmed and
    // lower-cased. lookColour also accepts eight digits but, as the "blanks around" row shows,
    // refuses surrounding blanks. Both refuse names, four digits, non-hex digits and empty text.
    void editorColours_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<QString>>("editor");
        QTest::addColumn<std::optional<QString>>("look");
        const std::optional<QString> none;
        QTest::newRow("three upper-case digits")
            << "#ABC" << std::optional<QString>("#abc") << std::optional<QString>("#abc");
        QTest::newRow("six digits") << "#0284C7" << std::optional<QString>("#0284c7")
                                    << std::optional<QString>("#0284c7");
        QTest::newRow("blanks around") << "  #e0f2fe " << std::optional<QString>("#e0f2fe") << none;
        QTest::newRow("eight digits") << "#0284c780" << none << std::optional<QString>("#0284c780");
        QTest::newRow("no number sign") << "ABC" << none << none;
        QTest::newRow("four digits") << "#abcd" << none << none;
        QTest::newRow("not hexadecimal") << "#abg" << none << none;
        QTest::newRow("a name") << "red" << none << none;
        QTest::newRow("empty") << "" << none << none;
    }
    void editorColours() {
        QFETCH(QString, text);
        QFETCH(std::optional<QString>, editor);
        QFETCH(std::optional<QString>, look);
        QCOMPARE(editorColour(text), editor);
        QCOMPARE(lookColour(text), look);
    }
    // The eight-digit form puts alpha in the last pair, so "#ff000080" gives red 0xff = 255, blue
    // 0 and alpha 0x80 = 128. A three-digit colour doubles each digit, so "#0f0" has green 0xff =
    // 255. A colour name gives no value.
    void eightDigitsEndWithAlpha() {
        const std::optional<QColor> colour = toColour(u"#ff000080");
        QVERIFY(colour);
        QCOMPARE(colour->red(), 255);
        QCOMPARE(colour->blue(), 0);
        QCOMPARE(colour->alpha(), 128);
        QCOMPARE(toColour(u"#0f0")->green(), 255);
        QVERIFY(!toColour(u"green"));
    }

    // Templates are ";"-separated parts led by the version "v1", with s a style number, b a back
    // colour and r a border colour. Any other version discards everything. Each field is read on
    // its own, so a bad value drops only that field, as the four-digit style and the colour name
    // "red" show.
    void colourTemplates_data() {
        QTest::addColumn<std::optional<QString>>("text");
        QTest::addColumn<std::optional<int>>("style");
        QTest::addColumn<std::optional<QString>>("back");
        QTest::addColumn<std::optional<QString>>("border");
        const std::optional<QString> none;
        const std::optional<int> noStyle;
        QTest::newRow("room style 3")
            << std::optional<QString>("v1;s=3;b=#e0f2fe;r=#0284c7") << std::optional(3)
            << std::optional<QString>("#e0f2fe") << std::optional<QString>("#0284c7");
        QTest::newRow("another version")
            << std::optional<QString>("v2;s=3;b=#e0f2fe;r=#0284c7") << noStyle << none << none;
        QTest::newRow("four-digit style") << std::optional<QString>("v1;s=1234;b=#e0f2fe") << noStyle
                                          << std::optional<QString>("#e0f2fe") << none;
        QTest::newRow("colour name") << std::optional<QString>("v1;s=2;b=red;r=#0284C7") << std::optional(2)
                                     << none << std::optional<QString>("#0284c7");
        // A value stops at the next equals sign. "s=12=x" reads as style 12 and "b=#abc=#def" as
        // back "#abc".
        QTest::newRow("value ends at a second equals sign")
            << std::optional<QString>("v1;s=12=x;b=#abc=#def") << std::optional(12)
            << std::optional<QString>("#abc") << none;
        // Unknown keys and empty parts are skipped, and an empty s value gives no style, while
        // r=#123 still reads.
        QTest::newRow("other parts ignored") << std::optional<QString>("v1;x=1;;r=#123;s=") << noStyle << none
                                             << std::optional<QString>("#123");
        QTest::newRow("empty style") << std::optional<QString>("v1;s=") << noStyle << none << none;
        // An eight-digit back is dropped here, even though lookColour accepts the same text.
        QTest::newRow("eight-digit back")
            << std::optional<QString>("v1;b=#e0f2fe80") << noStyle << none << none;
        QTest::newRow("null") << none << noStyle << none << none;
    }
    // Besides the parsed fields, each row requires write() followed by read() to give back an
    // equal template. So a template with no fields, as in the null row, must write as nothing and
    // read back empty.
    void colourTemplates() {
        QFETCH(std::optional<QString>, text);
        QFETCH(std::optional<int>, style);
        QFETCH(std::optional<QString>, back);
        QFETCH(std::optional<QString>, border);
        const ColorTemplate read = ColorTemplate::read(text);
        QCOMPARE(read.style, style);
        QCOMPARE(read.back, back);
        QCOMPARE(read.border, border);
        // What is written reads back the same.
        QCOMPARE(ColorTemplate::read(read.write()), read);
    }
    // The constructor takes style, back and border in that order. write() emits only the fields
    // present, in s, b, r order after "v1". A template with none of them writes nothing at all
    // rather than a bare "v1".
    void writingATemplate() {
        QCOMPARE(ColorTemplate({3, "#e0f2fe", "#0284c7"}).write(),
                 std::optional<QString>("v1;s=3;b=#e0f2fe;r=#0284c7"));
        QCOMPARE(ColorTemplate({std::nullopt, std::nullopt, "#0284c7"}).write(),
                 std::optional<QString>("v1;r=#0284c7"));
        QCOMPARE(ColorTemplate({7, std::nullopt, std::nullopt}).write(), std::optional<QString>("v1;s=7"));
        QCOMPARE(ColorTemplate{}.write(), std::nullopt);
    }

    // A stored background is either "wallpaper:" plus a known wallpaper id, matched
    // case-sensitively, or a colour such as "#ABC", kept lower-cased. Absent text, unknown or
    // empty ids, colours without a number sign and eight-digit colours all read as none.
    // backgrounds also requires write() then read() to return the same background.
    void backgrounds_data() {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<Background>("background");
        QTest::newRow("none") << std::optional<QString>() << Background::none();
        QTest::newRow("wallpaper") << std::optional<QString>("wallpaper:dawn")
                                   << Background::wallpaper("dawn");
        QTest::newRow("last wallpaper")
            << std::optional<QString>("wallpaper:graphite") << Background::wallpaper("graphite");
        QTest::newRow("unknown wallpaper")
            << std::optional<QString>("wallpaper:sunset") << Background::none();
        QTest::newRow("no wallpaper id") << std::optional<QString>("wallpaper:") << Background::none();
        QTest::newRow("wallpaper id in another case")
            << std::optional<QString>("wallpaper:Dawn") << Background::none();
        QTest::newRow("colour") << std::optional<QString>("#ABC") << Background::colour("#abc");
        QTest::newRow("colour without number sign") << std::optional<QString>("abc") << Background::none();
        QTest::newRow("eight-digit colour") << std::optional<QString>("#aabbccdd") << Background::none();
    }
    void backgrounds() {
        QFETCH(std::optional<QString>, stored);
        QFETCH(Background, background);
        QCOMPARE(Background::read(stored), background);
        QCOMPARE(Background::read(background.write()), background);
    }
    // Wallpaper numbers count from 1 in table order, so dawn gives 1 and graphite, the twelfth,
    // gives 12; 0 means an unknown id. Each wallpaper carries light and dark colour lists, which
    // are read here by position.
    void twelveWallpapersInEditorOrder() {
        QCOMPARE(wallpapers().size(), 12u);
        QCOMPARE(wallpaperNumber(u"dawn"), 1);
        QCOMPARE(wallpaperNumber(u"sky"), 6);
        QCOMPARE(wallpaperNumber(u"graphite"), 12);
        QCOMPARE(wallpaperNumber(u"sunset"), 0);
        QCOMPARE(findWallpaper(u"ocean")->light[1], QRgb(0xb7d6ee));
        QCOMPARE(findWallpaper(u"ocean")->dark[2], QRgb(0x0b1d33));
        QCOMPARE(wallpaperLabelKey(u"mint"), "roomManagement.wallpapers.mint");
        QCOMPARE(labelKey(AccessLevel::ModeratorsOnly), "roomManagement.accessLevels.MODERATORS_ONLY");
    }

    // Two replies are queued on the same route and consumed one per fetch, so the first fetch
    // decodes the base record and the second gets the bad chat style. A decode failure comes back
    // as a Validation error whose fieldErrors are keyed by the dotted path. The room token travels
    // as a Bearer authorization header.
    void getSettingsWithTheRoomToken() {
        test::HttpParts parts;
        const QString route = "GET /rooms/" + kRoomId + "/settings";
        parts.server.enqueue(route, ScriptedReply::json(200, settingsJson()));
        parts.server.enqueue(route,
                             ScriptedReply::json(200, with(settingsJson(), "design.chatStyle", "FANCY")));

        const Query<RoomSettings> query = roomSettingsQuery(parts.http, kRoomId, "room-token");
        QCOMPARE(query.key, QJsonArray({"room-management", "settings", kRoomId}));
        const Result<RoomSettings> settings = test::await(query.fetch());
        QVERIFY(settings);
        QCOMPARE(settings->toJson(), settingsJson());
        QCOMPARE(parts.server.requests().front().header("authorization"), QByteArray("Bearer room-token"));

        const Result<RoomSettings> bad = test::await(query.fetch());
        QVERIFY(!bad);
        QCOMPARE(bad.error().kind, ErrorKind::Validation);
        QVERIFY(bad.error().fieldErrors.contains("design.chatStyle"));
    }

    // The mutation sends the whole record as the PUT body. What lands in the cache under
    // roomSettingsKey is the decoded reply, not the record sent, which is why the cached title is
    // the reply's changed one.
    void updateSettingsSendsTheWholeRecordAndKeepsTheAnswer() {
        test::HttpParts parts;
        QueryCache cache(parts.time, parts.time);
        const QString route = "PUT /rooms/" + kRoomId + "/settings";
        const QJsonObject saved = with(settingsJson(), "roomTitle", "Renamed by the service");
        parts.server.answer(route, ScriptedReply::json(200, saved));

        Mutation mutation(
            cache, updateRoomSettingsMutation(parts.http, cache, parts.translator, kRoomId, "room-token"));
        const Result<QJsonValue> answer = test::await(mutation.run(settingsJson()));
        QVERIFY(answer);
        QCOMPARE(answer->toObject(), saved);
        QCOMPARE(QJsonDocument::fromJson(parts.server.requests().front().body).object(), settingsJson());
        QCOMPARE(parts.server.requests().front().header("authorization"), QByteArray("Bearer room-token"));
        const auto cached = cache.data<RoomSettings>(roomSettingsKey(kRoomId));
        QVERIFY(cached);
        QCOMPARE(cached->roomTitle, "Renamed by the service");

        // A record that is not one is refused before it is sent.
        const Result<QJsonValue> refused = test::await(mutation.run(with(settingsJson(), "roomTitle", 5)));
        // Only roomTitle's type is wrong here. It yields the same Validation kind that a bad reply
        // produces in getSettingsWithTheRoomToken.
        QVERIFY(!refused);
        QCOMPARE(refused.error().kind, ErrorKind::Validation);
        // The route's count staying at one, from the earlier successful run, shows that the
        // refused run made no request.
        QCOMPARE(parts.server.count(route), 1);
    }
};

// QTEST_GUILESS_MAIN supplies a main() with a QCoreApplication, so these tests need no GUI. The
// moc include provides the meta-object code for the class declared in this .cpp.
QTEST_GUILESS_MAIN(RoomSettingsTest)
#include "tst_room_settings.moc"
