// SPDX-License-Identifier: MIT
#include "media/video/TestPattern.h"

#include "foundation/timing/Clock.h"

#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <array>
#include <cstring>

namespace tarnwick::media {
namespace testPattern {
namespace {

// The bar colours from left to right; expectedPixel picks one by x * 8 / width, so at width 640
// each bar is 80 pixels wide.
constexpr std::array<QRgb, 8> kBars{qRgb(255, 255, 255), qRgb(255, 255, 0), qRgb(0, 255, 255),
                                    qRgb(0, 255, 0),     qRgb(255, 0, 255), qRgb(255, 0, 0),
                                    qRgb(0, 0, 255),     qRgb(0, 0, 0)};

// Band geometry derived from the size alone, so expectedPixel and render agree on every row.
struct Layout {
    int barsHeight;
    int side;
    int blockTop;
    int travel;
};

// At 640x360: barsHeight = 270, side = 90, blockTop = (270 - 90) / 2 = 90 and travel = 640 - 90 =
// 550. Side and travel are kept at least 1, so tiny pictures still get a block and the modulo in
// expectedPixel never divides by zero.
Layout layoutOf(QSize size) {
    const int barsHeight = size.height() * 3 / 4;
    const int side = std::max(1, size.height() / 4);
    return {barsHeight, side, (barsHeight - side) / 2, std::max(1, size.width() - side)};
}

// Rows in one band are all alike, so a picture is painted one row per band and copied down.
int bandOf(const Layout& layout, int y) {
    // Band 3 is the code rows, 0 the bar rows above the block, 1 the rows the block crosses and 2
    // the bar rows below it.
    if (y >= layout.barsHeight)
        return 3;
    if (y < layout.blockTop)
        return 0;
    return y < layout.blockTop + layout.side ? 1 : 2;
}

} // namespace

QRgb expectedPixel(qint64 frameIndex, QSize size, int x, int y) {
    const Layout layout = layoutOf(size);
    if (y >= layout.barsHeight) {
        // Cells count from the left, most significant bit first: at width 640 each cell is 40
        // pixels, x 0..39 shows bit 15 and x 600..639 shows bit 0. Bits above codeBits - 1 are
        // never chosen.
        const int bit = codeBits - 1 - x * codeBits / size.width();
        return (frameIndex >> bit) & 1 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
    }
    // The block's left edge wraps at travel: frame 100 at 640x360 gives 800 % 550 = 250. Because
    // left stays below width - side, the block never runs past the right edge.
    const int left = static_cast<int>((frameIndex * blockStep) % layout.travel);
    if (y >= layout.blockTop && y < layout.blockTop + layout.side && x >= left && x < left + layout.side)
        return blockColour;
    return kBars[static_cast<std::size_t>(x * int(kBars.size()) / size.width())];
}

QImage render(qint64 frameIndex, QSize size) {
    // RGBA8888 stores red, green, blue, alpha in that byte order, which the loop below writes
    // directly.
    QImage image(size, QImage::Format_RGBA8888);
    const Layout layout = layoutOf(size);
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<uchar*>(image.scanLine(y));
        // Within a band each row depends only on x, so a row equal in band to the one above is
        // copied instead of recomputed; row 0 is always painted.
        if (y > 0 && bandOf(layout, y) == bandOf(layout, y - 1)) {
            std::memcpy(row, image.constScanLine(y - 1), static_cast<std::size_t>(size.width()) * 4);
            continue;
        }
        for (int x = 0; x < size.width(); ++x) {
            const QRgb colour = expectedPixel(frameIndex, size, x, y);
            row[x * 4] = static_cast<uchar>(qRed(colour));
            row[x * 4 + 1] = static_cast<uchar>(qGreen(colour));
            row[x * 4 + 2] = static_cast<uchar>(qBlue(colour));
            row[x * 4 + 3] = 255;
        }
    }
    return image;
}

// Reads one sample per cell from a single row, so any picture whose proportions match the pattern
// decodes regardless of size.
std::optional<int> decodeIndex(const QImage& image) {
    // Needs at least one pixel column per cell and enough rows for the bottom quarter to exist.
    if (image.isNull() || image.width() < codeBits || image.height() < 4)
        return std::nullopt;
    // Seven eighths of the height is the middle of the code band: 315 for a height of 360.
    const int y = image.height() * 7 / 8;
    int index = 0;
    for (int cell = 0; cell < codeBits; ++cell) {
        // The centre of each cell: at width 640, cell 0 is sampled at x = 20 and cell 15 at x = 31
        // * 640 / 32 = 620.
        const int x = (2 * cell + 1) * image.width() / (2 * codeBits);
        const int grey = qGray(image.pixel(x, y));
        // A mid grey is reported as unreadable rather than guessed as either bit.
        if (grey > 96 && grey < 160)
            return std::nullopt;
        // Shifts bits in most significant first, so the result is the index modulo 2^16.
        index = index * 2 + (grey >= 160 ? 1 : 0);
    }
    return index;
}

} // namespace testPattern

