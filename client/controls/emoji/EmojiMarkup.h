// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace tarnwick {

/// Colour emoji never reach the font engine in chat text: Qt 6.4 decodes a colour emoji's PNG again
/// for every layout (about 95 µs each). A line is shown instead as `Text.StyledText` markup in
/// which each emoji is an inline picture served by the "emoji" image provider
/// (EmojiImageProvider), and every other character is escaped text.
///
/// Every line goes through emojiMarkup, with or without emoji: the markup of a plain line is its
/// escaped text (about 1 µs for 100 characters), StyledText lays it out within a few µs of
/// PlainText, and one format spares reused delegates a switch. hasEmoji is for callers that keep
/// a text out of StyledText altogether.

/// The most code points an emoji sequence may have (the longest RGI ones have 10); a longer
/// cluster stays text.
constexpr int kMaxEmojiCodePoints = 16;

/// Edge in logical pixels of an emoji picture beside text of `pixelSize` pixels: about 1.2 em,
/// which keeps the line at the text's own height.
int emojiImageSize(int pixelSize);

/// Whether one grapheme cluster shows as a colour emoji. It must start with an emoji character,
/// and be an RGI emoji (ICU), or start with an emoji-presentation character, or have an emoji
/// followed by U+FE0F or U+20E3 at its start or after a joiner (newer sequences this ICU does not
/// know). A bare ❤, ☺, ©, ™ or digit, anything asked for in text style (U+FE0E), and a skin tone
/// or keycap mark on a letter or space stay text.
bool isEmojiCluster(QStringView cluster);

/// Whether `text` holds at least one emoji cluster.
bool hasEmoji(QStringView text);

/// Where an emoji cluster sits in a text, in UTF-16 units.
struct EmojiSpan {
    qsizetype start = 0;
    qsizetype length = 0;
    friend bool operator==(const EmojiSpan&, const EmojiSpan&) = default;
};

/// The emoji clusters of `text` as spans, in order: the one segmentation that the markup and the
/// chat line's own layout share.
QList<EmojiSpan> emojiSpans(QStringView text);

/// The emoji clusters of `text`, in order, repeats kept.
QStringList emojiClusters(QStringView text);

/// The image id of an emoji cluster at `size` device pixels, as the provider reads it:
/// "{size}/{code points in lower-case hex, joined by '-'}", e.g. "18/2764-fe0f".
QString emojiImageId(QStringView cluster, int size);

/// StyledText markup for a plain chat text: each emoji cluster becomes
/// `<img src="image://emoji/{size}/{seq}" width="{edge}" height="{edge}" align="middle">` with a
/// U+200B on both sides (StyledText drops a space that touches a tag; the zero-width space keeps
/// it and its line-break chance). Everything else is text that cannot become markup:
/// & < > " are escaped, line breaks (LF, CR, CRLF, U+2028, U+2029, VT, FF, NEL) become <br>, a
/// space that StyledText would collapse (leading, or after another space) becomes &nbsp;, a
/// no-break space stays one, and NUL or a lone surrogate becomes U+FFFD.
///
/// `edge` is emojiImageSize(pixelSize); the picture asked for is drawn at `edge` ×
/// `devicePixelRatio` device pixels (8 to 128), so it stays sharp on a scaled screen.
QString emojiMarkup(QStringView text, int pixelSize, qreal devicePixelRatio = 1.0);

} // namespace tarnwick
