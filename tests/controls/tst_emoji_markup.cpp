// SPDX-License-Identifier: MIT
#include "controls/emoji/EmojiMarkup.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

using namespace tarnwick;
using namespace Qt::StringLiterals;

namespace {

/// The tag emojiMarkup writes for one emoji, between its two zero-width spaces.
QString img(const char* sequence, int drawn = 18, int edge = 18) {
    // Placeholders fill in order: drawn goes to %1 in the source path, sequence to %2, and edge to
    // both %3 sizes. With the defaults, img("1f600") gives the 18/1f600 source at 18 by 18, which
    // is what the rows expect for 15 px text at ratio 1.
    return u"\u200B<img src=\"image://emoji/%1/%2\" width=\"%3\" height=\"%3\" align=\"middle\">\u200B"_s
        .arg(drawn)
        .arg(QLatin1String(sequence))
        .arg(edge);
}

// Builds a string from raw UTF-16 code units one by one, so rows can hold lone surrogates,
// reversed pairs and NUL as exact units.
QString units(std::initializer_list<char16_t> codes) {
    QString text;
    for (const char16_t c : codes)
        text.append(QChar(c));
    return text;
}

// Matches one whole emoji tag in the form img writes. Capture 1 is the drawn size. Capture 2 is
// the code points as lowercase hex joined by hyphens, e.g. 1f44d-1f3fd. Width and height only need
// to be digits.
const QRegularExpression kTag(
    uR"re(\x{200B}<img src="image://emoji/(\d+)/([0-9a-f]+(?:-[0-9a-f]+)*)" width="\d+" height="\d+" align="middle">\x{200B})re"_s);

/// Reads markup back into the text StyledText shows (spaces and breaks in one form each), and
/// fails on anything that is not escaped text, <br>, an entity we write or one of our tags.
QString readBack(const QString& markup, QString* fault) {
    QString text;
    // Walks the markup one unit at a time, or one whole tag, entity or <br> at a time. Each branch
    // either consumes input and continues, or sets fault and returns an empty string.
    for (qsizetype i = 0; i < markup.size();) {
        const QChar c = markup[i];
        if (c == u'<') {
            // The only tag allowed outside an emoji tag is a bare <br>. It reads as one line
            // break, which is also what expectedReading turns every break into.
            if (QStringView(markup).sliced(i).startsWith(u"<br>")) {
                text.append(u'\n');
                i += 4;
                continue;
            }
            *fault = u"a tag that is not <br> at %1"_s.arg(i);
            return {};
        }
        if (c == u'\u200B') {
            // A zero-width space counts as a tag only if the whole pattern matches anchored at i.
            // Otherwise it falls through and is read as an ordinary character.
            const QRegularExpressionMatch tag = kTag.match(markup, i, QRegularExpression::NormalMatch,
                                                           QRegularExpression::AnchorAtOffsetMatchOption);
            if (tag.hasMatch()) {
                // Each hex part becomes one code point, so 1f44d-1f3fd reads back as the two
                // characters of the cluster. The tag's zero-width spaces leave no trace in the
                // reading.
                for (const QString& hex : tag.captured(2).split(u'-'))
                    text.append(QChar::fromUcs4(hex.toUInt(nullptr, 16)));
                i = tag.capturedEnd();
                continue;
            }
        }
        if (c == u'&') {
            // &nbsp; reads as a plain space, the same as any other space below, so a space written
            // either way compares equal.
            static const std::pair<QStringView, QChar> entities[] = {
                {u"&amp;", u'&'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&quot;", u'"'}, {u"&nbsp;", u' '}};
            const auto entity = std::ranges::find_if(entities, [&](const auto& pair) {
                return QStringView(markup).sliced(i).startsWith(pair.first);
            });
            if (entity == std::end(entities)) {
                *fault = u"a bare & at %1"_s.arg(i);
                return {};
            }
            text.append(entity->second);
            i += entity->first.size();
            continue;
        }
        // These must never appear raw in the markup: > and " only as entities, line breaks only as
        // <br>, and NUL not at all.
        if (c == u'>' || c == u'"' || c.isNull() || c == u'\n' || c == u'\r' || c == QChar::LineSeparator) {
            *fault = u"an unescaped U+%1 at %2"_s.arg(c.unicode(), 4, 16, QChar(u'0')).arg(i);
            return {};
        }
        // A surrogate passes only as half of a well-formed pair. The low half is checked by
        // looking back at the unit before it, which the previous step already appended.
        if (c.isSurrogate() &&
            !(c.isHighSurrogate() && i + 1 < markup.size() && markup[i + 1].isLowSurrogate()) &&
            !(c.isLowSurrogate() && i > 0 && markup[i - 1].isHighSurrogate())) {
            *fault = u"a lone surrogate at %1"_s.arg(i);
            return {};
        }
        // Tabs, no-break spaces and every other space all read as a single U+0020.
        text.append(c.isSpace() ? QChar(u' ') : c);
        ++i;
    }
    return text;
}

/// The text as the reader should see it: one form for spaces and breaks, U+FFFD for what cannot
/// be shown.
QString expectedReading(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A CR directly before an LF is skipped, so CRLF makes one break: a\r\nb reads as a\nb,
        // matching the single <br> in the line breaks row.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            continue;
        // Every line or paragraph separator, vertical tab, form feed and NEL becomes one \n. Other
        // spaces become U+0020, as in readBack.
        if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator ||
            c == u'\v' || c == u'\f' || c == QChar(0x85))
            out.append(u'\n');
        else if (c.isSpace())
            out.append(u' ');
        else if (c.isNull() ||
                 (c.isHighSurrogate() && !(i + 1 < text.size() && text[i + 1].isLowSurrogate())) ||
                 (c.isLowSurrogate() && !(i > 0 && text[i - 1].isHighSurrogate())))
            out.append(QChar(0xFFFD));
        else
            out.append(c);
    }
    return out;
}

} // namespace

class EmojiMarkupTest : public QObject {
    Q_OBJECT

private slots:
    void markup_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QString>("expected");
        // Defaults to 15 px and ratio 1, so img's default size of 18 applies to every row that
        // does not pass its own sizes.
        const auto row = [](const char* name, const QString& text, const QString& expected,
                            int pixelSize = 15, double ratio = 1.0) {
            QTest::newRow(name) << text << pixelSize << ratio << expected;
        };

