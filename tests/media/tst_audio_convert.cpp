// SPDX-License-Identifier: MIT
#include "Goertzel.h"
#include "media/audio/AudioConvert.h"

#include <QTest>
#include <cmath>
#include <cstring>
#include <numbers>

using namespace tarnwick::media;
using tarnwick::test::sine;
using tarnwick::test::toneAmplitude;

namespace {

// Only the rate, the channel count and the sample format are set; everything else keeps
// QAudioFormat's defaults.
QAudioFormat formatOf(int rate, int channels, QAudioFormat::SampleFormat sampleFormat) {
    QAudioFormat format;
    format.setSampleRate(rate);
    format.setChannelCount(channels);
    format.setSampleFormat(sampleFormat);
    return format;
}

// What a device in `format` would deliver for a tone: `left` on the first channel, `right` on the
// others.
QByteArray deviceBytes(const QAudioFormat& format, double hz, double left, double right, double seconds) {
    // The frame count truncates: 44100 Hz for 0.5 s gives 22050 frames.
    const int frames = static_cast<int>(format.sampleRate() * seconds);
    // Starts zeroed; each sample is copied into its slot at frame × bytesPerFrame + channel ×
    // bytesPerSample. For float stereo, frame 3, channel 1 lands at 3 × 8 + 4 = 28.
    QByteArray bytes(qsizetype(frames) * format.bytesPerFrame(), '\0');
    for (int i = 0; i < frames; ++i) {
        const double wave = std::sin(2.0 * std::numbers::pi * hz * i / format.sampleRate());
        for (int channel = 0; channel < format.channelCount(); ++channel) {
            const double value = wave * (channel == 0 ? left : right);
            char* at =
                bytes.data() + qsizetype(i) * format.bytesPerFrame() + channel * format.bytesPerSample();
            switch (format.sampleFormat()) {
            case QAudioFormat::UInt8: {
                // Unsigned 8-bit centres on 128: a value of 0.5 gives lround(63.5) = 64, stored as
                // 192.
                const auto v = static_cast<std::uint8_t>(std::lround(value * 127.0) + 128);
                std::memcpy(at, &v, 1);
                break;
            }
            case QAudioFormat::Int16: {
                const auto v = static_cast<std::int16_t>(std::lround(value * 32767.0));
                std::memcpy(at, &v, 2);
                break;
            }
            case QAudioFormat::Int32: {
                const auto v = static_cast<std::int32_t>(std::lround(value * 2147483647.0));
                std::memcpy(at, &v, 4);
                break;
            }
            // Float, and any other format not listed above, is written as a 32-bit float.
            default: {
                const auto v = static_cast<float>(value);
                std::memcpy(at, &v, 4);
                break;
            }
            }
        }
    }
    return bytes;
}

// The settled part: the start holds the filters' run-in.
std::span<const std::int16_t> settled(const std::vector<std::int16_t>& samples) {
    // Drops the first 480 samples, or all of them when there are fewer.
    return std::span(samples).subspan(std::min<std::size_t>(480, samples.size()));
}

} // namespace

// Lets addColumn and QFETCH carry QAudioFormat::SampleFormat in the data tables.
Q_DECLARE_METATYPE(QAudioFormat::SampleFormat)

