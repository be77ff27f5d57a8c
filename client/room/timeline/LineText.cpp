// SPDX-License-Identifier: MIT
#include "room/timeline/LineText.h"

#include "controls/emoji/EmojiImages.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextCharFormat>
#include <algorithm>

namespace tarnwick {
namespace {

constexpr char16_t kZeroWidthSpace = 0x200B;
constexpr char16_t kLineSeparator = 0x2028;
constexpr char16_t kReplacement = 0xFFFD;
constexpr qreal kUnbounded = 1e6;

bool isLineBreak(char16_t c) {
    return c == u'\n' || c == u'\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
}

/// Appends text as the layout takes it: every kind of line break one U+2028 (CRLF one too), NUL
/// and lone surrogates U+FFFD.
void appendText(QString& out, QStringView run) {
    for (qsizetype i = 0; i < run.size(); ++i) {
        const char16_t c = run[i].unicode();
        if (isLineBreak(c)) {
            if (c == u'\r' && i + 1 < run.size() && run[i + 1] == u'\n')
                ++i;
            out.append(QChar(kLineSeparator));
        } else if (c == 0) {
            out.append(QChar(kReplacement));
        } else if (QChar::isSurrogate(c)) {
            if (QChar::isHighSurrogate(c) && i + 1 < run.size() && run[i + 1].isLowSurrogate()) {
                out.append(run.sliced(i, 2));
                ++i;
            } else {
                out.append(QChar(kReplacement));
            }
        } else {
            out.append(QChar(c));
        }
    }
}

} // namespace

LineText::LineText(const QString& text, int pixelSize, bool bold, qreal width)
    : m_edge(emojiImageSize(pixelSize)) {
    QFont font;
    font.setPixelSize(std::max(1, pixelSize));
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    // An emoji is two zero-width spaces, the second widened by letter spacing to the picture's
    // edge and a space's width on each side, as the chat's styled text has always set a picture
    // off: a line may break before and after it, and its direction stays neutral. Zero-width
    // spaces are plain glyphs of the text's own font.
    const qreal pad = QFontMetricsF(font).horizontalAdvance(u' ');
    const QList<EmojiSpan> spans = emojiSpans(text);
    QString laidOut;
    laidOut.reserve(text.size() + spans.size());
    QList<QTextLayout::FormatRange> formats;
    QList<qsizetype> placeholders;
    QTextCharFormat wide;
    wide.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    wide.setFontLetterSpacing(m_edge + 2 * pad);
    qsizetype from = 0;
    for (const EmojiSpan& span : spans) {
        appendText(laidOut, QStringView(text).sliced(from, span.start - from));
        laidOut.append(QChar(kZeroWidthSpace));
        placeholders.append(laidOut.size());
        formats.append({int(laidOut.size()), 1, wide});
        laidOut.append(QChar(kZeroWidthSpace));
        m_emoji.append({text.sliced(span.start, span.length), {}});
        from = span.start + span.length;
    }
    appendText(laidOut, QStringView(text).sliced(from));

    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(Qt::LayoutDirectionAuto);
    // Left as the view wants it whatever the direction: without Absolute a right-to-left line
    // would take "left" as its leading side.
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    m_layout.setFont(font);
    m_laidOut = laidOut;
    m_layout.setText(m_laidOut);
    m_layout.setTextOption(option);
    m_layout.setFormats(formats);
    m_layout.setCacheEnabled(true);

    const bool wraps = width > 0;
    m_layout.beginLayout();
    qsizetype next = 0; // the first placeholder not yet on a line
    for (;;) {
        QTextLine line = m_layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(wraps ? width : kUnbounded);
        const qsizetype end = line.textStart() + line.textLength();
        const qsizetype first = next;
        while (next < placeholders.size() && placeholders.at(next) < end)
            ++next;
        // As Text places inline pictures in the middle of a line: the text moves down by the
        // picture's distance from the line's top, and the line grows if the picture is taller.
        const qreal middle = (line.height() - m_edge) / 2;
        const qreal shift = next > first ? std::abs(middle) : 0;
        line.setPosition(QPointF(0, m_height + shift));
        for (qsizetype i = first; i < next; ++i)
            m_emoji[i].box = QRectF(0, m_height + shift + middle, m_edge, m_edge);
        m_height += next > first ? std::max(line.height(), shift + middle + m_edge) : line.height();
        m_naturalWidth = std::max(m_naturalWidth, line.naturalTextWidth());
        if (end < laidOut.size() && laidOut.at(end - 1) != QChar(kLineSeparator))
            m_wrapped = true;
    }
    m_layout.endLayout();
    m_rightToLeft = laidOut.isRightToLeft();

    for (qsizetype i = 0; i < placeholders.size(); ++i) {
        const int at = int(placeholders.at(i));
        const QTextLine line = m_layout.lineForTextPosition(at);
        if (!line.isValid())
            continue;
        // The placeholder's two edges: in a right-to-left run the later one is on the left.
        const qreal a = line.cursorToX(at);
        const qreal b = line.cursorToX(at + 1);
        const qreal width = m_edge + 2 * pad;
        const qreal left = std::abs(std::abs(b - a) - width) < 0.5 ? std::min(a, b)
                           : m_rightToLeft                         ? a - width
                                                                   : a;
        m_emoji[i].box.moveLeft(left + pad);
    }
}

void LineText::draw(QPainter& painter, QPointF at, const QColor& colour, EmojiImages* images,
                    qreal dpr) const {
    painter.setPen(colour);
    m_layout.draw(&painter, at);
    if (!images)
        return;
    const int device = std::clamp(int(std::lround(m_edge * std::max(dpr, 1.0))), EmojiImages::kMinSize,
                                  EmojiImages::kMaxSize);
    for (const Emoji& emoji : m_emoji) {
        const QImage picture = images->image(emoji.cluster, device);
        if (!picture.isNull())
            painter.drawImage(emoji.box.translated(at), picture);
    }
}

void LineText::warmUp() {
    QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&scratch);
    // Names are drawn by the font engine, emoji and all.
    QFont font;
    font.setPixelSize(12);
    painter.setFont(font);
    painter.drawText(QPointF(), QStringLiteral("Name \U0001F642 اسم"));
    for (const QString& text : {QStringLiteral("Hello everyone"), QStringLiteral("مرحبا بالجميع"),
                                QStringLiteral("Hello مرحبا \U0001F600 \u2764\uFE0F")}) {
        const LineText line(text, 15, false, 400);
        // Drawing shapes the glyphs the layout only measured.
        line.draw(painter, {}, Qt::black, nullptr, 1);
    }
}

} // namespace tarnwick
