// SPDX-License-Identifier: MIT
#pragma once

#include "controls/emoji/EmojiMarkup.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QTextLayout>
#include <memory>

class QPainter;

namespace tarnwick {

class EmojiImages;

/// A chat line's text laid out once for a width, without letting a colour emoji reach the font
/// engine (Qt 6.4 decodes its PNG again for every advance): each emoji cluster is a fixed-width
/// placeholder in the layout, and its picture is drawn over the placeholder. The direction comes
/// from the first strong character; lines are aligned left, wrapped at word boundaries or anywhere.
class LineText {
public:
    /// An emoji and where its picture goes, relative to the layout's top left.
    struct Emoji {
        QString cluster;
        QRectF box;
    };

    /// Lays `text` out at `width` (none: on one line) in the font `pixelSize` pixels, bold or not.
    LineText(const QString& text, int pixelSize, bool bold, qreal width);
    LineText(const LineText&) = delete;
    LineText& operator=(const LineText&) = delete;

    qreal height() const { return m_height; }
    /// The widest line: the text's own width when it did not wrap.
    qreal naturalWidth() const { return m_naturalWidth; }
    int lineCount() const { return m_layout.lineCount(); }
    /// Whether a line ended for want of room rather than at a line break.
    bool wrapped() const { return m_wrapped; }
    bool rightToLeft() const { return m_rightToLeft; }
    /// The edge of each emoji picture: emojiImageSize of the text's size.
    int emojiEdge() const { return m_edge; }
    const QList<Emoji>& emoji() const { return m_emoji; }
    /// What was laid out: the text with line breaks as U+2028 and each emoji as its placeholder.
    const QString& laidOut() const { return m_laidOut; }

    /// Draws the text at `at` in `colour`, and each emoji's picture from `images` at `dpr` device
    /// pixels per pixel (none: the placeholders stay empty).
    void draw(QPainter& painter, QPointF at, const QColor& colour, EmojiImages* images, qreal dpr) const;

    /// Lays one Latin, one Arabic and one emoji string out on this thread: the first of each costs
    /// milliseconds (fallback fonts found and opened), and fonts are kept per thread.
    static void warmUp();

private:
    QString m_laidOut;
    QTextLayout m_layout;
    QList<Emoji> m_emoji;
    qreal m_height = 0;
    qreal m_naturalWidth = 0;
    int m_edge = 0;
    bool m_rightToLeft = false;
    bool m_wrapped = false;
};

} // namespace tarnwick
