// SPDX-License-Identifier: MIT
#include "controls/emoji/EmojiMarkup.h"
#include "foundation/theme/Theme.h"
#include "room/timeline/ChatLineItem.h"
#include "room/timeline/LineText.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QQmlParserStatus>
#include <QTest>

using namespace tarnwick;
using namespace Qt::StringLiterals;

namespace {

/// Whether any pixel inside `box` (shrunk by a pixel, for antialiasing) has ink.
bool inked(const QImage& image, const QRectF& box) {
    // The box is rounded out to whole pixels, shrunk by one on each side and clipped to the image,
    // so a box reaching past the image reads only the pixels that exist; an empty intersection
    // runs neither loop and returns false.
    const QRect inner = box.toAlignedRect().adjusted(1, 1, -1, -1) & image.rect();
    for (int y = inner.top(); y <= inner.bottom(); ++y) {
        for (int x = inner.left(); x <= inner.right(); ++x) {
            // Only alpha is tested because every image here starts fully transparent, so any
            // painted pixel, whatever its colour, has nonzero alpha.
            if (qAlpha(image.pixel(x, y)) != 0)
                return true;
        }
    }
    return false;
}

// The image is 40 pixels wider than the layout width and 4 taller than the rounded-up text height,
// so ink drawn past the natural width or below the last line still lands where the tests can look
// for it.
QImage drawn(const LineText& text, qreal width) {
    QImage image(int(std::ceil(width)) + 40, int(std::ceil(text.height())) + 4,
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    text.draw(painter, {}, Qt::black, nullptr, 1);
    return image;
}

/// A line item as a delegate has it once made: properties set, then completed.
struct Line {
    ChatLineItem item;
    // The order matters: classBegin before any property is set, complete() after the test sets
    // text, pictures or rank, and the tests read geometry only after complete().
    explicit Line(qreal width, bool modern = false) {
        // The parser-status calls go through the QQmlParserStatus interface, the way the QML
        // engine calls them on a delegate.
        static_cast<QQmlParserStatus&>(item).classBegin();
        item.setWidth(width);
        item.setModern(modern);
        item.setAuthor(u"Bravo"_s);
        item.setTime(u"9:05:07 PM"_s);
    }
    ChatLineItem* operator->() { return &item; }
    void complete() { static_cast<QQmlParserStatus&>(item).componentComplete(); }
};

} // namespace

/// A chat line's text and its parts, laid out as the timeline draws them.
class ChatLineTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the text, whether the line must come out right-to-left, and how many pictures
    // it holds; a heart followed by U+FE0F counts as an emoji, while the bare heart in the last
    // row stays text.
    void emojiGoWhereTheTextLeavesRoom_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<int>("emoji");