class AudioConvertTest : public QObject {
    Q_OBJECT

private slots:
    // The rows cover upsampling, downsampling, a ratio that is not whole, and equal rates.
    void resamplingKeepsPitchAndLength_data() {
        QTest::addColumn<int>("inputRate");
        QTest::addColumn<int>("outputRate");
        QTest::newRow("44.1 kHz up") << 44100 << 48000;
        QTest::newRow("16 kHz up") << 16000 << 48000;
        QTest::newRow("96 kHz down") << 96000 << 48000;
        QTest::newRow("48 kHz down to 44.1 kHz") << 48000 << 44100;
        QTest::newRow("same rate") << 48000 << 48000;
    }
    void resamplingKeepsPitchAndLength() {
        QFETCH(int, inputRate);
        QFETCH(int, outputRate);
        // inputRate samples of a 440 Hz tone at half scale, that is, one second at the input rate.
        const std::vector<std::int16_t> tone =
            sine(440, 0.5, static_cast<std::size_t>(inputRate), 0, inputRate);
        std::vector<float> input(tone.size());
        // Divided by 32768 into the float range the Resampler takes.
        std::transform(tone.begin(), tone.end(), input.begin(), [](std::int16_t s) { return s / 32768.0f; });

        Resampler whole(inputRate, outputRate);
        std::vector<float> once;
        whole.process(input, once);
        // Fed in uneven pieces it must give the very same stream.
        Resampler pieces(inputRate, outputRate);
        std::vector<float> chunked;
        std::span<const float> rest(input);
        // Piece sizes go 1, 8, 15, … rising by 7 and wrapping after 997 (995 → 1002 → 12), so the
        // chunk edges fall at many different phases of the rate ratio.
        for (std::size_t piece = 1; !rest.empty(); piece = piece % 997 + 7) {
            const std::size_t take = std::min(piece, rest.size());
            pieces.process(rest.first(take), chunked);
            rest = rest.subspan(take);
        }
        // Exact equality: whatever state the Resampler keeps between calls must make the output
        // independent of how the input was cut.
        QCOMPARE(chunked, once);

        // Interpolation waits for the next input sample: the last few outputs come with the next chunk.
        const double lag = std::ceil(double(outputRate) / inputRate) + 1;
        QVERIFY2(std::abs(static_cast<double>(once.size()) - outputRate) <= lag,
                 qPrintable(QString::number(once.size())));
        std::vector<std::int16_t> output(once.size());
        std::transform(once.begin(), once.end(), output.begin(),
                       [](float v) { return static_cast<std::int16_t>(std::lround(v * 32768.0f)); });
        // The first 480 outputs are skipped as run-in at every output rate.
        const auto body = std::span<const std::int16_t>(output).subspan(480);
        QVERIFY2(std::abs(toneAmplitude(body, 440, outputRate) - 0.5) < 0.02,
                 qPrintable(QString::number(toneAmplitude(body, 440, outputRate))));
        // A wrong ratio moves the pitch: 44.1 kHz input taken as 48 kHz would put the tone near
        // 440 × 48000 / 44100 ≈ 479 Hz, which this check catches.
        QVERIFY(toneAmplitude(body, 480, outputRate) < 0.02);
    }

