// SPDX-License-Identifier: MIT
#pragma once

#include <QHash>
#include <QString>
#include <cstdint>
#include <deque>
#include <limits>
#include <mutex>
#include <span>

namespace tarnwick::media {

/// The other participants' sound, queued per participant and mixed frame by frame at each one's
/// volume. Every call is thread-safe: the engine pushes from its own threads while the device pulls.
///
/// Each queue is a small jitter buffer: after running dry it waits for `startDepth` samples before
/// it plays again, so uneven arrival does not chop the sound, and it never holds more than
/// `maxDepth` samples: the oldest go first, which keeps the delay bounded. A device that takes its
/// sound in big pulls needs deeper queues: `expectPulls` deepens them to match.
///
/// A queue whose level never fell below `keptDepth` for a whole `drainWindow` holds sound nobody
/// needed as a cushion, only as delay (left by a stall, or by a burst of late packets): the surplus
/// goes, so the delay comes back down instead of staying at its worst.
class AudioMixer {
public:
    static constexpr int defaultStartDepth = 2 * 480; ///< 20 ms
    static constexpr int defaultMaxDepth = 20 * 480;  ///< 200 ms
    /// What a queue keeps at its lowest after a pull: 20 ms against uneven arrival (the engine
    /// hands over 10 ms at a time).
    static constexpr int keptDepth = 2 * 480;
    static constexpr int drainWindow = 48000; ///< 1 s of sound mixed

    /// `drain` false keeps every sample however long it waits (for a mix that is recorded, not heard).
    explicit AudioMixer(int startDepth = defaultStartDepth, int maxDepth = defaultMaxDepth,
                        bool drain = true);

    void push(const QString& participantId, std::span<const std::int16_t> samples);
    /// Drops the participant's queued sound; its volume stays.
    void remove(const QString& participantId);
    /// 0 to 1 (clamped); participants never set play at 1.
    void setVolume(const QString& participantId, double volume);
    /// Fills `output` with the next samples of everyone's sound, summed and saturated; silence
    /// where nobody has any.
    void mix(std::span<std::int16_t> output);
    /// The device takes up to `samples` at once: each queue must hold that much when a pull comes,
    /// so it starts a pull and 20 ms deeper and may grow by two pulls. Depths only grow.
    void expectPulls(int samples);
    int startDepth() const;
    int maxDepth() const;
    /// Samples queued for a participant, for checks.
    int queued(const QString& participantId) const;

private:
    struct Queue {
        std::deque<std::int16_t> samples;
        bool playing = false;
        // The lowest level after a pull in this window, and how much the window has mixed.
        int lowest = std::numeric_limits<int>::max();
        int mixed = 0;
    };

    mutable std::mutex m_mutex;
    int m_startDepth;
    int m_maxDepth;
    bool m_drain;
    QHash<QString, Queue> m_queues;
    QHash<QString, double> m_volumes;
    std::vector<std::int32_t> m_sum;
};

} // namespace tarnwick::media
