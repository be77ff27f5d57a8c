// SPDX-License-Identifier: MIT
#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <cstdint>
#include <span>
#include <vector>

namespace tarnwick::media {

/// 48 kHz mono int16, the format everything between the devices and the engine uses.
QAudioFormat engineAudioFormat();
/// A device format as a log context: rate, channels and sample format.
QJsonObject formatContext(const QAudioFormat& format);

/// Changes the sample rate of a stream by linear interpolation, carrying its position over
/// chunks, so feeding a stream piece by piece gives the same samples as feeding it at once. When it
/// lowers the rate it first averages neighbours, which keeps most of what the lower rate cannot
/// carry from folding back into the audible band.
class Resampler {
public:
    Resampler(int inputRate, int outputRate);

    /// Appends the output of `input` to `output`.
    void process(std::span<const float> input, std::vector<float>& output);

private:
    // Output sample n sits at input position n × m_inputStep ÷ m_outputStep; whole numbers keep
    // that exact however the stream is cut.
    std::int64_t m_inputStep;
    std::int64_t m_outputStep;
    std::int64_t m_produced = 0; ///< output samples so far
    std::int64_t m_consumed = 0; ///< input samples before the current chunk
    float m_last = 0.0f;
    int m_averaged;
    std::vector<float> m_history; ///< the latest inputs of the averaging filter
    std::vector<float> m_smoothed;
    int m_historyNext = 0;
    double m_historySum = 0.0;
};

/// A device's sound in its own format to 48 kHz mono int16: channels averaged, the rate changed.
class CaptureConverter {
public:
    explicit CaptureConverter(const QAudioFormat& deviceFormat);

    /// Appends the samples of the whole frames in `bytes`; a trailing piece of a frame is kept for
    /// the next call.
    void convert(QByteArrayView bytes, std::vector<std::int16_t>& output);

private:
    QAudioFormat m_format;
    Resampler m_resampler;
    QByteArray m_partial;
    std::vector<float> m_mono;
    std::vector<float> m_resampled;
};

/// 48 kHz mono int16 to a device's format: the sound on every channel, the rate changed.
class PlaybackConverter {
public:
    explicit PlaybackConverter(const QAudioFormat& deviceFormat);

    /// Appends the device's bytes for `samples` to `output`.
    void convert(std::span<const std::int16_t> samples, QByteArray& output);

private:
    QAudioFormat m_format;
    Resampler m_resampler;
    std::vector<float> m_mono;
    std::vector<float> m_resampled;
};

} // namespace tarnwick::media
