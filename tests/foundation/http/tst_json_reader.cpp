// SPDX-License-Identifier: MIT
#include "foundation/errors/Normalize.h"
#include "foundation/i18n/Translator.h"
#include "foundation/json/JsonReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <array>

using namespace tarnwick;

namespace {

enum class Shade { Light, Dark };
// Enumeration words are matched exactly against this table, so "dark" is refused. The refusal
// lists the words in table order: LIGHT, DARK.
constexpr std::array<std::pair<QStringView, Shade>, 2> shadeNames{
    {{u"LIGHT", Shade::Light}, {u"DARK", Shade::Dark}}};

struct Owner {
    QString name;
};

struct Item {
    QString id;
    QString title;
    qint64 count = 0;
    double weight = 0;
    bool pinned = false;
    Shade shade = Shade::Light;
    qint64 createdAt = 0;
    std::optional<QString> note;
    Owner owner;
    QList<QString> tags;
};

Owner decodeOwner(const JsonReader& r) {
    // A nested decoder reads relative to the owner object, and its problems gain the owner prefix,
    // as in owner.name.
    return Owner{.name = r.text(u"name", {.minLength = 1})};
}

Item decodeItem(const JsonReader& r) {
    // A failed read records a problem and the decode carries on, so one record can report several
    // fields. Problems come out in the order of these reads, title before count. The rules: title
    // 1 to 10 characters, count at least 0, note absent, null or text, each tag text.
    return Item{
        .id = r.uuid(u"id"),
        .title = r.text(u"title", {.minLength = 1, .maxLength = 10}),
        .count = r.integer(u"count", {.min = 0}),
        .weight = r.number(u"weight"),
        .pinned = r.boolean(u"pinned"),
        .shade = r.enumeration<Shade>(u"shade", shadeNames),
        .createdAt = r.timestamp(u"createdAt"),
        .note = r.optionalText(u"note"),
        .owner = r.object(u"owner", decodeOwner),
        .tags = r.list(u"tags", [](const JsonReader& e) { return e.asText(); }),
    };
}

struct Page {
    QList<Item> items;
    qint64 total = 0;
};

Page decodePage(const JsonReader& r) {
    // Items are read before total, so an item's problems come before a bad total in the collected
    // list.
    return Page{.items = r.list(u"items", decodeItem), .total = r.integer(u"total", {.min = 0})};
}

QJsonObject goodItem() {
    // A record that passes every check in decodeItem. Its createdAt carries a +02:00 offset, and
    // its null note reads as no note.
    return QJsonDocument::fromJson(R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","title":"Lobby","count":3,
        "weight":1.5,"pinned":true,"shade":"DARK","createdAt":"2024-05-01T10:00:00+02:00","note":null,
        "owner":{"name":"sam"},"tags":["a","b"]})")
        .object();
}

QJsonObject withField(QJsonObject object, const QString& key, const QJsonValue& value) {
    // An undefined value stands for a missing key, so a row can remove a field instead of
    // replacing it.
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    return object;
}

// The same value as a parsed text, for the reader's other kind of node. The parser outlives the
// decode; the record holds copies.
template <class F> auto decodeParsed(const QJsonValue& value, F&& decode) {
    JsonParser parser;
    // Qt writes only an object or an array as a document. The value is therefore wrapped in a
    // one-element array and taken back out with first(), which lets scalars such as a timestamp
    // text go through the parser too.
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    const std::expected<JsonNode, QString> root = parser.parse(text);
    // The text comes from Qt's own writer, so the parse is expected to succeed; Q_ASSERT checks
    // this only in debug builds.
    Q_ASSERT(root.has_value());
    return decodeJson(root->first(), std::forward<F>(decode));
}

// "key: message" lines of the field errors, for compact comparisons.
QStringList problemLines(const std::vector<SchemaProblem>& problems) {
    QStringList lines;
    for (const SchemaProblem& problem : problems)
        lines << fieldKey(problem.path) + QStringLiteral(": ") + problem.message;
    return lines;
}

} // namespace

class JsonReaderTest : public QObject {
    Q_OBJECT

private slots:
    void readsEveryKindOfField_data() {
        QTest::addColumn<bool>("parsed");
        QTest::newRow("qt value") << false;
        QTest::newRow("parsed text") << true;
    }

