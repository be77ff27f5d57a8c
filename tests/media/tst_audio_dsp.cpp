// SPDX-License-Identifier: MIT
#include "Goertzel.h"
#include "media/audio/AudioDsp.h"

#include <QTest>
#include <cmath>
#include <vector>

using namespace tarnwick::media;
using tarnwick::test::sine;

class AudioDspTest : public QObject {
    Q_OBJECT

private slots:
    // The rows fit gain = volume/60 × (boost + 50)/60, with each input clamped to 0…100 and the
    // product capped at 4. For example, 90 and 50 give 1.5 × 1.667 = 2.5, and 100 and 100 would
    // give 4.17, capped to 4.
    void micGainFromSettings_data() {
        QTest::addColumn<double>("volume");
        QTest::addColumn<double>("boost");
        QTest::addColumn<double>("gain");
        QTest::newRow("defaults are neutral") << 60.0 << 10.0 << 1.0;
        QTest::newRow("loudest is capped at 4") << 100.0 << 100.0 << 4.0;
        QTest::newRow("silent") << 0.0 << 100.0 << 0.0;
        QTest::newRow("no boost") << 60.0 << 0.0 << 1.0 / 1.2;
        QTest::newRow("half boost") << 90.0 << 50.0 << 2.5;
        QTest::newRow("volume above 100 counts as 100") << 150.0 << 10.0 << 100.0 / 60.0;
        QTest::newRow("negative volume counts as 0") << -5.0 << 10.0 << 0.0;
        QTest::newRow("negative boost counts as 0") << 60.0 << -20.0 << 1.0 / 1.2;
        QTest::newRow("boost above 100 counts as 100") << 30.0 << 200.0 << 0.5 * 2.5;
    }
    void micGainFromSettings() {
        QFETCH(double, volume);
        QFETCH(double, boost);
        QFETCH(double, gain);
        // QCOMPARE on doubles is a fuzzy comparison, so rows like 1/1.2 need not match bit for
        // bit.
        QCOMPARE(micGain(volume, boost), gain);
    }

    void defaultGainIsExactlyOne() {
        // Not merely close: a neutral gain must leave every sample as it was.
        QVERIFY(micGain(60, 10) == 1.0);
        std::vector<std::int16_t> samples = sine(440, 0.9, 960);
        const std::vector<std::int16_t> original = samples;
        GainStage stage(micGain(60, 10));
        stage.process(samples);
        QCOMPARE(samples, original);
    }

    void gainMovesWithTimeConstant_data() {
        QTest::addColumn<int>("samplesAfterChange");
        QTest::addColumn<double>("gain");
        // Moving from 1 toward 2 with a time constant of 960 samples: after n samples the gain is
        // 2 − e^(−n/960), so 960 samples cover 63% of the way and 4800 cover 99%.
        const auto expected = [](int n) {
            return 2.0 - std::exp(-n / 960.0);
        };
        QTest::newRow("first sample barely moves") << 1 << expected(1);
        QTest::newRow("half a time constant") << 480 << expected(480);
        QTest::newRow("one time constant: 63%") << 960 << expected(960);
        QTest::newRow("five time constants: 99%") << 4800 << expected(4800);
    }
    void gainMovesWithTimeConstant() {
        QFETCH(int, samplesAfterChange);
        QFETCH(double, gain);
        GainStage stage(1.0);
        stage.setTarget(2.0);
        // A constant input of 10000 makes the last output 10000 × the gain reached at that sample,
        // with 1 allowed for rounding.
        std::vector<std::int16_t> samples(static_cast<std::size_t>(samplesAfterChange), 10000);
        stage.process(samples);
        QVERIFY2(std::abs(samples.back() - 10000 * gain) <= 1.0,
                 qPrintable(QStringLiteral("%1 vs %2").arg(samples.back()).arg(10000 * gain)));
    }

    void gainArrivesAndStays() {
        GainStage stage(1.0);
        stage.setTarget(0.5);
        std::vector<std::int16_t> samples(48000, 1000);
        stage.process(samples);
        // After 48000 samples, 50 time constants, the current gain must equal the target exactly,
        // so 1000 becomes exactly 500.
        QCOMPARE(stage.current(), 0.5);
        QCOMPARE(samples.back(), std::int16_t{500});
    }

    void chunksMatchOneGo() {
        const std::vector<std::int16_t> input = sine(300, 0.5, 4800);
        GainStage whole(1.0);
        GainStage pieces(1.0);
        whole.setTarget(3.0);
        pieces.setTarget(3.0);
        std::vector<std::int16_t> a = input;
        std::vector<std::int16_t> b = input;
        whole.process(a);
        // Ten pieces of 480 must reproduce the one-go output exactly, so the ramp state carries
        // across calls.
        for (std::size_t at = 0; at < b.size(); at += 480)
            pieces.process(std::span(b).subspan(at, 480));
        QCOMPARE(a, b);
    }

    void gainSaturates_data() {
        QTest::addColumn<int>("input");
        QTest::addColumn<int>("output");
        // At gain 4, 20000 would become 80000 and clamps to 32767, and −80000 clamps to −32768;
        // 8000 gives 32000, which fits.
        QTest::newRow("positive") << 20000 << 32767;
        QTest::newRow("negative") << -20000 << -32768;
        QTest::newRow("fits") << 8000 << 32000;
    }
    void gainSaturates() {
        QFETCH(int, input);
        QFETCH(int, output);
        GainStage stage(4.0);
        std::vector<std::int16_t> samples(4, static_cast<std::int16_t>(input));
        stage.process(samples);
        QCOMPARE(int(samples.back()), output);
    }

