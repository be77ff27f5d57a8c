// SPDX-License-Identifier: MIT
#include "media/audio/AudioConvert.h"

#include "media/audio/AudioPorts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace tarnwick::media {
namespace {

// Each format is mapped to roughly [-1, 1]; UInt8 is centred on 128, so 0 reads as -1 and 255 as
// about 0.992. memcpy reads the sample without needing aligned data.
float readSample(const char* data, QAudioFormat::SampleFormat format) {
    switch (format) {
    case QAudioFormat::UInt8:
        return (static_cast<float>(static_cast<std::uint8_t>(*data)) - 128.0f) / 128.0f;
    case QAudioFormat::Int16: {
        std::int16_t value;
        std::memcpy(&value, data, sizeof value);
        return static_cast<float>(value) / 32768.0f;
    }
    case QAudioFormat::Int32: {
        std::int32_t value;
        std::memcpy(&value, data, sizeof value);
        // The division is done in double so the 32-bit value keeps its precision before narrowing
        // to float.
        return static_cast<float>(static_cast<double>(value) / 2147483648.0);
    }
    case QAudioFormat::Float: {
        float value;
        std::memcpy(&value, data, sizeof value);
        // A non-finite float reads as silence, and values outside [-1, 1] are clamped.
        return std::isfinite(value) ? std::clamp(value, -1.0f, 1.0f) : 0.0f;
    }
    case QAudioFormat::Unknown:
    case QAudioFormat::NSampleFormats:
        break;
    }
    // An unknown format reads as silence.
    return 0.0f;
}

void writeSample(char* data, QAudioFormat::SampleFormat format, float value) {
    // The value is clamped before scaling so each integer range is only overshot at +1. For
    // example, 1.0 scales to 32768 for Int16 and is then clamped to 32767.
    const double v = std::clamp(static_cast<double>(value), -1.0, 1.0);
    switch (format) {
    case QAudioFormat::UInt8: {
        // For example, -1.0 gives 0 and 1.0 gives 256, clamped to 255.
        const auto out = static_cast<std::uint8_t>(std::clamp(std::lround(v * 128.0) + 128, 0L, 255L));
        std::memcpy(data, &out, sizeof out);
        return;
    }
    case QAudioFormat::Int16: {
        const auto out = static_cast<std::int16_t>(std::clamp(std::lround(v * 32768.0), -32768L, 32767L));
        std::memcpy(data, &out, sizeof out);
        return;
    }
    case QAudioFormat::Int32: {
        const auto out = static_cast<std::int32_t>(
            std::clamp(std::llround(v * 2147483648.0), -2147483648LL, 2147483647LL));
        std::memcpy(data, &out, sizeof out);
        return;
    }
    case QAudioFormat::Float: {
        const auto out = static_cast<float>(v);
        std::memcpy(data, &out, sizeof out);
        return;
    }
    case QAudioFormat::Unknown:
    case QAudioFormat::NSampleFormats:
        // An unknown format leaves the sample's bytes unwritten.
        break;
    }
}

// This works as the Int16 case of writeSample but without the float pre-clamp; the integer clamp
// alone bounds it. For example, 0.5 gives 16384 and 1.2 gives 32767.
std::int16_t toInt16(float value) {
    return static_cast<std::int16_t>(
        std::clamp(std::lround(static_cast<double>(value) * 32768.0), -32768L, 32767L));
}

} // namespace