    void readsEveryKindOfField() {
        QFETCH(bool, parsed);
        // Both routes must yield the same record: the Qt value read directly, or the same value
        // written out and read from the parser's nodes.
        const auto item = parsed ? decodeParsed(goodItem(), decodeItem) : decodeJson(goodItem(), decodeItem);
        QVERIFY(item.has_value());
        QCOMPARE(item->id, QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
        QCOMPARE(item->title, QStringLiteral("Lobby"));
        QCOMPARE(item->count, 3);
        QCOMPARE(item->weight, 1.5);
        QVERIFY(item->pinned);
        QCOMPARE(item->shade, Shade::Dark);
        // The +02:00 offset is taken off, so 10:00 at +02:00 is the instant 08:00 UTC.
        QCOMPARE(
            item->createdAt,
            QDateTime::fromString(QStringLiteral("2024-05-01T08:00:00Z"), Qt::ISODate).toMSecsSinceEpoch());
        QCOMPARE(item->note, std::nullopt);
        QCOMPARE(item->owner.name, QStringLiteral("sam"));
        QCOMPARE(item->tags, (QList<QString>{QStringLiteral("a"), QStringLiteral("b")}));
    }

    // Each row changes one field of the good record, so exactly one problem is expected. An
    // undefined value removes the key instead.
    void reportsTheFieldAndWhy_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("problem");

        QTest::newRow("missing text") << "title" << QJsonValue(QJsonValue::Undefined) << "title: Required";
        QTest::newRow("text of a number") << "title" << QJsonValue(5) << "title: Expected text";
        QTest::newRow("text too short")
            << "title" << QJsonValue("") << "title: Must be at least 1 characters";
        QTest::newRow("text too long")
            << "title" << QJsonValue("abcdefghijk") << "title: Must be at most 10 characters";
        QTest::newRow("fraction for integer") << "count" << QJsonValue(1.5) << "count: Expected an integer";
        QTest::newRow("integer below minimum") << "count" << QJsonValue(-1) << "count: Must be at least 0";
        QTest::newRow("number of a text") << "weight" << QJsonValue("1") << "weight: Expected a number";
        QTest::newRow("boolean of a number") << "pinned" << QJsonValue(1) << "pinned: Expected true or false";
        QTest::newRow("unknown enum word")
            << "shade" << QJsonValue("dark") << "shade: Expected one of: LIGHT, DARK";
        // A UUID must be 8-4-4-4-12 hex digits with dashes in exactly those places. A short text,
        // a letter past f, a misplaced dash or surrounding braces all fail.
        QTest::newRow("not a uuid") << "id" << QJsonValue("0f8fad5b") << "id: Expected a UUID";
        QTest::newRow("uuid with a letter past f")
            << "id" << QJsonValue("0f8fad5b-d9cb-469f-a165-70867728950g") << "id: Expected a UUID";
        QTest::newRow("uuid with a dash out of place")
            << "id" << QJsonValue("0f8fad5bd-9cb-469f-a165-70867728950e") << "id: Expected a UUID";
        QTest::newRow("uuid in braces")
            << "id" << QJsonValue("{0f8fad5b-d9cb-469f-a165-70867728950e}") << "id: Expected a UUID";
        // An offset is required, so a local time without one is refused.
        QTest::newRow("time without offset") << "createdAt" << QJsonValue("2024-05-01T10:00:00")
                                             << "createdAt: Expected an ISO-8601 timestamp";
        // A null or missing note is accepted, but a present value of another type is still
        // reported.
        QTest::newRow("optional of wrong type") << "note" << QJsonValue(3) << "note: Expected text";
        QTest::newRow("nested field") << "owner" << QJsonValue(QJsonObject{{"name", ""}})
                                      << "owner.name: Must be at least 1 characters";
        QTest::newRow("nested not an object") << "owner" << QJsonValue("sam") << "owner: Expected an object";
        QTest::newRow("missing nested object")
            << "owner" << QJsonValue(QJsonValue::Undefined) << "owner: Required";
        // A list element's index joins the path, here tags.1 for the second element.
        QTest::newRow("list element") << "tags" << QJsonValue(QJsonArray{"a", 2}) << "tags.1: Expected text";
        QTest::newRow("list of an object") << "tags" << QJsonValue(QJsonObject{}) << "tags: Expected a list";
    }