        row("empty", QString(), QString());
        row("latin", u"Hello, world"_s, u"Hello, world"_s);
        row("arabic", u"مرحبا بكم في الغرفة"_s, u"مرحبا بكم في الغرفة"_s);
        row("arabic and latin", u"أهلا Sam! 😀"_s, u"أهلا Sam! "_s + img("1f600"));

        // A ZWJ family of four people is one cluster and one tag, with its joiners kept in the id.
        row("zwj family", u"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466"_s,
            img("1f468-200d-1f469-200d-1f467-200d-1f466"));
        row("skin tone", u"\U0001F44D\U0001F3FD"_s, img("1f44d-1f3fd"));
        // Four regional indicators pair up into two flags, each its own tag.
        row("two flags", u"\U0001F1F8\U0001F1E6\U0001F1EA\U0001F1EC"_s,
            img("1f1f8-1f1e6") + img("1f1ea-1f1ec"));
        row("keycap", u"1\uFE0F\u20E3"_s, img("31-fe0f-20e3"));
        row("keycap without selector", u"1\u20E3"_s, img("31-20e3"));
        row("hash keycap", u"#\uFE0F\u20E3"_s, img("23-fe0f-20e3"));
        row("tag flag", u"\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F"_s,
            img("1f3f4-e0067-e0062-e0073-e0063-e0074-e007f"));
        row("red heart", u"\u2764\uFE0F"_s, img("2764-fe0f"));
        // Without U+FE0F the heart stays text. The row above shows the same character with the
        // selector becoming a picture, and U+FE0E in the text style row keeps its character as
        // text.
        row("bare heart stays text", u"\u2764"_s, u"\u2764"_s);
        row("symbols and digits stay text", u"\u00A9 \u2122 \u263A 42 # *"_s,
            u"\u00A9 \u2122 \u263A 42 # *"_s);
        row("copyright asked as emoji", u"\u00A9\uFE0F"_s, img("a9-fe0f"));
        row("text style asked", u"\u231A\uFE0E"_s, u"\u231A\uFE0E"_s);
        row("emoji in the basic plane", u"\u2615"_s, img("2615"));
        row("sequence newer than ICU", u"\U0001F642\u200D\u2194\uFE0F"_s, img("1f642-200d-2194-fe0f"));
        // A skin tone modifier or keycap mark only counts when attached to a base that takes it.
        // After a letter or a space, both stay text.
        row("skin tone on a letter", u"a\U0001F3FD"_s, u"a\U0001F3FD"_s);
        row("keycap mark on a space", u"x \u20E3"_s, u"x \u20E3"_s);
        // Twenty joiners after one emoji are expected to stay text rather than become one long
        // tag.
        row("overlong sequence stays text", u"\U0001F44D"_s + QString(20, QChar(0x200D)),
            u"\U0001F44D"_s + QString(20, QChar(0x200D)));
        row("run of emoji", u"\U0001F600\U0001F600"_s, img("1f600") + img("1f600"));