    void captureFromDeviceFormats_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<QAudioFormat::SampleFormat>("sampleFormat");
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("right");
        QTest::addColumn<double>("amplitude");
        // amplitude is the expected mono result, with channels averaged: 0.6 on one of two
        // channels and silence on the other gives 0.3.
        QTest::newRow("engine format passes") << 48000 << 1 << QAudioFormat::Int16 << 0.5 << 0.0 << 0.5;
        QTest::newRow("float stereo 44.1 kHz") << 44100 << 2 << QAudioFormat::Float << 0.5 << 0.5 << 0.5;
        QTest::newRow("one channel of two is half") << 48000 << 2 << QAudioFormat::Int16 << 0.6 << 0.0 << 0.3;
        QTest::newRow("int32 mono") << 48000 << 1 << QAudioFormat::Int32 << 0.25 << 0.0 << 0.25;
        QTest::newRow("uint8 16 kHz") << 16000 << 1 << QAudioFormat::UInt8 << 0.5 << 0.0 << 0.5;
        QTest::newRow("six channels 96 kHz") << 96000 << 6 << QAudioFormat::Float << 0.4 << 0.4 << 0.4;
    }
    void captureFromDeviceFormats() {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(QAudioFormat::SampleFormat, sampleFormat);
        QFETCH(double, left);
        QFETCH(double, right);
        QFETCH(double, amplitude);
        const QAudioFormat format = formatOf(rate, channels, sampleFormat);
        // Half a second of device audio; the 24000 samples expected below are half a second at 48
        // kHz.
        const QByteArray bytes = deviceBytes(format, 440, left, right, 0.5);

        // The loop step of 333 is odd, so for every format wider than one byte the pieces end
        // mid-sample and the converter must carry partial bytes into the next call.
        CaptureConverter converter(format);
        std::vector<std::int16_t> output;
        // Pieces that cut frames and samples in two.
        for (qsizetype at = 0; at < bytes.size(); at += 333)
            converter.convert(QByteArrayView(bytes).sliced(at, std::min<qsizetype>(333, bytes.size() - at)),
                              output);

        // The allowed shortfall in output samples: 96 kHz input gives ceil(0.5) + 1 = 2, and 16
        // kHz gives 4.
        const double lag = std::ceil(48000.0 / rate) + 1;
        QVERIFY2(std::abs(static_cast<double>(output.size()) - 24000) <= lag,
                 qPrintable(QString::number(output.size())));
        const double found = toneAmplitude(settled(output), 440);
        // 8-bit sound is coarse.
        const double tolerance = sampleFormat == QAudioFormat::UInt8 ? 0.03 : 0.01;
        QVERIFY2(std::abs(found - amplitude) < tolerance, qPrintable(QString::number(found)));
    }

    void engineFormatIsExact() {
        // 4800 samples at full amplitude, compared sample for sample, so the engine format must
        // pass through untouched.
        const std::vector<std::int16_t> tone = sine(440, 1.0, 4800);
        CaptureConverter converter(engineAudioFormat());
        std::vector<std::int16_t> output;
        // Two bytes per int16, read as raw bytes in host order, just as a device in that format
        // would deliver them.
        converter.convert(
            QByteArrayView(reinterpret_cast<const char*>(tone.data()), qsizetype(tone.size() * 2)), output);
        QCOMPARE(output, tone);
        // Full-scale extremes survive both ways.
        const std::vector<std::int16_t> extremes = {-32768, 32767, 0, -1, 1};
        QByteArray bytes;
        // Playback into the engine format must be the identity, with −32768 and 32767 coming out
        // unclipped and unscaled.
        PlaybackConverter(engineAudioFormat()).convert(extremes, bytes);
        QCOMPARE(bytes,
                 QByteArray(reinterpret_cast<const char*>(extremes.data()), qsizetype(extremes.size() * 2)));
    }

    void playbackToDeviceFormats_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<QAudioFormat::SampleFormat>("sampleFormat");
        QTest::newRow("float stereo 44.1 kHz") << 44100 << 2 << QAudioFormat::Float;
        QTest::newRow("int16 stereo") << 48000 << 2 << QAudioFormat::Int16;
        QTest::newRow("int32 mono 96 kHz") << 96000 << 1 << QAudioFormat::Int32;
    }
    void playbackToDeviceFormats() {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(QAudioFormat::SampleFormat, sampleFormat);
        const QAudioFormat format = formatOf(rate, channels, sampleFormat);
        // Half a second at the engine rate, fed in 50 pieces of 480.
        const std::vector<std::int16_t> tone = sine(440, 0.5, 24000);
        PlaybackConverter converter(format);
        QByteArray bytes;
        for (std::size_t at = 0; at < tone.size(); at += 480)
            converter.convert(std::span(tone).subspan(at, 480), bytes);

        // The output must hold whole frames only.
        QCOMPARE(bytes.size() % format.bytesPerFrame(), 0);
        // The frame count must land within 2 of half a second at the device rate, such as 22050
        // for 44.1 kHz.
        QVERIFY(std::abs(double(bytes.size() / format.bytesPerFrame()) - rate / 2.0) <= 2);
        // Every channel carries the sound: read the last channel alone.
        QAudioFormat lastChannel = formatOf(rate, 1, sampleFormat);
        QByteArray lastOnly;
        // Starts at the last channel's offset in each frame: for float stereo that is bytes 4, 12,
        // 20, …; for mono it is offset 0, taking every sample.
        for (qsizetype at = (channels - 1) * format.bytesPerSample(); at < bytes.size();
             at += format.bytesPerFrame())
            lastOnly.append(bytes.mid(at, format.bytesPerSample()));
        // Reading the extracted channel back through a one-channel CaptureConverter brings it to
        // engine samples, where toneAmplitude can measure it.
        CaptureConverter back(lastChannel);
        std::vector<std::int16_t> heard;
        back.convert(lastOnly, heard);
        QVERIFY2(std::abs(toneAmplitude(settled(heard), 440) - 0.5) < 0.01,
                 qPrintable(QString::number(toneAmplitude(settled(heard), 440))));
    }
};

QTEST_GUILESS_MAIN(AudioConvertTest)
#include "tst_audio_convert.moc"
