// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/timing/Timer.h"
#include "media/video/VideoPorts.h"

#include <QImage>
#include <QRgb>
#include <optional>

namespace tarnwick {
class Clock;
}

namespace tarnwick::media {

/// The picture of the test camera, a pure function of the frame's index and size so that a
/// receiver can check what arrived:
/// - the top three quarters hold eight full-intensity colour bars (white, yellow, cyan, green,
///   magenta, red, blue, black) from left to right;
/// - a grey square (a quarter of the height on each side) sits vertically centred on the bars and
///   moves right by `blockStep` pixels a frame, wrapping round;
/// - the bottom quarter spells the frame index's low `codeBits` bits, most significant first, as
///   equal-width cells: white for 1, black for 0. The cells are wide and plain so that the index
///   survives video compression.
namespace testPattern {

inline constexpr int blockStep = 8;
inline constexpr int codeBits = 16;
inline constexpr QRgb blockColour = qRgb(128, 128, 128);

/// The colour at (x, y) of frame `frameIndex` at `size`.
QRgb expectedPixel(qint64 frameIndex, QSize size, int x, int y);

/// The whole picture, as `expectedPixel` describes it.
QImage render(qint64 frameIndex, QSize size);

/// The frame index's low bits read back from a received picture (of any size: cells are found by
/// proportion); none when a cell is neither clearly light nor clearly dark.
std::optional<int> decodeIndex(const QImage& image);

} // namespace testPattern

/// A camera that paints the test pattern at the asked size and rate, on the scheduler: frame n
/// is due n / rate seconds after the start. A late timer skips the frames it missed rather than
/// sending them in a burst. The device id is ignored; there is always this one "device".
class TestPatternInput final : public VideoInput {
    Q_OBJECT

public:
    TestPatternInput(Scheduler& scheduler, const Clock& clock, QObject* parent = nullptr);

    Result<void> start(const QString& deviceId, CaptureFormat format) override;
    void stop() override;
    bool running() const override { return m_running; }

    /// The index of the next picture to be sent.
    qint64 nextIndex() const { return m_next; }

private:
    void tick();
    std::chrono::milliseconds dueOf(qint64 index) const;
    qint64 indexAt(std::chrono::milliseconds time) const;

    Scheduler& m_scheduler;
    const Clock& m_clock;
    bool m_running = false;
    CaptureFormat m_format;
    std::chrono::milliseconds m_startedAt{0};
    qint64 m_next = 0;
    Timer m_timer;
};

} // namespace tarnwick::media
