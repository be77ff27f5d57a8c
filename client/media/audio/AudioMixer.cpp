// SPDX-License-Identifier: MIT
#include "media/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace tarnwick::media {

// The maximum depth is at least 1 and never below the start depth, so a queue can always reach the
// level it waits for before playing; for example (960, 500) gives a maximum of 960.
AudioMixer::AudioMixer(int startDepth, int maxDepth, bool drain)
    : m_startDepth(std::max(0, startDepth))
    , m_maxDepth(std::max({1, startDepth, maxDepth}))
    , m_drain(drain) {
}

void AudioMixer::push(const QString& participantId, std::span<const std::int16_t> samples) {
    if (samples.empty())
        return;
    const std::lock_guard lock(m_mutex);
    Queue& queue = m_queues[participantId];
    // A push longer than the maximum keeps only its newest samples; after appending, the oldest
    // are cut from the front. For example, with a maximum of 9600, a queue of 9000 plus 960 pushed
    // holds 9960, and the first 360 go.
    if (samples.size() > static_cast<std::size_t>(m_maxDepth))
        samples = samples.last(static_cast<std::size_t>(m_maxDepth));
    queue.samples.insert(queue.samples.end(), samples.begin(), samples.end());
    const auto excess = static_cast<std::ptrdiff_t>(queue.samples.size()) - m_maxDepth;
    if (excess > 0)
        queue.samples.erase(queue.samples.begin(), queue.samples.begin() + excess);
}

void AudioMixer::remove(const QString& participantId) {
    const std::lock_guard lock(m_mutex);
    m_queues.remove(participantId);
}

void AudioMixer::setVolume(const QString& participantId, double volume) {
    const std::lock_guard lock(m_mutex);
    // A non-finite volume mutes. Volumes are kept apart from the queues, so `remove` leaves them
    // in place.
    m_volumes.insert(participantId, std::isfinite(volume) ? std::clamp(volume, 0.0, 1.0) : 0.0);
}

void AudioMixer::mix(std::span<std::int16_t> output) {
    const std::lock_guard lock(m_mutex);
    // The sum is in 32 bits, so several loud participants can exceed the int16 range before the
    // single clamp at the end.
    m_sum.assign(output.size(), 0);
    for (auto it = m_queues.begin(); it != m_queues.end(); ++it) {
        Queue& queue = it.value();
        // Only a queue that has run dry waits for the start depth (at least 1 sample); a queue
        // that is playing plays down to empty even when it is below that depth.
        if (!queue.playing && static_cast<int>(queue.samples.size()) >= std::max(1, m_startDepth))
            queue.playing = true;
        if (!queue.playing)
            continue;
        const std::size_t taken = std::min(output.size(), queue.samples.size());
        // Volume in 1/65536 steps keeps the sum in integers.
        const auto scale = static_cast<std::int64_t>(std::lround(m_volumes.value(it.key(), 1.0) * 65536.0));
        for (std::size_t i = 0; i < taken; ++i)
            m_sum[i] += static_cast<std::int32_t>((queue.samples[i] * scale) / 65536);
        queue.samples.erase(queue.samples.begin(),
                            queue.samples.begin() + static_cast<std::ptrdiff_t>(taken));
        // Running dry returns the queue to waiting and restarts its drain window, so time spent
        // silent never counts toward a drain.
        if (queue.samples.empty()) {
            queue.playing = false;
            queue.lowest = std::numeric_limits<int>::max();
            queue.mixed = 0;
            continue;
        }
        queue.lowest = std::min(queue.lowest, static_cast<int>(queue.samples.size()));
        queue.mixed += static_cast<int>(output.size());
        // For example, after 48000 samples mixed (100 pulls of 480), a lowest level of 2000 drops
        // the oldest 2000 − 960 = 1040 samples. A lowest level at or below 960 drops nothing. The
        // window starts over either way.
        if (m_drain && queue.mixed >= drainWindow) {
            const int surplus = queue.lowest - keptDepth;
            if (surplus > 0)
                queue.samples.erase(queue.samples.begin(), queue.samples.begin() + surplus);
            queue.lowest = std::numeric_limits<int>::max();
            queue.mixed = 0;
        }
    }
    std::transform(m_sum.begin(), m_sum.end(), output.begin(), [](std::int32_t value) {
        return static_cast<std::int16_t>(std::clamp(value, -32768, 32767));
    });
}

void AudioMixer::expectPulls(int samples) {
    const std::lock_guard lock(m_mutex);
    // For example, pulls of 4800 raise the start depth to max(960, 5760) = 5760 and the maximum to
    // max(9600, 5760 + 9600) = 15360.
    m_startDepth = std::max(m_startDepth, samples + defaultStartDepth);
    m_maxDepth = std::max(m_maxDepth, m_startDepth + 2 * samples);
}

int AudioMixer::startDepth() const {
    const std::lock_guard lock(m_mutex);
    return m_startDepth;
}

int AudioMixer::maxDepth() const {
    const std::lock_guard lock(m_mutex);
    return m_maxDepth;
}

int AudioMixer::queued(const QString& participantId) const {
    const std::lock_guard lock(m_mutex);
    const auto it = m_queues.constFind(participantId);
    // A participant with no queue reads 0.
    return it == m_queues.constEnd() ? 0 : static_cast<int>(it->samples.size());
}

} // namespace tarnwick::media
