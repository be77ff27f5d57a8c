// SPDX-License-Identifier: MIT
#include "controls/emoji/EmojiMarkup.h"

#include "controls/emoji/EmojiImages.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <array>
#include <cmath>
#include <unicode/uchar.h>

namespace tarnwick {
namespace {

static_assert(sizeof(UChar) == sizeof(char16_t));

// No emoji cluster holds only code units below the combining keycap: a run of such text is escaped
// without segmenting it (Latin and Arabic lines), and a lone unit below the first emoji-presentation
// character (U+231A) is never one.
constexpr char16_t kFirstEmojiPart = 0x20E3;
constexpr char16_t kFirstPresentation = 0x231A;
constexpr char16_t kTextStyle = 0xFE0E;
constexpr char16_t kEmojiStyle = 0xFE0F;
constexpr char16_t kKeycap = 0x20E3;
constexpr char16_t kJoiner = 0x200D;
constexpr char16_t kReplacement = 0xFFFD;

bool mayHoldEmoji(QStringView text) {
    return std::ranges::any_of(text, [](QChar c) { return c.unicode() >= kFirstEmojiPart; });
}

/// Calls `visit` with each code point of `text`; false (and stops) at a lone surrogate.
template <class Visit> bool forEachCodePoint(QStringView text, Visit&& visit) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            visit(QChar::surrogateToUcs4(unit, text[i + 1].unicode()));
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            return false;
        } else {
            visit(char32_t(unit));
        }
    }
    return true;
}

void appendHex(QString& out, char32_t value) {
    static constexpr char digits[] = "0123456789abcdef";
    std::array<char16_t, 8> buffer{};
    qsizetype length = 0;
    do {
        buffer[length++] = char16_t(digits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    while (length > 0)
        out.append(QChar(buffer[--length]));
}

void appendSequence(QString& out, QStringView cluster) {
    bool first = true;
    forEachCodePoint(cluster, [&](char32_t c) {
        if (!first)
            out.append(u'-');
        first = false;
        appendHex(out, c);
    });
}

bool isLineBreak(char16_t c) {
    return c == u'\n' || c == u'\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isNoBreakSpace(char16_t c) {
    return c == 0xA0 || c == 0x2007 || c == 0x202F;
}

/// Writes escaped text and emoji tags in the shape StyledText reads back as exactly that text.
class MarkupWriter {
public:
    MarkupWriter(QString& out, int edge, int drawn)
        : m_out(out) {
        m_open = QStringLiteral("\u200B<img src=\"image://emoji/%1/").arg(drawn);
        m_close = QStringLiteral("\" width=\"%1\" height=\"%1\" align=\"middle\">\u200B").arg(edge);
    }

    void text(QStringView run) {
        for (qsizetype i = 0; i < run.size(); ++i) {
            const char16_t c = run[i].unicode();
            switch (c) {
            case u'&':
                put(u"&amp;");
                continue;
            case u'<':
                put(u"&lt;");
                continue;
            case u'>':
                put(u"&gt;");
                continue;
            case u'"':
                put(u"&quot;");
                continue;
            case 0:
                put(QChar(kReplacement));
                continue;
            default:
                break;
            }
            if (isLineBreak(c)) {
                if (c == u'\r' && i + 1 < run.size() && run[i + 1] == u'\n')
                    ++i;
                m_out.append(u"<br>");
                m_spaceCollapses = true; // StyledText drops a space that follows a break
            } else if (QChar::isSurrogate(c)) {
                if (QChar::isHighSurrogate(c) && i + 1 < run.size() && run[i + 1].isLowSurrogate()) {
                    m_out.append(run.sliced(i, 2));
                    m_spaceCollapses = false;
                    ++i;
                } else {
                    put(QChar(kReplacement));
                }
            } else if (isNoBreakSpace(c)) {
                // A literal one would be collapsed like any other space.
                put(u"&nbsp;");
            } else if (QChar::isSpace(c)) {
                if (m_spaceCollapses) {
                    put(u"&nbsp;");
                } else {
                    m_out.append(u' ');
                    m_spaceCollapses = true;
                }
            } else {
                put(QChar(c));
            }
        }
    }

    void emoji(QStringView cluster) {
        m_out.append(m_open);
        appendSequence(m_out, cluster);
        m_out.append(m_close);
        m_spaceCollapses = false;
    }

private:
    void put(QStringView piece) {
        m_out.append(piece);
        m_spaceCollapses = false;
    }
    void put(QChar c) {
        m_out.append(c);
        m_spaceCollapses = false;
    }

    QString& m_out;
    QString m_open;
    QString m_close;
    bool m_spaceCollapses = true; // at the start, as after a space or a break
};

/// Calls `visit(start, end)` for each grapheme cluster of `text`.
template <class Visit> void forEachCluster(QStringView text, Visit&& visit) {
    // One attribute byte per code unit and one more; a line fits on the stack.
    std::array<unsigned char, 2048> buffer;
    const bool fits = text.size() * 2 <= qsizetype(buffer.size());
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size(),
                               fits ? buffer.data() : nullptr, fits ? qsizetype(buffer.size()) : 0);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end > start; end = finder.toNextBoundary()) {
        visit(start, end);
        start = end;
    }
}

} // namespace