        QTest::newRow("latin") << u"Hello \U0001F44B there \U0001F600!"_s << false << 2;
        QTest::newRow("touching words") << u"word\U0001F60Dword"_s << false << 1;
        QTest::newRow("arabic") << u"مرحبا \U0001F44B بالجميع \u2764\uFE0F"_s << true << 2;
        QTest::newRow("arabic first, then english") << u"مرحبا Hello \U0001F600 world"_s << true << 1;
        QTest::newRow("english first, then arabic") << u"Hello مرحبا \U0001F600 عالم"_s << false << 1;
        // Four pictures: the skin-toned joined sequence is one, each regional-indicator pair is
        // one, and the digit with U+FE0F and U+20E3 is one.
        QTest::newRow("sequences")
            << u"at \U0001F469\U0001F3FE\u200D\U0001F4BB \U0001F1F8\U0001F1E6\U0001F1EA\U0001F1EC 1\uFE0F\u20E3 home"_s
            << false << 4;
        QTest::newRow("bare heart stays text") << u"I \u2764 it"_s << false << 0;
    }
    void emojiGoWhereTheTextLeavesRoom() {
        QFETCH(QString, text);
        QFETCH(bool, rightToLeft);
        QFETCH(int, emoji);

        // A width of 1000 keeps every row on one line, so the checks below are about placement,
        // not wrapping.
        const LineText line(text, 15, false, 1000);
        QCOMPARE(line.rightToLeft(), rightToLeft);
        QCOMPARE(line.lineCount(), 1);
        QCOMPARE(line.emoji().size(), emoji);
        QCOMPARE(line.emojiEdge(), emojiImageSize(15));
        // The emoji never reach the font engine: each is a placeholder of the picture's width.
        QCOMPARE(line.laidOut().size(), text.size() - emojiClusters(text).join(QString()).size() + 2 * emoji);

        const QImage image = drawn(line, 1000);
        QList<QRectF> boxes;
        for (const LineText::Emoji& e : line.emoji()) {
            QCOMPARE(e.box.width(), qreal(line.emojiEdge()));
            // Half a pixel of slack absorbs fractional advances when a box ends at the natural
            // width.
            QVERIFY2(e.box.left() >= 0 && e.box.right() <= line.naturalWidth() + 0.5, qPrintable(e.cluster));
            QVERIFY2(e.box.top() >= 0 && e.box.bottom() <= line.height(), qPrintable(e.cluster));
            // No glyph is drawn where the picture goes, and no two pictures share a place.
            QVERIFY2(!inked(image, e.box), qPrintable(e.cluster));
            for (const QRectF& other : std::as_const(boxes))
                QVERIFY(!other.intersects(e.box));
            boxes.append(e.box);
        }
        // The text itself is drawn.
        QVERIFY(inked(image, QRectF(0, 0, line.naturalWidth(), line.height())));
    }

    void aLineIsLeftAlignedInEitherDirection() {
        // A right-to-left line of 600 pixels must have ink in its first 20 pixels and none from
        // two pixels past its natural width onward, which shows it starts at the left edge.
        const LineText arabic(u"مرحبا بالجميع"_s, 15, false, 600);
        const QImage image = drawn(arabic, 600);
        QVERIFY(inked(image, QRectF(0, 0, 20, arabic.height())));
        QVERIFY(!inked(
            image, QRectF(arabic.naturalWidth() + 2, 0, 600 - arabic.naturalWidth() - 2, arabic.height())));
        // The emoji of a right-to-left line follows the words before it, on their left.
        const LineText mixed(u"مرحبا \U0001F600"_s, 15, false, 600);
        QCOMPARE(mixed.emoji().size(), 1);
        // The emoji is logically last, so in a right-to-left line it sits visually leftmost:
        // within 8 pixels of the edge and wholly in the left half.
        QVERIFY(mixed.emoji().first().box.left() < 8);
        QVERIFY(mixed.emoji().first().box.right() < mixed.naturalWidth() / 2);
    }

    void wrappingAddsLines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("lines");

        // Expected widths are measured with a default font at 15 pixels, the size the tests lay
        // text out at, so rows follow the machine's fonts instead of fixed pixel counts.
        QFont font;
        font.setPixelSize(15);
        const QFontMetricsF metrics(font);
        const QString words = u"one two three four five six seven eight nine ten"_s;
        QTest::newRow("fits") << words << qreal(2000) << 1;
        // Three breaks make four lines; the "\r\n" pair counts as one break, and U+2029 breaks
        // like '\n'.
        QTest::newRow("line breaks") << u"one\ntwo\r\nthree\u2029four"_s << qreal(2000) << 4;
        // "one two three " fits, "four" does not; so on for each three words.
        QTest::newRow("at word boundaries") << u"one two three one two three one two three"_s
                                            << metrics.horizontalAdvance(u"one two three"_s) + 1 << 3;
        const qreal x = metrics.horizontalAdvance(u'x');
        // Worked: one pixel more than 12 x's fits 12 per line, so 60 x's with no break point take
        // 60 / 12 = 5 lines.
        QTest::newRow("inside a long word") << QString(60, u'x') << 12 * x + 1 << 5;
        // A picture takes its edge and a space on each side.
        const int perLine = int(100 / (emojiImageSize(15) + 2 * metrics.horizontalAdvance(u' ')));
        QTest::newRow("emoji wrap too")
            << QString(u"\U0001F600"_s).repeated(20) << qreal(100) << (20 + perLine - 1) / perLine;
    }
    void wrappingAddsLines() {
        QFETCH(QString, text);
        QFETCH(qreal, width);
        QFETCH(int, lines);

        QFont font;
        font.setPixelSize(15);
        const LineText line(text, 15, false, width);
        QCOMPARE(line.lineCount(), lines);
        // The "line breaks" row contains '\n', so its four lines do not count as wrapped; a single
        // line never does.
        QCOMPARE(line.wrapped(), lines > 1 && !text.contains(u'\n'));
        QVERIFY(line.naturalWidth() <= width + 0.5);
        // Each line is a line of the text's font, emoji or not.
        QCOMPARE(line.height(), lines * LineText(u"x"_s, 15, false, 0).height());
        for (const LineText::Emoji& e : line.emoji())
            QVERIFY(e.box.right() <= width + 0.5);
    }

    void boldAndSizeChangeTheText() {
        const QString text = u"Hello everyone"_s;
        const LineText plain(text, 15, false, 0);
        // Bold must widen the text and a larger pixel size must heighten it; the picture edge
        // follows the size passed in.
        QVERIFY(LineText(text, 15, true, 0).naturalWidth() > plain.naturalWidth());
        QVERIFY(LineText(text, 20, false, 0).height() > plain.height());
        QCOMPARE(LineText(u"\U0001F600"_s, 20, false, 0).emojiEdge(), emojiImageSize(20));
    }

    void theClassicLineGrowsWithItsBody() {
        // The trailing underscore keeps the name clear of the keyword short.
        Line short_(800);
        short_->setText(u"Hi"_s);
        short_.complete();
        // The header and one line of text are taller than the avatar.
        QCOMPARE(short_->implicitHeight(),
                 std::max<qreal>(Theme::memberAvatarSize(),
                                 Theme::iconMd() + std::ceil(short_->bodyText()->height())) +
                     2 * Theme::space2());
        // A line with a picture and no text has no body text object, and its body is exactly the
        // picture's height.
        Line empty(800);
        empty->setImageId(u"5b7e0c1e-8d5a-4b4e-9d0e-2f3c4a5b6c7d"_s);
        empty.complete();
        QVERIFY(!empty->bodyText());
        QCOMPARE(empty->bodyRect().height(), qreal(Theme::chatPictureSize()));

        Line wrapped(200);
        wrapped->setText(u"one two three four five six seven eight nine ten eleven twelve"_s);
        wrapped.complete();
        QVERIFY(wrapped->bodyText()->lineCount() > 2);
        // With several lines of text the header plus text outgrows the avatar, so no max is taken
        // here.
        QCOMPARE(wrapped->implicitHeight(),
                 Theme::iconMd() + std::ceil(wrapped->bodyText()->height()) + 2 * Theme::space2());
        // The body runs from its own left edge to a space3 margin before the 200-pixel line's
        // right edge.
        QCOMPARE(wrapped->bodyRect().width(), 200.0 - wrapped->bodyRect().x() - Theme::space3());

        // Narrower, it grows again.
        const qreal before = wrapped->implicitHeight();
        // Changing the width after completion relayouts at once; no second complete() is needed.
        wrapped->setWidth(150);
        QVERIFY(wrapped->implicitHeight() > before);

        // A picture goes first, the text under it.
        Line picture(800);
        picture->setText(u"look"_s);
        picture->setImageId(u"5b7e0c1e-8d5a-4b4e-9d0e-2f3c4a5b6c7d"_s);
        picture.complete();
        // The text starts below the picture and a space1 gap, and the body height adds the
        // rounded-up text height to that.
        QCOMPARE(picture->textTop(), qreal(Theme::chatPictureSize() + Theme::space1()));
        QCOMPARE(picture->bodyRect().height(),
                 Theme::chatPictureSize() + Theme::space1() + std::ceil(picture->bodyText()->height()));
    }

    void theDeleteButtonTakesRoomFromTheName() {
        Line line(400);
        line->setText(u"Hi"_s);
        line.complete();
        // Until the line is deletable the delete rectangle is null.
        QVERIFY(line->removeRect().isNull());
        const qreal nameWidth = line->geometry().name.width();
        line->setDeletable(true);
        QVERIFY(!line->removeRect().isNull());
        QVERIFY(line->removeRect().right() < line->geometry().time.left());
        // Turning deletion on takes an icon and a space2 gap from the name's width and puts the
        // button left of the time.
        QCOMPARE(line->geometry().name.width(), nameWidth - Theme::iconMd() - Theme::space2());
    }

    void theModernBubbleFitsItsText() {
        Line narrow(1000, true);
        narrow->setText(u"Hi"_s);
        // Both short and long lines set rank 3, which gives a rank icon; the long line below sets
        // no rank and its icon rectangle is null.
        narrow->setAuthorRank(3);
        narrow.complete();
        Line wide(1000, true);
        wide->setText(u"A longer line that takes more of the bubble"_s);
        wide->setAuthorRank(3);
        wide.complete();
        QVERIFY(wide->geometry().bubble.width() > narrow->geometry().bubble.width());
        // A bubble that fits its text has a body exactly as wide as the text's natural width,
        // rounded up.
        QCOMPARE(wide->bodyRect().width(), std::ceil(wide->bodyText()->naturalWidth()));
        QVERIFY(!narrow->rankIconRect().isNull());

        // A long text wraps at the bubble's most.
        Line longer(400, true);
        longer->setText(QString(u"word "_s).repeated(60));
        longer.complete();
        // Worked: at 400 pixels the bubble is capped at 400 * bubbleMaxShare less one space3, and
        // the body inside it is two space3 narrower still.
        QCOMPARE(longer->bodyRect().width(), 400 * Theme::bubbleMaxShare() - 3 * Theme::space3());
        QCOMPARE(longer->geometry().bubble.width(), 400 * Theme::bubbleMaxShare() - Theme::space3());
        QVERIFY(longer->rankIconRect().isNull());

        // Deletable: the button goes under the bubble, which the line makes room for.
        const qreal before = longer->implicitHeight();
        longer->setDeletable(true);
        // In the modern layout the delete button sits under the bubble, so the line grows by
        // exactly one icon height.
        QCOMPARE(longer->implicitHeight(), before + Theme::iconMd());
        QCOMPARE(longer->removeRect().top(), longer->geometry().bubble.bottom());
    }
};

// A GUI test application, because these tests measure fonts and paint into images.
QTEST_MAIN(ChatLineTest)
#include "tst_chat_line.moc"