        row("glued to words", u"word\U0001F60Dword"_s, u"word"_s + img("1f60d") + u"word"_s);
        row("between spaces", u"a \U0001F60D b"_s, u"a "_s + img("1f60d") + u" b"_s);
        // Only a space that follows another space, starts the text or follows a break becomes
        // &nbsp;, as these rows show. A single space between words stays plain.
        row("two spaces", u"a  b"_s, u"a &nbsp;b"_s);
        row("leading space", u" a"_s, u"&nbsp;a"_s);
        row("tab", u"a\tb"_s, u"a b"_s);
        row("no-break space", u"a\u00A0b"_s, u"a&nbsp;b"_s);
        // \r\n yields one <br>, while a bare \r, U+2028 and U+2029 each yield their own.
        row("line breaks", u"a\nb\r\nc\rd\u2028e\u2029f"_s, u"a<br>b<br>c<br>d<br>e<br>f"_s);
        row("blank line", u"a\n\nb"_s, u"a<br><br>b"_s);
        row("space after a break", u"a\n b"_s, u"a<br>&nbsp;b"_s);

        row("markup characters", u"a < b && c > \"d\" 'e'"_s,
            u"a &lt; b &amp;&amp; c &gt; &quot;d&quot; 'e'"_s);
        // Markup characters in the text are escaped, never read as tags or entities, so &lt; in
        // the input becomes &amp;lt;.
        row("image tag", u"<img src=file:///etc/passwd>"_s, u"&lt;img src=file:///etc/passwd&gt;"_s);
        row("bold tag", u"<b>x</b>"_s, u"&lt;b&gt;x&lt;/b&gt;"_s);
        row("entity", u"&lt;"_s, u"&amp;lt;"_s);
        row("tag around an emoji", u"<\U0001F600>"_s, u"&lt;"_s + img("1f600") + u"&gt;"_s);
        row("lone high surrogate", units({u'a', 0xD83D, u'b'}), u"a\uFFFDb"_s);
        row("lone low surrogate", units({u'a', 0xDE00}), u"a\uFFFD"_s);
        // Reversed surrogates are not a pair, so each becomes U+FFFD.
        row("surrogates reversed", units({0xDE00, 0xD83D}), u"\uFFFD\uFFFD"_s);
        row("nul", units({u'a', 0, u'b'}), u"a\uFFFDb"_s);

        // Picture sizes follow the pixel size: 14 px gives 17 and 24 px gives 29. At ratio 2 the
        // drawn size doubles to 36 while the shown edge stays 18. At 24 px and ratio 10 the drawn
        // size is expected to be 128, not 290.
        row("14 px text", u"\U0001F600"_s, img("1f600", 17, 17), 14);
        row("24 px text", u"\U0001F600"_s, img("1f600", 29, 29), 24);
        row("scaled screen", u"\U0001F600"_s, img("1f600", 36, 18), 15, 2.0);
        row("largest picture", u"\U0001F600"_s, img("1f600", 128, 29), 24, 10.0);
    }
    void markup() {
        QFETCH(QString, text);
        QFETCH(int, pixelSize);
        QFETCH(double, ratio);
        QFETCH(QString, expected);
        // Each row compares the full markup string, so any change in tag format or escaping shows
        // up in every row that contains it.
        QCOMPARE(emojiMarkup(text, pixelSize, ratio), expected);
    }