int emojiImageSize(int pixelSize) {
    return std::max(1, int(std::lround(pixelSize * 1.2)));
}

bool isEmojiCluster(QStringView cluster) {
    if (cluster.isEmpty())
        return false;
    const char16_t lead = cluster[0].unicode();
    if (cluster.size() == 1)
        return lead >= kFirstPresentation && u_hasBinaryProperty(lead, UCHAR_EMOJI_PRESENTATION);

    char32_t first = 0;
    bool componentStart = false; // the previous code point began the sequence or followed a joiner
    char32_t previous = 0;
    int count = 0;
    bool textStyle = false;
    bool styled = false; // a component's emoji followed by U+FE0F or U+20E3
    const bool whole = forEachCodePoint(cluster, [&](char32_t c) {
        if (count == 0)
            first = c;
        else if (count == 1 && c == kTextStyle)
            textStyle = true;
        if ((c == kEmojiStyle || c == kKeycap) && componentStart &&
            u_hasBinaryProperty(UChar32(previous), UCHAR_EMOJI))
            styled = true;
        componentStart = count == 0 || previous == kJoiner;
        previous = c;
        ++count;
    });
    // Every emoji sequence starts with an emoji: a space or letter followed by a skin tone or a
    // keycap mark is text.
    if (!whole || textStyle || count > kMaxEmojiCodePoints ||
        !u_hasBinaryProperty(UChar32(first), UCHAR_EMOJI))
        return false;
    if (u_stringHasBinaryProperty(reinterpret_cast<const UChar*>(cluster.utf16()), int32_t(cluster.size()),
                                  UCHAR_RGI_EMOJI))
        return true;
    return styled || u_hasBinaryProperty(UChar32(first), UCHAR_EMOJI_PRESENTATION);
}

bool hasEmoji(QStringView text) {
    if (!mayHoldEmoji(text))
        return false;
    bool found = false;
    forEachCluster(text, [&](qsizetype start, qsizetype end) {
        found = found || isEmojiCluster(text.sliced(start, end - start));
    });
    return found;
}

QList<EmojiSpan> emojiSpans(QStringView text) {
    QList<EmojiSpan> spans;
    if (!mayHoldEmoji(text))
        return spans;
    forEachCluster(text, [&](qsizetype start, qsizetype end) {
        if (isEmojiCluster(text.sliced(start, end - start)))
            spans.append({start, end - start});
    });
    return spans;
}

QStringList emojiClusters(QStringView text) {
    QStringList clusters;
    for (const EmojiSpan& span : emojiSpans(text))
        clusters.append(text.sliced(span.start, span.length).toString());
    return clusters;
}

QString emojiImageId(QStringView cluster, int size) {
    QString id = QString::number(size);
    id.append(u'/');
    appendSequence(id, cluster);
    return id;
}

QString emojiMarkup(QStringView text, int pixelSize, qreal devicePixelRatio) {
    const int edge = emojiImageSize(pixelSize);
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    const int drawn =
        std::clamp(int(std::lround(edge * ratio)), EmojiImages::kMinSize, EmojiImages::kMaxSize);
    QString out;
    out.reserve(text.size() + text.size() / 4 + 16);
    MarkupWriter writer(out, edge, drawn);
    qsizetype textStart = 0;
    for (const EmojiSpan& span : emojiSpans(text)) {
        writer.text(text.sliced(textStart, span.start - textStart));
        writer.emoji(text.sliced(span.start, span.length));
        textStart = span.start + span.length;
    }
    writer.text(text.sliced(textStart));
    return out;
}

} // namespace tarnwick