    void reportsTheFieldAndWhy() {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(QString, problem);
        // The same broken record goes through both the Qt value and the parsed text, and both must
        // report the same single line.
        const QJsonObject bad = withField(goodItem(), key, value);
        const auto item = decodeJson(bad, decodeItem);
        QVERIFY(!item.has_value());
        QCOMPARE(problemLines(item.error().problems), QStringList{problem});
        const auto parsed = decodeParsed(bad, decodeItem);
        QVERIFY(!parsed.has_value());
        QCOMPARE(problemLines(parsed.error().problems), QStringList{problem});
    }

    void collectsEveryProblemInOrder() {
        // Two problems in the second item and one on the page must all be kept, in reading order,
        // not just the first.
        QJsonObject bad = withField(goodItem(), QStringLiteral("title"), 1);
        bad = withField(bad, QStringLiteral("count"), QJsonValue::Undefined);
        const QJsonObject page{{"items", QJsonArray{goodItem(), bad}}, {"total", "two"}};
        // Both routes run in one list, so each is checked against the same three lines.
        for (const auto& decoded : {decodeJson(page, decodePage), decodeParsed(page, decodePage)}) {
            QVERIFY(!decoded.has_value());
            QCOMPARE(problemLines(decoded.error().problems),
                     (QStringList{"items.1.title: Expected text", "items.1.count: Required",
                                  "total: Expected an integer"}));
        }
    }

    void wholeValueOfTheWrongShapeIsOneProblem() {
        // When the whole value is not an object, the page's fields are not reported one by one; a
        // single problem at the root stands for all of them.
        const auto decoded = decodeJson(QJsonArray{1, 2}, decodePage);
        QVERIFY(!decoded.has_value());
        QCOMPARE(problemLines(decoded.error().problems), QStringList{"_: Expected an object"});
    }

    void normalizesToValidationWithFieldPaths() {
        Translator translator(Translations::builtIn());
        // The English language fixes the message text that the field errors carry.
        translator.setLanguage(Language::En);
        const QJsonObject page{
            {"items", QJsonArray{withField(goodItem(), QStringLiteral("title"), QJsonValue::Undefined)}},
            {"total", 1}};
        const auto decoded = decodeJson(page, decodePage);
        QVERIFY(!decoded.has_value());
        // normalize turns the collected problems into a Validation error. Its fieldErrors are
        // keyed by each dotted path and hold that path's messages.
        const AppError error = normalize(decoded.error(), translator);
        QCOMPARE(error.kind, ErrorKind::Validation);
        QCOMPARE(error.fieldErrors.keys(), QStringList{"items.0.title"});
        QCOMPARE(error.fieldErrors.value(QStringLiteral("items.0.title")), QStringList{"Required"});
    }

    void optionalReadsAbsentAndNullAsNone() {
        std::vector<SchemaProblem> problems;
        // A reader built by hand starts at the root ({} as its path) and appends any problem to
        // the given vector, which is checked after the reads.
        const JsonReader reader(QJsonObject{{"a", QJsonValue::Null}, {"b", 4}}, {}, problems);
        // Null and an absent key both read as no value and record no problem; a present value goes
        // to the callback.
        QCOMPARE(reader.optionalText(u"a"), std::nullopt);
        QCOMPARE(reader.optionalText(u"missing"), std::nullopt);
        QCOMPARE(reader.optional(u"b", [](const JsonReader& r) { return r.asInteger(); }),
                 std::optional<qint64>(4));
        QVERIFY(problems.empty());
    }

    void timestamps_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("expected"); // -1: refused