TestPatternInput::TestPatternInput(Scheduler& scheduler, const Clock& clock, QObject* parent)
    : VideoInput(parent)
    , m_scheduler(scheduler)
    , m_clock(clock) {
}

// The device id is not used. An empty resolution or a non-positive rate falls back to the default
// CaptureFormat.
Result<void> TestPatternInput::start(const QString&, CaptureFormat format) {
    if (format.resolution.isEmpty() || format.frameRate <= 0)
        format = CaptureFormat{};
    m_format = format;
    // The start time anchors every due time, and a restart counts frames from 0 again.
    m_startedAt = m_clock.now();
    m_next = 0;
    m_running = true;
    // The first frame is due at once.
    m_timer.start(m_scheduler, std::chrono::milliseconds(0), [this] { tick(); });
    return {};
}

// Resetting the timer means no further tick runs; nextIndex keeps its value.
void TestPatternInput::stop() {
    m_running = false;
    m_timer.reset();
}

// Rounded down to whole milliseconds: at 20 fps frame 3 is due at 150 ms, at 30 fps frame 1 at 33
// ms.
std::chrono::milliseconds TestPatternInput::dueOf(qint64 index) const {
    return m_startedAt + std::chrono::milliseconds(index * 1000 / m_format.frameRate);
}

qint64 TestPatternInput::indexAt(std::chrono::milliseconds time) const {
    // The estimate from elapsed time can be off by rounding, so the loops settle on the greatest
    // index already due, or 0 before the start. At 30 fps and 100 ms elapsed: estimate 3, dueOf(4)
    // = 133 ms is later, dueOf(3) = 100 ms is not, so 3.
    qint64 index = std::max<qint64>(0, (time - m_startedAt).count() * m_format.frameRate / 1000);
    while (dueOf(index + 1) <= time)
        ++index;
    while (index > 0 && dueOf(index) > time)
        --index;
    return index;
}

void TestPatternInput::tick() {
    // A late timer sends the picture the clock has reached, skipping the ones it missed.
    const auto now = m_clock.now();
    // Taking m_next as a floor means no index is sent twice, even if the clock reports an earlier
    // time.
    const qint64 index = std::max(m_next, indexAt(now));
    const QImage image = testPattern::render(index, m_format.resolution);
    // The frame's rows may be padded differently from the image's, so the copy goes row by row
    // using the frame's bytesPerLine.
    QVideoFrame frame(QVideoFrameFormat(image.size(), QVideoFrameFormat::Format_RGBA8888));
    if (frame.map(QVideoFrame::WriteOnly)) {
        for (int y = 0; y < image.height(); ++y)
            std::memcpy(frame.bits(0) + y * frame.bytesPerLine(0), image.constScanLine(y),
                        static_cast<std::size_t>(image.width()) * 4);
        frame.unmap();
    }
    m_next = index + 1;
    // The next tick is timed from this tick's reading of the clock; an overdue frame waits 0 ms.
    m_timer.start(m_scheduler, std::max(std::chrono::milliseconds(0), dueOf(m_next) - now),
                  [this] { tick(); });
    // Last: a receiver may stop (or restart) the camera from the signal.
    emit this->frame(frame);
}

} // namespace tarnwick::media