QAudioFormat engineAudioFormat() {
    QAudioFormat format;
    format.setSampleRate(AudioFormat::sampleRate);
    format.setChannelCount(AudioFormat::channels);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

// The sample format is logged as its enum's number.
QJsonObject formatContext(const QAudioFormat& format) {
    return QJsonObject{{QStringLiteral("rate"), format.sampleRate()},
                       {QStringLiteral("channels"), format.channelCount()},
                       {QStringLiteral("sampleFormat"), int(format.sampleFormat())}};
}

// Both rates are divided by their gcd; values below 1 count as 1, so the gcd is never zero. For
// example, 44100 to 48000 has a gcd of 300, giving steps 147 and 160 and m_averaged ceil(147/160)
// = 1. 48000 to 16000 gives steps 3 and 1 and m_averaged 3.
Resampler::Resampler(int inputRate, int outputRate)
    : m_inputStep(std::max(inputRate, 1) / std::gcd(std::max(inputRate, 1), std::max(outputRate, 1)))
    , m_outputStep(std::max(outputRate, 1) / std::gcd(std::max(inputRate, 1), std::max(outputRate, 1)))
    , m_averaged(static_cast<int>((m_inputStep + m_outputStep - 1) / m_outputStep))
    , m_history(static_cast<std::size_t>(m_averaged), 0.0f) {
}

void Resampler::process(std::span<const float> input, std::vector<float>& output) {
    if (input.empty())
        return;
    // Equal steps mean equal rates, so samples pass through untouched and no filter or position
    // state changes.
    if (m_inputStep == m_outputStep) {
        output.insert(output.end(), input.begin(), input.end());
        return;
    }
    // The mean covers the latest m_averaged inputs, with the history starting at zero. For
    // example, with 3 and inputs 0.3, 0.3, 0.3 the output is 0.1, 0.2, 0.3.
    if (m_averaged > 1) {
        // A running mean over one output period: its first zero sits at the output rate.
        m_smoothed.resize(input.size());
        for (std::size_t i = 0; i < input.size(); ++i) {
            // The sum is kept incrementally, adding the new sample and subtracting the one leaving
            // the ring, and it is held in double to limit drift.
            m_historySum += input[i] - m_history[static_cast<std::size_t>(m_historyNext)];
            m_history[static_cast<std::size_t>(m_historyNext)] = input[i];
            m_historyNext = (m_historyNext + 1) % m_averaged;
            m_smoothed[i] = static_cast<float>(m_historySum / m_averaged);
        }
        // From here on, input refers to the filtered samples in m_smoothed.
        input = m_smoothed;
    }
    // Positions are in input samples from the chunk's start; −1 is the previous chunk's last.
    const auto count = static_cast<std::int64_t>(input.size());
    for (;;) {
        // scaled is the next output's position relative to this chunk, in units of 1/m_outputStep
        // input samples. For example, with steps 3 and 1 and a chunk of 6 samples, outputs 0 and 1
        // land on input[0] and input[3], and output 2 at position 6 stops the loop. The next chunk
        // then starts it at 6 - 6 = 0.
        const std::int64_t scaled = m_produced * m_inputStep - m_consumed * m_outputStep;
        // A negative position lies between the previous chunk's last sample and this chunk's
        // first; it is never below -1. Integer division would round it toward zero, so -1 is
        // chosen explicitly and the fraction becomes (scaled + m_outputStep) / m_outputStep.
        const std::int64_t index = scaled >= 0 ? scaled / m_outputStep : -1;
        // Interpolating needs the sample after index. An output whose neighbour is not in this
        // chunk waits for the next one, which is what makes chunked and whole feeding give the
        // same samples.
        if (index + 1 >= count)
            break;
        const double fraction =
            static_cast<double>(scaled - index * m_outputStep) / static_cast<double>(m_outputStep);
        const float before = index < 0 ? m_last : input[static_cast<std::size_t>(index)];
        const float after = input[static_cast<std::size_t>(index + 1)];
        output.push_back(static_cast<float>(before + (after - before) * fraction));
        ++m_produced;
    }
    m_consumed += count;
    // The last sample is kept as the left neighbour for positions at -1 in the next chunk.
    m_last = input.back();
}

CaptureConverter::CaptureConverter(const QAudioFormat& deviceFormat)
    : m_format(deviceFormat)
    , m_resampler(deviceFormat.sampleRate(), AudioFormat::sampleRate) {
}

void CaptureConverter::convert(QByteArrayView bytes, std::vector<std::int16_t>& output) {
    const int frameBytes = m_format.bytesPerFrame();
    const int sampleBytes = m_format.bytesPerSample();
    const int channels = m_format.channelCount();
    // A format without a frame size or channels produces nothing and keeps none of the bytes.
    if (frameBytes <= 0 || channels <= 0)
        return;
    // Bytes left over from the last call go first, so a frame split across calls is read whole.
    // For example, 10 bytes of stereo Int16 (4 bytes a frame) give 2 frames and keep 2 bytes.
    m_partial.append(bytes.data(), bytes.size());
    const qsizetype frames = m_partial.size() / frameBytes;
    m_mono.resize(static_cast<std::size_t>(frames));
    const char* data = m_partial.constData();
    for (qsizetype frame = 0; frame < frames; ++frame) {
        float sum = 0.0f;
        for (int channel = 0; channel < channels; ++channel)
            sum += readSample(data + frame * frameBytes + channel * sampleBytes, m_format.sampleFormat());
        // For example, left 0.5 and right -0.5 average to 0.
        m_mono[static_cast<std::size_t>(frame)] = sum / static_cast<float>(channels);
    }
    m_partial.remove(0, frames * frameBytes);
    // process appends, so the scratch buffer is emptied before each chunk.
    m_resampled.clear();
    m_resampler.process(m_mono, m_resampled);
    output.reserve(output.size() + m_resampled.size());
    for (const float value : m_resampled)
        output.push_back(toInt16(value));
}

PlaybackConverter::PlaybackConverter(const QAudioFormat& deviceFormat)
    : m_format(deviceFormat)
    , m_resampler(AudioFormat::sampleRate, deviceFormat.sampleRate()) {
}

void PlaybackConverter::convert(std::span<const std::int16_t> samples, QByteArray& output) {
    const int frameBytes = m_format.bytesPerFrame();
    const int sampleBytes = m_format.bytesPerSample();
    const int channels = m_format.channelCount();
    if (frameBytes <= 0 || channels <= 0)
        return;
    m_mono.resize(samples.size());
    std::transform(samples.begin(), samples.end(), m_mono.begin(),
                   [](std::int16_t sample) { return static_cast<float>(sample) / 32768.0f; });
    m_resampled.clear();
    m_resampler.process(m_mono, m_resampled);
    const qsizetype start = output.size();
    // The output grows once for every frame and is then filled in place; each resampled value is
    // written to every channel of its frame.
    output.resize(start + static_cast<qsizetype>(m_resampled.size()) * frameBytes);
    char* data = output.data() + start;
    for (const float value : m_resampled) {
        for (int channel = 0; channel < channels; ++channel)
            writeSample(data + channel * sampleBytes, m_format.sampleFormat(), value);
        data += frameBytes;
    }
}

} // namespace tarnwick::media
