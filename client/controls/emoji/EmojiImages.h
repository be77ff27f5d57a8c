// SPDX-License-Identifier: MIT
#pragma once

#include <QCache>
#include <QImage>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace tarnwick {

/// A picture id as the "emoji" image provider is asked for it, read strictly.
struct EmojiImageRequest {
    int size = 0;    ///< edge in device pixels, clamped to EmojiImages::kMinSize..kMaxSize
    QString cluster; ///< the emoji's code points as text
    QString key;     ///< the id with the clamped size: the cache key
};

/// Reads "{size}/{seq}": a size of 1 to 3 decimal digits without a leading zero, a slash, then 1 to
/// 16 code points in lower-case hex without leading zeros, joined by '-', that together make one
/// grapheme cluster showing as an emoji (isEmojiCluster). Anything else is no request.
std::optional<EmojiImageRequest> parseEmojiImageId(QStringView id);

/// Colour emoji pictures, each drawn once per size and kept in a bounded cache that the providers
/// of every window share. A sequence is drawn whole with the emoji font alone (no fallback font,
/// which keycaps and joined sequences need) at the font's own bitmap size, cropped to the glyph
/// and scaled smoothly once into a square. Safe to use from any thread: QML asks for pictures on
/// the GUI thread or its image loader thread, and prepareInBackground draws on a pool thread.
class EmojiImages {
public:
    static constexpr int kMinSize = 8;
    static constexpr int kMaxSize = 128;
    static constexpr qsizetype kDefaultCacheBytes = 8 * 1024 * 1024;
    /// The colour bitmaps of Noto Color Emoji are 109 pixels: drawn there, they are not resampled
    /// twice.
    static constexpr int kDrawPixels = 109;

    /// The emoji fonts tried in order: Noto Color Emoji (Linux), Segoe UI Emoji (Windows), Apple
    /// Color Emoji.
    static QStringList defaultFamilies();

    explicit EmojiImages(QStringList families = defaultFamilies(), qsizetype cacheBytes = kDefaultCacheBytes);
    EmojiImages(const EmojiImages&) = delete;
    EmojiImages& operator=(const EmojiImages&) = delete;

    /// The picture for a provider id (parseEmojiImageId), `size` × `size`; null for a bad id.
    QImage image(QStringView id);
    /// The picture of one emoji cluster at `size` device pixels (clamped); null when `cluster` is
    /// not one emoji cluster.
    QImage image(QStringView cluster, int size);

    /// Draws the emoji found in `texts` at `size` ahead of their first use.
    void prepare(const QStringList& texts, int size);
    /// The same on Qt's global thread pool; returns at once. The pool thread keeps `images` alive.
    static void prepareInBackground(std::shared_ptr<EmojiImages> images, QStringList texts, int size);

    /// Whether one of the families is installed; without, the default font draws the pictures.
    bool hasEmojiFont();
    /// How many pictures were drawn (cache misses) so far.
    int drawnCount() const { return m_drawn.load(); }
    /// How many pictures the cache holds now.
    int cachedCount() const;

private:
    QImage lookup(const QString& key, QStringView cluster, int size);
    QImage draw(QStringView cluster, int size);
    void findFont();

    const QStringList m_families;
    std::once_flag m_fontFound;
    QString m_family; ///< the installed emoji family, empty when none is
    mutable QMutex m_mutex;
    QCache<QString, QImage> m_cache; ///< cost: bytes
    std::atomic<int> m_drawn{0};
};

} // namespace tarnwick
