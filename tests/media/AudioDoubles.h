// SPDX-License-Identifier: MIT
#pragma once

#include "media/audio/AudioPorts.h"
#include "media/video/VideoPorts.h"

#include <QColor>
#include <QElapsedTimer>
#include <QHash>
#include <QTimer>
#include <cmath>
#include <cstring>
#include <mutex>
#include <numbers>
#include <vector>

namespace tarnwick::media::test {

/// A microphone that hears a steady tone, delivered in 10 ms frames at the real rate.
class ToneInput final : public AudioInput {
public:
    // The amplitude is a fraction of full scale: each sample is 32767 × amplitude × gain × sin(…),
    // so the default 0.3 gives peaks of about 9830 at gain 1.
    explicit ToneInput(double frequency, double amplitude = 0.3)
        : m_frequency(frequency)
        , m_amplitude(amplitude) {
        // A precise timer keeps the 10 ms ticks close, but deliver() still catches up from the
        // elapsed clock, so a late tick never changes the pitch or the length of the sound.
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { deliver(); });
    }

    // Resetting m_sent and restarting the clock starts the tone at phase zero and counts what is
    // due from this call, so a restart after stop() begins a fresh stream instead of a burst for
    // the time it was stopped.
    Result<void> start(const QString& deviceId) override {
        m_device = deviceId;
        m_sent = 0;
        m_clock.start();
        m_timer.start();
        return {};
    }
    void stop() override { m_timer.stop(); }
    bool running() const override { return m_timer.isActive(); }
    void setGain(double gain) override { m_gain = gain; }
    // Computed from the settings rather than measured from the samples; it is zero whenever the
    // timer is stopped.
    double level() const override { return running() ? m_amplitude * m_gain : 0.0; }

    QString device() const { return m_device; }

private:
    // As many frames as real time asks for, so a late timer does not slow the sound down.
    void deliver() {
        // Samples that real time asks for since start(): elapsed ms × rate / 1000. At a rate of
        // 48000, 25 ms gives 1200, so two whole frames of 480 go out and the remaining 240 wait
        // for the next tick.
        const qint64 due = m_clock.elapsed() * AudioFormat::sampleRate / 1000;
        std::vector<std::int16_t> samples(AudioFormat::frameSamples);
        while (m_sent + AudioFormat::frameSamples <= due) {
            for (std::size_t i = 0; i < samples.size(); ++i) {
                // Time comes from the absolute sample index m_sent + i, so each frame continues
                // the sine exactly where the last one ended, with no phase jump between frames.
                const double t =
                    static_cast<double>(m_sent + static_cast<qint64>(i)) / AudioFormat::sampleRate;
                // Gain is read for every sample, so setGain() takes effect from the next frame
                // built.
                samples[i] = static_cast<std::int16_t>(std::lround(
                    32767.0 * m_amplitude * m_gain * std::sin(2 * std::numbers::pi * m_frequency * t)));
            }
            m_sent += AudioFormat::frameSamples;
            // The same vector is refilled in place and emitted again for each frame due.
            emit frame(samples);
        }
    }

    double m_frequency;
    double m_amplitude;
    double m_gain = 1.0;
    QString m_device;
    QTimer m_timer;
    QElapsedTimer m_clock;
    // Samples emitted since start(); it drives both the catch-up loop and the phase of the tone.
    qint64 m_sent = 0;
};

/// A speaker that keeps what each participant would have played.
class CollectingOutput final : public AudioOutput {
public:
    Result<void> start(const QString&) override {
        m_running = true;
        return {};
    }
    void stop() override { m_running = false; }
    // The mutex lets a producing thread push while the test thread reads copies; samples for one
    // participant are appended in arrival order.
    void push(const QString& participantId, std::span<const std::int16_t> samples) override {
        const std::lock_guard lock(m_mutex);
        auto& kept = m_samples[participantId];
        kept.insert(kept.end(), samples.begin(), samples.end());
    }
    // Only records the id: samples already kept stay readable through samples().
    void remove(const QString& participantId) override {
        const std::lock_guard lock(m_mutex);
        m_removed << participantId;
    }
    void setVolume(const QString& participantId, double volume) override {
        const std::lock_guard lock(m_mutex);
        m_volumes[participantId] = volume;
    }

    // Returns a copy, so the caller keeps reading after the lock is released; an unknown id gives
    // an empty vector.
    std::vector<std::int16_t> samples(const QString& participantId) const {
        const std::lock_guard lock(m_mutex);
        return m_samples.value(participantId);
    }
    std::size_t sampleCount(const QString& participantId) const {
        const std::lock_guard lock(m_mutex);
        return m_samples.value(participantId).size();
    }
    double volume(const QString& participantId) const {
        const std::lock_guard lock(m_mutex);
        // A participant never given a volume reports 1.0.
        return m_volumes.value(participantId, 1.0);
    }
    QStringList removed() const {
        const std::lock_guard lock(m_mutex);
        return m_removed;
    }
    bool running() const { return m_running; }

private:
    mutable std::mutex m_mutex;
    QHash<QString, std::vector<std::int16_t>> m_samples;
    QHash<QString, double> m_volumes;
    QStringList m_removed;
    bool m_running = false;
};