    void levelOfRms_data() {
        QTest::addColumn<double>("rms");
        QTest::addColumn<double>("level");
        QTest::newRow("silence") << 0.0 << 0.0;
        // The rows follow level = (20·log10 rms + 60)/60, clamped to 0…1: −60 dBFS and below give
        // 0, and 0.1 gives (−20 + 60)/60 = 2/3.
        QTest::newRow("-60 dBFS") << 0.001 << 0.0;
        QTest::newRow("below -60 dBFS") << 0.00001 << 0.0;
        QTest::newRow("-20 dBFS") << 0.1 << 2.0 / 3.0;
        QTest::newRow("half scale") << 0.5 << (20.0 * std::log10(0.5) + 60.0) / 60.0;
        QTest::newRow("full scale") << 1.0 << 1.0;
        QTest::newRow("above full scale") << 2.0 << 1.0;
        // NaN must map to 0 rather than propagate.
        QTest::newRow("not a number") << std::nan("") << 0.0;
    }
    void levelOfRms() {
        QFETCH(double, rms);
        QFETCH(double, level);
        QVERIFY(std::abs(::tarnwick::media::levelOfRms(rms) - level) < 1e-12);
    }

    void levelWindow_data() {
        QTest::addColumn<std::vector<std::int16_t>>("samples");
        QTest::addColumn<double>("rms");
        // The rows imply a 512-sample window: a 1024-sample burst at 0.5 followed by 511 zeros
        // leaves one loud sample, RMS √(0.25/512) = 0.5/√512, and 512 zeros clear it entirely.
        const std::vector<std::int16_t> loud(1024, 16384);
        std::vector<std::int16_t> burstThen511(loud);
        burstThen511.insert(burstThen511.end(), 511, 0);
        std::vector<std::int16_t> burstThen512(loud);
        burstThen512.insert(burstThen512.end(), 512, 0);
        std::vector<std::int16_t> square(512);
        for (std::size_t i = 0; i < square.size(); ++i)
            square[i] = i % 2 ? std::int16_t{-32768} : std::int16_t{32767};

        QTest::newRow("nothing yet") << std::vector<std::int16_t>{} << 0.0;
        // 256 samples at 0.5 in a 512-sample window give a mean square of 0.25 × 256/512 = 0.125.
        QTest::newRow("half full counts the rest as silence")
            << std::vector<std::int16_t>(256, 16384) << std::sqrt(0.125);
        QTest::newRow("full-scale square") << square << 1.0;
        // The expected RMS takes the sine's peak as 0.5 × 32767 samples read back over 32768,
        // divided by √2.
        QTest::newRow("sine") << sine(1000, 0.5, 4800) << 0.5 * 32767 / 32768 / std::sqrt(2.0);
        QTest::newRow("one loud sample left") << burstThen511 << 0.5 / std::sqrt(512.0);
        QTest::newRow("loud part left the window") << burstThen512 << 0.0;
    }
    void levelWindow() {
        QFETCH(std::vector<std::int16_t>, samples);
        QFETCH(double, rms);
        LevelWindow window;
        // In uneven pieces, as devices deliver.
        std::span<const std::int16_t> rest(samples);
        // Pieces of 1, 4, 13, 40, 121, 364, … samples, cut short at the end.
        for (std::size_t piece = 1; !rest.empty(); piece = piece * 3 + 1) {
            const std::size_t take = std::min(piece, rest.size());
            window.push(rest.first(take));
            rest = rest.subspan(take);
        }
        QVERIFY2(std::abs(window.rms() - rms) < 2e-3, qPrintable(QString::number(window.rms())));
        // level() must be exactly levelOfRms(rms()), not merely close.
        QCOMPARE(window.level(), ::tarnwick::media::levelOfRms(window.rms()));
    }

    void longRunsDoNotDrift() {
        LevelWindow window;
        for (int i = 0; i < 1000; ++i)
            window.push(sine(997, 0.8, 480, static_cast<std::size_t>(i) * 480));
        window.push(std::vector<std::int16_t>(512, 0));
        // After 480000 loud samples and then 512 zeros, exactly 0.0 means nothing left over from
        // earlier samples survives once the window holds only silence.
        QCOMPARE(window.rms(), 0.0);
        QCOMPARE(window.level(), 0.0);
    }

    void meterDisplay() {
        // The display rises at once and otherwise falls by 15% a frame: 0.5 → 0.425 → 0.36125; a
        // level of 0.4 beats that fall and takes over, while 0.3 loses to 0.4 × 0.85 = 0.34.
        LevelDisplay display;
        const std::vector<std::pair<double, double>> frames = {
            {0.5, 0.5},     // rises at once
            {0.0, 0.425},   // falls by 15% a frame
            {0.0, 0.36125}, //
            {0.4, 0.4},     // a level above the fall takes over
            {0.3, 0.34},    // a level below it does not
            {1.0, 1.0},     //
        };
        for (const auto& [level, shown] : frames) {
            QVERIFY(std::abs(display.advance(level) - shown) < 1e-12);
            // advance() returns the same value it stores in shown.
            QVERIFY(std::abs(display.shown - shown) < 1e-12);
        }
    }
};

QTEST_GUILESS_MAIN(AudioDspTest)
#include "tst_audio_dsp.moc"