    void hasEmoji_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("latin") << u"plain words, 42"_s << false;
        QTest::newRow("arabic") << u"مرحبا"_s << false;
        // The same rules as the markup rows apply: a bare heart is no emoji, a keycap mark after a
        // digit is one, and a lone surrogate is not.
        QTest::newRow("bare heart") << u"I \u2764 you"_s << false;
        QTest::newRow("red heart") << u"I \u2764\uFE0F you"_s << true;
        QTest::newRow("keycap") << u"press 1\u20E3"_s << true;
        QTest::newRow("flag") << u"\U0001F1F8\U0001F1E6"_s << true;
        QTest::newRow("lone surrogate") << units({0xD83D}) << false;
    }
    void hasEmoji() {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        QCOMPARE(tarnwick::hasEmoji(text), expected);
    }

    void clustersAndIds() {
        // Only the emoji clusters come back, in order and with repeats, with the letters between
        // them dropped.
        QCOMPARE(emojiClusters(u"a\U0001F600b\U0001F44D\U0001F3FDc\U0001F600"_s),
                 (QStringList{u"\U0001F600"_s, u"\U0001F44D\U0001F3FD"_s, u"\U0001F600"_s}));
        QCOMPARE(emojiImageId(u"\u2764\uFE0F"_s, 18), u"18/2764-fe0f"_s);
        QCOMPARE(emojiImageSize(15), 18);
        QCOMPARE(emojiImageSize(12), 14);
    }

    // Any mix of markup, entities, breaks, emoji parts and broken UTF-16 comes out as escaped text
    // and our own tags only, and reads back as the text itself.
    void markupOfAnyTextIsOnlyText() {
        // The pieces cover markup characters, partial entities, every kind of space and break,
        // emoji parts that may or may not join, a raw zero-width space, lone surrogates and NUL.
        static const QString pieces[] = {
            u"<"_s,          u">"_s,      u"&"_s,          u"\""_s,         u"'"_s,      u";"_s,
            u"img"_s,        u" src="_s,  u"/"_s,          u"#"_s,          u"1"_s,      u"lt"_s,
            u"amp;"_s,       u"<br>"_s,   u" "_s,          u"  "_s,         u"\t"_s,     u"\n"_s,
            u"\r"_s,         u"\u2028"_s, u"\u00A0"_s,     u"\U0001F600"_s, u"\u200D"_s, u"\uFE0F"_s,
            u"\uFE0E"_s,     u"\u20E3"_s, u"\U0001F3FD"_s, u"\U0001F1F8"_s, u"\u2764"_s, u"\u200B"_s,
            u"\U000E0067"_s, u"م"_s,      units({0xD83D}), units({0xDE00}), units({0}),  u"x"_s};
        // A fixed seed makes every run draw the same 3000 texts, so a failure repeats.
        QRandomGenerator random(20240611);
        for (int round = 0; round < 3000; ++round) {
            QString text;
            // bounded(1, 14) excludes 14, so each text joins 1 to 13 pieces. Parts from
            // neighbouring pieces can then form clusters, pairs or entities.
            const int count = random.bounded(1, 14);
            for (int i = 0; i < count; ++i)
                text += pieces[random.bounded(int(std::size(pieces)))];
            const QString markup = emojiMarkup(text, 15);
            QString fault;
            const QString reading = readBack(markup, &fault);
            // The text is HTML-escaped only for the failure message, so the printed input shows
            // its markup characters.
            QVERIFY2(fault.isEmpty(),
                     qPrintable(u"%1 in the markup of %2"_s.arg(fault, text.toHtmlEscaped())));
            // The reading must equal the input with its spaces, breaks and unshowable units
            // normalised. Nothing may be lost, added or turned into markup.
            QCOMPARE(reading, expectedReading(text));
        }
    }

    // Measured, not asserted: the cost per line that the timeline pays in data().
    void timePerLine() {
        const QString mixed =
            u"Hello everyone \U0001F468\u200D\U0001F469\u200D\U0001F467 مرحبا بكم في الغرفة "
            u"\U0001F44D\U0001F3FD "
            u"see you at 9 \U0001F1F8\U0001F1E6 1\uFE0F\u20E3 and \U0001F3F4\U000E0067\U000E0062\U000E0073"
            u"\U000E0063\U000E0074\U000E007F <3 \u2764\uFE0F"_s;
        const QString latin = u"The quick brown fox jumps over the lazy dog & friends, again and again, "
                              u"until the evening comes <soon>."_s;
        const QString arabic = u"مرحبا بكم جميعا في هذه الغرفة، نتمنى لكم وقتا ممتعا ومفيدا مع الأصدقاء "
                               u"والأحباب في كل مكان"_s;
        // The mixed line holds six clusters: the family, the toned thumb, the flag pair, the
        // keycap, the tag flag and the red heart. The <3 and the digit 9 stay text.
        QCOMPARE(emojiClusters(mixed).size(), 6);
        for (const auto& [name, line] :
             {std::pair{"mixed, 6 emoji", mixed}, std::pair{"latin", latin}, std::pair{"arabic", arabic}}) {
            constexpr int kRounds = 5000;
            qsizetype total = 0;
            QElapsedTimer timer;
            timer.start();
            // Summing the result sizes, and checking the total below, gives each call's output a
            // use.
            for (int i = 0; i < kRounds; ++i)
                total += emojiMarkup(line, 15).size();
            // Nanoseconds over all rounds become microseconds per call: 50,000,000 ns over 5000
            // rounds gives 10 us.
            const double micros = double(timer.nsecsElapsed()) / 1000.0 / kRounds;
            QVERIFY(total > 0);
            qInfo("emojiMarkup, %s line of %lld characters: %.2f us", name, qlonglong(line.size()), micros);
        }
    }
};

QTEST_GUILESS_MAIN(EmojiMarkupTest)
#include "tst_emoji_markup.moc"
