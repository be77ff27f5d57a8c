// SPDX-License-Identifier: MIT
#include "controls/emoji/EmojiImages.h"

#include "controls/emoji/EmojiMarkup.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QThreadPool>
#include <algorithm>
#include <cmath>

namespace tarnwick {
namespace {

// Room around the glyph so that no part of it is cut before cropping.
constexpr int kMargin = 8;

bool isOneCluster(QStringView text) {
    // True only when the first grapheme boundary after the start is the end of the text, so the
    // text is exactly one grapheme.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    return finder.toNextBoundary() == text.size();
}

std::optional<int> decimal(QStringView digits) {
    // One to three ASCII digits without a leading zero: "48" gives 48, "048" and "0" are rejected,
    // and 999 is the largest.
    if (digits.isEmpty() || digits.size() > 3 || digits[0] == u'0')
        return std::nullopt;
    int value = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

std::optional<char32_t> codePoint(QStringView hex) {
    // Lowercase hex of one to six digits without a leading zero, so each code point has one
    // spelling: "1f600" gives 0x1F600, while "1F600" and "01f600" are rejected.
    if (hex.isEmpty() || hex.size() > 6 || hex[0] == u'0')
        return std::nullopt;
    char32_t value = 0;
    for (const QChar c : hex) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            value = value * 16 + (u - u'0');
        else if (u >= u'a' && u <= u'f')
            value = value * 16 + (u - u'a' + 10);
        else
            return std::nullopt;
    }
    // Values above the Unicode maximum 0x10FFFF or in the surrogate range 0xD800 to 0xDFFF are not
    // scalar values and are rejected.
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return std::nullopt;
    return value;
}

/// The smallest rectangle holding every pixel that is not fully transparent.
QRect inkBounds(const QImage& image) {
    // Bounds start inverted (left at the width, right at -1), so the first inked pixel sets them;
    // if no pixel is inked right stays -1.
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        // The scan line is read as QRgb, which assumes 32-bit pixels like those of the canvas
        // draw() makes.
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(row[x]) == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // The two-point QRect includes both corners, so a single inked pixel at (3,5) gives a 1 by 1
    // rectangle.
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

std::optional<EmojiImageRequest> parseEmojiImageId(QStringView id) {
    // An id such as "48/1f600" splits at the first slash into the size "48" and the sequence
    // "1f600".
    const qsizetype slash = id.indexOf(u'/');
    if (slash < 0)
        return std::nullopt;
    const std::optional<int> size = decimal(id.first(slash));
    const QStringView sequence = id.sliced(slash + 1);
    if (!size || sequence.isEmpty())
        return std::nullopt;

    QString cluster;
    int count = 0;
    // The loop also runs at start == size, so the segment after the last dash is read; a trailing
    // dash, as in "1f600-", leaves an empty segment and the id is rejected.
    for (qsizetype start = 0; start <= sequence.size();) {
        qsizetype dash = sequence.indexOf(u'-', start);
        if (dash < 0)
            dash = sequence.size();
        const std::optional<char32_t> value = codePoint(sequence.sliced(start, dash - start));
        // The count is checked as each code point is read, so an overlong sequence is rejected
        // before the rest is parsed.
        if (!value || ++count > kMaxEmojiCodePoints)
            return std::nullopt;
        cluster.append(QChar::fromUcs4(*value));
        start = dash + 1;
    }
    if (!isOneCluster(cluster) || !isEmojiCluster(cluster))
        return std::nullopt;
    // The key uses the clamped size with the sequence as written, so "999/1f600" shares the key of
    // the largest allowed size.
    const int clamped = std::clamp(*size, EmojiImages::kMinSize, EmojiImages::kMaxSize);
    QString key = QString::number(clamped);
    key.append(u'/').append(sequence);
    return EmojiImageRequest{clamped, cluster, key};
}

QStringList EmojiImages::defaultFamilies() {
    return {QStringLiteral("Noto Color Emoji"), QStringLiteral("Segoe UI Emoji"),
            QStringLiteral("Apple Color Emoji")};
}

EmojiImages::EmojiImages(QStringList families, qsizetype cacheBytes)
    : m_families(std::move(families)) {
    m_cache.setMaxCost(cacheBytes);
}

QImage EmojiImages::image(QStringView id) {
    // Only checked ids are keys, each in its own spelling: an id that is a key needs no reading.
    {
        const QMutexLocker lock(&m_mutex);
        if (const QImage* cached = m_cache.object(id.toString()))
            return *cached;
    }
    // A miss may still be a valid id whose size was clamped; it is parsed and looked up under its
    // clamped key.
    const std::optional<EmojiImageRequest> request = parseEmojiImageId(id);
    if (!request)
        return {};
    return lookup(request->key, request->cluster, request->size);
}

QImage EmojiImages::image(QStringView cluster, int size) {
    // Builds the same id as the markup, so pictures asked for by cluster and by id share one cache
    // entry.
    if (cluster.isEmpty() || !isOneCluster(cluster) || !isEmojiCluster(cluster))
        return {};
    const int clamped = std::clamp(size, kMinSize, kMaxSize);
    return lookup(emojiImageId(cluster, clamped), cluster, clamped);
}

QImage EmojiImages::lookup(const QString& key, QStringView cluster, int size) {
    {
        const QMutexLocker lock(&m_mutex);
        if (const QImage* cached = m_cache.object(key))
            return *cached;
    }
    // Drawn outside the lock, so a hit never waits for another thread's drawing; two threads may
    // draw the same picture once each, and the first one stored wins.
    const QImage drawn = draw(cluster, size);
    // Counts every drawing, including a second drawing of the same picture by another thread.
    ++m_drawn;
    const QMutexLocker lock(&m_mutex);
    if (const QImage* stored = m_cache.object(key))
        return *stored;
    // The cost is the picture's bytes, so the cache's maximum bounds its memory; the cache takes
    // ownership of the copy and may evict older pictures to fit it.
    m_cache.insert(key, new QImage(drawn), drawn.sizeInBytes());
    return drawn;
}

void EmojiImages::findFont() {
    // call_once runs the search once per instance, even when several threads draw at once; the
    // first installed family in list order wins, and m_family stays empty when none is installed.
    std::call_once(m_fontFound, [this] {
        const auto installed = std::ranges::find_if(
            m_families, [](const QString& family) { return QFontDatabase::hasFamily(family); });
        if (installed != m_families.end())
            m_family = *installed;
    });
}

bool EmojiImages::hasEmojiFont() {
    findFont();
    return !m_family.isEmpty();
}

QImage EmojiImages::draw(QStringView cluster, int size) {
    findFont();
    QFont font;
    if (!m_family.isEmpty()) {
        font.setFamilies({m_family});
        // Without font merging, characters the emoji font lacks are not taken from other fonts.
        font.setStyleStrategy(QFont::NoFontMerging);
    }
    // Every picture is drawn at the fixed kDrawPixels and scaled down afterwards, so all sizes
    // come from one rendering.
    font.setPixelSize(kDrawPixels);
    const QString text = cluster.toString();
    const QFontMetricsF metrics(font);
    // The canvas is at least as wide as it is tall, so a narrow advance still leaves room for a
    // square glyph, plus the margin on both sides.
    const int width =
        int(std::ceil(std::max(metrics.horizontalAdvance(text), metrics.height()))) + 2 * kMargin;
    const int height = int(std::ceil(metrics.height())) + 2 * kMargin;

    QImage canvas(width, height, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // Only a fallback font draws in the pen's colour: grey reads on light and dark themes.
        painter.setPen(QColor(128, 128, 128));
        painter.setFont(font);
        // The baseline sits one ascent below the top margin, so the text's top starts at the
        // margin.
        painter.drawText(QPointF(kMargin, kMargin + metrics.ascent()), text);
    }

    QImage square(size, size, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::transparent);
    const QRect ink = inkBounds(canvas);
    // When nothing was inked, a transparent square of the asked size is returned, and it is cached
    // like any other picture.
    if (ink.isEmpty())
        return square;
    // The ink is cropped, scaled to fit while keeping its proportions, and centred: at size 32, a
    // 32 by 28 fit is drawn at (0, 2).
    const QImage fitted = canvas.copy(ink).scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&square);
    painter.drawImage((size - fitted.width()) / 2, (size - fitted.height()) / 2, fitted);
    painter.end();
    return square;
}

void EmojiImages::prepare(const QStringList& texts, int size) {
    for (const QString& text : texts) {
        for (const QString& cluster : emojiClusters(text)) {
            // Checked before each cluster, so a background run stops drawing once the application
            // is shutting down.
            if (QCoreApplication::closingDown())
                return;
            image(cluster, size);
        }
    }
}

void EmojiImages::prepareInBackground(std::shared_ptr<EmojiImages> images, QStringList texts, int size) {
    // The shared pointer is moved into the task, keeping the pictures alive while the pool runs
    // it, even if every provider is gone.
    QThreadPool::globalInstance()->start(
        [images = std::move(images), texts = std::move(texts), size] { images->prepare(texts, size); });
}

int EmojiImages::cachedCount() const {
    // Locked because other threads may be inserting while this is read.
    const QMutexLocker lock(&m_mutex);
    return int(m_cache.count());
}

} // namespace tarnwick