        QTest::newRow("utc") << "2024-05-01T10:00:00Z" << qint64(1714557600000);
        // Every accepted row here resolves to 10:00 UTC. 12:00 at +02:00 and 05:30 at -04:30 both
        // shift to 10:00 and give the same milliseconds.
        QTest::newRow("positive offset") << "2024-05-01T12:00:00+02:00" << qint64(1714557600000);
        QTest::newRow("negative offset") << "2024-05-01T05:30:00-04:30" << qint64(1714557600000);
        QTest::newRow("milliseconds") << "2024-05-01T10:00:00.250Z" << qint64(1714557600250);
        // Digits past milliseconds are cut, not rounded: .2501234 gives 250 ms. A single digit
        // scales up, so .5 gives 500 ms.
        QTest::newRow("seven fraction digits") << "2024-05-01T10:00:00.2501234Z" << qint64(1714557600250);
        QTest::newRow("no offset") << "2024-05-01T10:00:00" << qint64(-1);
        QTest::newRow("date only") << "2024-05-01" << qint64(-1);
        QTest::newRow("month 13") << "2024-13-01T10:00:00Z" << qint64(-1);
        QTest::newRow("offset hour 24") << "2024-05-01T10:00:00+24:00" << qint64(-1);
        QTest::newRow("words") << "yesterday" << qint64(-1);
        // Looser forms are also accepted: a space instead of T, minutes without seconds, and an
        // offset with no colon.
        QTest::newRow("space, no seconds") << "2024-05-01 10:00Z" << qint64(1714557600000);
        QTest::newRow("offset without colon") << "2024-05-01T12:00:00+0200" << qint64(1714557600000);
        QTest::newRow("one fraction digit") << "2024-05-01T10:00:00.5Z" << qint64(1714557600500);
        QTest::newRow("leap day") << "2024-02-29T00:00:00Z" << qint64(1709164800000);
        QTest::newRow("epoch") << "1970-01-01T00:00:00+00:00" << qint64(0);
        // Calendar and clock ranges are checked, so a day the month lacks, hour 24 and second 60
        // are refused. So are an empty fraction, trailing text, non-ASCII digits and a two-digit
        // year.
        QTest::newRow("february 30") << "2023-02-30T10:00:00Z" << qint64(-1);
        QTest::newRow("hour 24") << "2024-05-01T24:00:00Z" << qint64(-1);
        QTest::newRow("second 60") << "2024-05-01T10:00:60Z" << qint64(-1);
        QTest::newRow("empty fraction") << "2024-05-01T10:00:00.Z" << qint64(-1);
        QTest::newRow("trailing text") << "2024-05-01T10:00:00Zz" << qint64(-1);
        QTest::newRow("arabic digits") << "٢٠٢٤-05-01T10:00:00Z" << qint64(-1);
        QTest::newRow("short year") << "24-05-01T10:00:00Z" << qint64(-1);
    }

    void timestamps() {
        QFETCH(QString, text);
        QFETCH(qint64, expected);
        const std::optional<qint64> parsed = parseTimestamp(text);
        // A refused text must give no value at all rather than a fallback.
        QCOMPARE(parsed, expected < 0 ? std::nullopt : std::optional<qint64>(expected));
        // A parsed text is read in place, through the same rules.
        const auto inPlace = decodeParsed(text, [](const JsonReader& r) { return r.asTimestamp(); });
        // asTimestamp on a parsed node must agree with parseTimestamp, both in whether it accepts
        // and in the milliseconds.
        QCOMPARE(inPlace.has_value(), expected >= 0);
        if (inPlace)
            QCOMPARE(*inPlace, expected);
    }

    void parsedNodesReadAsQtValues_data() {
        QTest::addColumn<QByteArray>("text");
        // The rows cover large integers and extreme doubles, non-ASCII keys and values, escapes
        // including a surrogate pair, an empty key and deep nesting.
        QTest::newRow("scalars") << QByteArray(R"({"t":true,"f":false,"n":null,"s":"x","i":-3,"d":2.5})");
        QTest::newRow("large numbers")
            << QByteArray(R"([9007199254740993,18446744073709551615,-9223372036854775808,1e308,5e-324])");
        QTest::newRow("arabic, emoji and escapes")
            << QByteArray("{\"اسم\":\"ليلى 😀\",\"e\":\"a\\\"b\\u00e9\\ud83d\\ude00\\n\",\"\":\"\"}");
        QTest::newRow("nesting") << QByteArray(R"({"a":[{"b":[[],{}]},[1,[2,[3]]]],"c":{"d":{"e":{}}}})");
    }

    void parsedNodesReadAsQtValues() {
        QFETCH(QByteArray, text);
        JsonParser parser;
        const auto root = parser.parse(text);
        QVERIFY(root.has_value());
        const QJsonDocument qt = QJsonDocument::fromJson(text);
        // The whole tree converted to Qt must equal Qt's own parse, so the parser's numbers and
        // strings have to come out as Qt reads them.
        QCOMPARE(root->toQt(), qt.isObject() ? QJsonValue(qt.object()) : QJsonValue(qt.array()));
        if (root->isObject()) {
            for (const QString& key : qt.object().keys()) {
                // Each key is looked up both through field() and through JsonFields, and both must
                // give Qt's value for it.
                QCOMPARE(root->field(key).toQt(), qt.object().value(key));
                QCOMPARE(JsonFields(*root).value(key).toQt(), qt.object().value(key));
            }
        }
    }

    void parsedNodeLookups() {
        JsonParser parser;
        const auto root = parser.parse(
            R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","name":"ليلى","a":1,"a":2,"idx":3})");
        QVERIFY(root.has_value());
        // A repeated key reads as its last value, as JavaScript's JSON.parse has it.
        QCOMPARE(root->field(u"a").toDouble(), 2.0);
        QCOMPARE(JsonFields(*root).value(u"a").toDouble(), 2.0);
        // A key is matched whole, not by prefix.
        QCOMPARE(JsonFields(*root).value(u"i").kind(), JsonNode::Kind::Undefined);
        // idx is still found by its whole name after i failed to match.
        QCOMPARE(root->field(u"idx").toDouble(), 3.0);
        QCOMPARE(root->field(u"id").asciiText(),
                 std::optional(QLatin1StringView("0f8fad5b-d9cb-469f-a165-70867728950e")));
        // Only ASCII texts are offered in place; the rest are copied as UTF-16.
        QCOMPARE(root->field(u"name").asciiText(), std::nullopt);
        QVERIFY(root->field(u"name").textEquals(u"ليلى"));
        // textEquals compares the whole text, so a prefix of it does not match.
        QVERIFY(!root->field(u"name").textEquals(u"ليل"));
        QCOMPARE(root->field(u"name").toString(), QStringLiteral("ليلى"));
        QCOMPARE(root->field(u"missing").kind(), JsonNode::Kind::Undefined);
        // Asking a text node for a field gives Undefined rather than failing.
        QCOMPARE(root->field(u"name").field(u"x").kind(), JsonNode::Kind::Undefined);
        // A Qt value carries no in-place text.
        QCOMPARE(JsonNode(QJsonValue(QStringLiteral("abc"))).asciiText(), std::nullopt);
    }

    void parserRefusesWhatIsNotJson_data() {
        QTest::addColumn<QByteArray>("text");
        // The empty text, an unfinished object, a trailing comma, invalid UTF-8 and two top-level
        // values must each be refused with a nonempty message.
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("unfinished") << QByteArray(R"({"a":)");
        QTest::newRow("trailing comma") << QByteArray(R"([1,])");
        QTest::newRow("bad utf-8") << QByteArray("[\"\xff\xfe\"]");
        QTest::newRow("two values") << QByteArray("{} {}");
    }

    void parserRefusesWhatIsNotJson() {
        QFETCH(QByteArray, text);
        JsonParser parser;
        const auto root = parser.parse(text);
        QVERIFY(!root.has_value());
        QVERIFY(!root.error().isEmpty());
        // The parser stays usable.
        QVERIFY(parser.parse("[1]").has_value());
    }

    void dateTextAcceptsAnyIsoDate() {
        std::vector<SchemaProblem> problems;
        // asDateText accepts a date alone or a date-time without an offset, unlike timestamps, and
        // returns the text as given.
        const JsonReader reader(
            QJsonObject{{"a", "2024-05-01"}, {"b", "2024-05-01T10:00:00"}, {"c", "May 1"}}, {}, problems);
        // at() gives a reader for one field, whose problems carry that key.
        QCOMPARE(reader.at(u"a").asDateText(), QStringLiteral("2024-05-01"));
        QCOMPARE(reader.at(u"b").asDateText(), QStringLiteral("2024-05-01T10:00:00"));
        // A text that is not an ISO date gives an empty string and one problem under its key, with
        // the timestamp message.
        QCOMPARE(reader.at(u"c").asDateText(), QString());
        QCOMPARE(problemLines(problems), QStringList{"c: Expected an ISO-8601 timestamp"});
    }
};

QTEST_GUILESS_MAIN(JsonReaderTest)
#include "tst_json_reader.moc"