/// A camera that films one colour, at the asked size and rate, in one of the layouts cameras
/// deliver (packed RGBA or BGRA, or planar YUV 4:2:0).
class GeneratedCamera final : public VideoInput {
public:
    // The colour is fixed here; the layout chooses which byte arrangement start() paints.
    explicit GeneratedCamera(QColor colour,
                             QVideoFrameFormat::PixelFormat layout = QVideoFrameFormat::Format_RGBA8888)
        : m_colour(colour)
        , m_layout(layout) {
        // Each tick emits the same frame that start() painted once, so no per-frame drawing takes
        // place.
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { emit frame(m_frame); });
    }

    // Builds a new frame at the asked resolution, paints every pixel, then starts the timer. If
    // mapping fails it returns a Native error before the timer starts. At 30 fps the interval is
    // 1000 / 30 = 33 ms by integer division, about 30.3 frames a second.
    Result<void> start(const QString& deviceId, CaptureFormat format) override {
        m_device = deviceId;
        m_frame = QVideoFrame(QVideoFrameFormat(format.resolution, m_layout));
        if (!m_frame.map(QVideoFrame::WriteOnly))
            return std::unexpected(AppError::make(ErrorKind::Native, QStringLiteral("no picture")));
        const int width = format.resolution.width();
        const int height = format.resolution.height();
        if (m_layout == QVideoFrameFormat::Format_YUV420P) {
            // BT.601, limited range: what the engine converts back with.
            const double r = m_colour.redF(), g = m_colour.greenF(), b = m_colour.blueF();
            // Worked example for pure red (1, 0, 0): y = 16 + 65.481 → 81, u = 128 − 37.797 → 90,
            // v = 128 + 112 → 240.
            const auto y = static_cast<uchar>(std::lround(16 + 65.481 * r + 128.553 * g + 24.966 * b));
            const auto u = static_cast<uchar>(std::lround(128 - 37.797 * r - 74.203 * g + 112.0 * b));
            const auto v = static_cast<uchar>(std::lround(128 + 112.0 * r - 93.786 * g - 18.214 * b));
            const uchar values[3] = {y, u, v};
            for (int plane = 0; plane < 3; ++plane) {
                // The chroma planes have half the rows, rounded up: a height of 481 gives 241. The
                // fill covers bytesPerLine × rows, so any padding at the line ends is written as
                // well.
                const int rows = plane == 0 ? height : (height + 1) / 2;
                std::memset(m_frame.bits(plane), values[plane],
                            static_cast<std::size_t>(m_frame.bytesPerLine(plane)) * rows);
            }
        } else {
            const bool bgra = m_layout == QVideoFrameFormat::Format_BGRA8888;
            // RGBA keeps red at byte 0 and blue at byte 2, and BGRA swaps them; green sits at byte
            // 1 and opaque alpha at byte 3 in both layouts.
            const int red = bgra ? 2 : 0;
            const int blue = bgra ? 0 : 2;
            for (int y = 0; y < height; ++y) {
                // Rows start at bytesPerLine strides, which may be wider than 4 × width.
                auto* line = m_frame.bits(0) + y * m_frame.bytesPerLine(0);
                for (int x = 0; x < width; ++x) {
                    line[4 * x + red] = static_cast<uchar>(m_colour.red());
                    line[4 * x + 1] = static_cast<uchar>(m_colour.green());
                    line[4 * x + blue] = static_cast<uchar>(m_colour.blue());
                    line[4 * x + 3] = 255;
                }
            }
        }
        // Unmapped before the timer starts, so every emitted frame carries the finished picture.
        m_frame.unmap();
        m_timer.start(1000 / format.frameRate);
        return {};
    }
    void stop() override { m_timer.stop(); }
    bool running() const override { return m_timer.isActive(); }
    QString device() const { return m_device; }

private:
    QColor m_colour;
    QVideoFrameFormat::PixelFormat m_layout;
    QString m_device;
    QVideoFrame m_frame;
    QTimer m_timer;
};

/// The power of one frequency in the samples (Goertzel's filter).
inline double goertzelPower(std::span<const std::int16_t> samples, double frequency) {
    // The filter's feedback coefficient is 2·cos(2πf / rate) for the sample rate of the engine
    // format.
    const double coefficient = 2 * std::cos(2 * std::numbers::pi * frequency / AudioFormat::sampleRate);
    double previous = 0;
    double beforePrevious = 0;
    for (const std::int16_t sample : samples) {
        // Samples are scaled by 1/32768 into [−1, 1) before entering the recurrence.
        const double current = sample / 32768.0 + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    // The squared magnitude of that frequency over the whole span. For a steady tone it grows with
    // the square of the sample count, so only spans of equal length compare.
    return previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
}

} // namespace tarnwick::media::test
