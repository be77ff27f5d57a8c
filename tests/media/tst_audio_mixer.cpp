// SPDX-License-Identifier: MIT
#include "Goertzel.h"
#include "media/audio/AudioMixer.h"

#include <QTest>
#include <numeric>
#include <thread>

using namespace tarnwick::media;
using tarnwick::test::sine;
using tarnwick::test::toneAmplitude;

namespace {

// One mixing frame is 480 samples; the drain test calls 15 frames 150 ms, which makes a frame 10
// ms at 48 000 samples a second.
constexpr std::size_t kFrame = 480;

// Calls mix once per 480-sample slice of the output, the way a device pulling 10 ms at a time
// would. The result holds frames × 480 samples in play order.
std::vector<std::int16_t> mixFrames(AudioMixer& mixer, int frames) {
    std::vector<std::int16_t> out(kFrame * static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        mixer.mix(std::span(out).subspan(static_cast<std::size_t>(i) * kFrame, kFrame));
    return out;
}

} // namespace

class AudioMixerTest : public QObject {
    Q_OBJECT

private slots:
    // The last row checks that volumes outside 0..1 are clamped, so 7 acts as 1 and −3 as 0.
    void volumesScaleEachParticipant_data() {
        QTest::addColumn<double>("aliceVolume");
        QTest::addColumn<double>("bobVolume");
        QTest::newRow("only alice") << 1.0 << 0.0;
        QTest::newRow("only bob") << 0.0 << 1.0;
        QTest::newRow("alice at half") << 0.5 << 1.0;
        QTest::newRow("out of range is clamped") << 7.0 << -3.0;
    }
    // Each participant gets a different tone so their levels can be measured apart. The 9600
    // samples pushed are exactly the 20 frames mixed. For the row "alice at half", 440 Hz is
    // expected at 0.4 × 0.5 = 0.2 and 1000 Hz at 0.4, within 0.005.
    void volumesScaleEachParticipant() {
        QFETCH(double, aliceVolume);
        QFETCH(double, bobVolume);
        AudioMixer mixer;
        mixer.setVolume(QStringLiteral("alice"), aliceVolume);
        mixer.setVolume(QStringLiteral("bob"), bobVolume);
        mixer.push(QStringLiteral("alice"), sine(440, 0.4, 9600));
        mixer.push(QStringLiteral("bob"), sine(1000, 0.4, 9600));
        const std::vector<std::int16_t> out = mixFrames(mixer, 20);
        QVERIFY(std::abs(toneAmplitude(out, 440) - 0.4 * std::clamp(aliceVolume, 0.0, 1.0)) < 0.005);
        QVERIFY(std::abs(toneAmplitude(out, 1000) - 0.4 * std::clamp(bobVolume, 0.0, 1.0)) < 0.005);
    }

    // A participant whose volume was never set plays at full volume (1000 in, 1000 out). After
    // remove, its queue is empty and the mix is silent, but the 0.5 volume set before the removal
    // still applies to the next push: 1000 becomes 500.
    void unsetVolumeIsFullAndRemoveKeepsIt() {
        AudioMixer mixer;
        mixer.push(QStringLiteral("alice"), std::vector<std::int16_t>(960, 1000));
        QCOMPARE(mixFrames(mixer, 1).front(), std::int16_t{1000});

        mixer.setVolume(QStringLiteral("alice"), 0.5);
        mixer.remove(QStringLiteral("alice"));
        QCOMPARE(mixer.queued(QStringLiteral("alice")), 0);
        QCOMPARE(mixFrames(mixer, 1), std::vector<std::int16_t>(kFrame, 0));
        mixer.push(QStringLiteral("alice"), std::vector<std::int16_t>(960, 1000));
        QCOMPARE(mixFrames(mixer, 1).front(), std::int16_t{500});
    }

    // Sums past the int16 range must clamp, not wrap: 30000 − 3 × 30000 = −60000 gives −32768, and
    // 2 × 30000 = 60000 gives 32767.
    void sumSaturates() {
        AudioMixer mixer;
        mixer.push(QStringLiteral("a"), std::vector<std::int16_t>(960, 30000));
        mixer.push(QStringLiteral("b"), std::vector<std::int16_t>(960, -30000));
        mixer.push(QStringLiteral("c"), std::vector<std::int16_t>(960, -30000));
        mixer.push(QStringLiteral("d"), std::vector<std::int16_t>(960, -30000));
        QCOMPARE(mixFrames(mixer, 1).front(), std::int16_t{-32768});
        AudioMixer loud;
        loud.push(QStringLiteral("a"), std::vector<std::int16_t>(960, 30000));
        loud.push(QStringLiteral("b"), std::vector<std::int16_t>(960, 30000));
        QCOMPARE(mixFrames(loud, 1).front(), std::int16_t{32767});
    }

    void jitterBufferWaitsThenPlays() {
        // By these assertions, the first argument is the depth a queue must reach before it plays
        // (960 = two frames). The second caps the queue, as fullQueueDropsTheOldest shows with
        // 4800.
        AudioMixer mixer(960, 9600);
        QCOMPARE(mixFrames(mixer, 1), std::vector<std::int16_t>(kFrame, 0));
        std::vector<std::int16_t> first(kFrame);
        // A ramp 1..480 makes order and position checkable sample by sample.
        std::iota(first.begin(), first.end(), std::int16_t{1});
        mixer.push(QStringLiteral("a"), first);
        // One frame is not enough to start on.
        QCOMPARE(mixFrames(mixer, 1), std::vector<std::int16_t>(kFrame, 0));
        // The held-back frame is kept, not dropped: all 480 samples are still queued.
        QCOMPARE(mixer.queued(QStringLiteral("a")), 480);
        mixer.push(QStringLiteral("a"), std::vector<std::int16_t>(kFrame, 7));
        const std::vector<std::int16_t> out = mixFrames(mixer, 2);
        QCOMPARE(std::vector(out.begin(), out.begin() + 480), first);
        QCOMPARE(out[480], std::int16_t{7});
        // Ran dry: a short arrival waits again instead of playing in bits.
        mixer.push(QStringLiteral("a"), std::vector<std::int16_t>(100, 9));
        QCOMPARE(mixFrames(mixer, 1), std::vector<std::int16_t>(kFrame, 0));
        // Now 1000 samples are queued, past the 960 needed. The three frames mixed hold 1440
        // samples: the 1000 nines, then 440 zeros where the queue ran dry partway through a frame.
        mixer.push(QStringLiteral("a"), std::vector<std::int16_t>(900, 9));
        const std::vector<std::int16_t> resumed = mixFrames(mixer, 3);
        QCOMPARE(std::count(resumed.begin(), resumed.end(), 9), 1000);
        QCOMPARE(std::count(resumed.begin() + 1000, resumed.end(), 0), 440);
    }

    // The cap is 4800 samples, and 7000 are pushed in seven pushes of 1000. Only the newest 4800
    // survive, so playback starts at value 2200 and ends at 6999. The ten frames mixed are exactly
    // those 4800 samples.
    void fullQueueDropsTheOldest() {
        AudioMixer mixer(960, 4800);
        std::vector<std::int16_t> ramp(7000);
        std::iota(ramp.begin(), ramp.end(), std::int16_t{0});
        for (std::size_t at = 0; at < ramp.size(); at += 1000)
            mixer.push(QStringLiteral("a"), std::span(ramp).subspan(at, 1000));
        QCOMPARE(mixer.queued(QStringLiteral("a")), 4800);
        const std::vector<std::int16_t> out = mixFrames(mixer, 10);
        QCOMPARE(out.front(), std::int16_t{7000 - 4800});
        QCOMPARE(out.back(), std::int16_t{6999});
    }

    void aStandingDelayDrains() {
        // 150 ms arrive at once, then sound arrives as fast as it is played: without draining,
        // the 150 ms would stay as delay for good.
        AudioMixer mixer(960, 48000);
        std::int16_t next = 0;
        // Every arriving sample carries the next value of a running counter, so a played value
        // shows how far behind the newest sample it was.
        const auto arrive = [&](std::size_t count) {
            std::vector<std::int16_t> samples(count);
            for (std::int16_t& s : samples)
                s = next++;
            mixer.push(QStringLiteral("a"), samples);
        };
        arrive(15 * kFrame);
        std::int16_t played = 0;
        // Each round adds one frame and plays one frame, so the backlog can only shrink if the
        // mixer trims it.
        for (int frame = 0; frame < 150; ++frame) {
            arrive(kFrame);
            std::vector<std::int16_t> out(kFrame);
            mixer.mix(out);
            played = out.back();
        }
        // The delay is the gap between what arrived last and what was played last.
        const int delay = next - 1 - played;
        // The backlog must settle within one frame of keptDepth.
        QVERIFY2(delay <= AudioMixer::keptDepth + static_cast<int>(kFrame),
                 qPrintable(QString::number(delay)));
        QVERIFY(delay >= AudioMixer::keptDepth - static_cast<int>(kFrame));
        // The sound stays in order: nothing is played twice or backwards.
        QCOMPARE(mixer.queued(QStringLiteral("a")), delay);
    }

    void bigPullsDeepenTheQueues_data() {
        QTest::addColumn<bool>("expectPulls");
        QTest::addColumn<bool>("gaps");
        QTest::newRow("unprepared, a late arrival leaves a gap") << false << true;
        QTest::newRow("prepared, sound flows") << true << false;
    }
    // The row "prepared, sound flows" (expectPulls true) calls expectPulls with the device's pull
    // size. That must raise the start depth above one pull and leave room of at least two more
    // pulls above it. The unprepared row expects neither.
    void bigPullsDeepenTheQueues() {
        QFETCH(bool, expectPulls);
        QFETCH(bool, gaps);
        // The device takes 100 ms at once; between pulls 100 ms arrive on average, unevenly.
        constexpr std::size_t pull = 4800;
        AudioMixer mixer;
        if (expectPulls)
            mixer.expectPulls(int(pull));
        QCOMPARE(mixer.startDepth() > int(pull), expectPulls);
        QCOMPARE(mixer.maxDepth() >= mixer.startDepth() + 2 * int(pull), expectPulls);
        // The arrivals average 10 frames (4800 samples) per round, matching one pull. Rounds of 7
        // or 8 frames fall short and have to be covered from the queue.
        const std::vector<int> arrivals = {9, 11, 8, 12, 10, 7, 13, 10, 9, 11,
                                           9, 11, 8, 12, 10, 7, 13, 10, 9, 11};
        std::vector<std::int16_t> out(pull);
        int silentPulls = 0;
        for (std::size_t round = 0; round < arrivals.size(); ++round) {
            for (int i = 0; i < arrivals[round]; ++i)
                mixer.push(QStringLiteral("a"), std::vector<std::int16_t>(kFrame, 1000));
            mixer.mix(out);
            // The first pulls wait for the queue to fill.
            if (round >= 3)
                silentPulls += std::count(out.begin(), out.end(), 0) > 0;
        }
        QCOMPARE(silentPulls > 0, gaps);
    }

    void pushesFromOtherThreadsAllArrive() {
        // A start depth of 0 plays at once, and a cap of 1 << 22 samples keeps every push, so the
        // sum below can be exact.
        AudioMixer mixer(0, 1 << 22, false);
        constexpr int framesEach = 500;
        auto producer = [&mixer](QString id, std::int16_t value) {
            const std::vector<std::int16_t> frame(kFrame, value);
            for (int i = 0; i < framesEach; ++i)
                mixer.push(id, frame);
        };
        std::thread one(producer, QStringLiteral("one"), std::int16_t{1});
        std::thread two(producer, QStringLiteral("two"), std::int16_t{2});
        std::int64_t heard = 0;
        std::vector<std::int16_t> out(kFrame);
        // The total expected is 500 frames × 480 samples × (1 + 2) = 720000. The spin limit keeps
        // a lost push from hanging the test.
        for (int spins = 0; spins < 100000 && heard < 3LL * framesEach * static_cast<std::int64_t>(kFrame);
             ++spins) {
            mixer.mix(out);
            heard = std::accumulate(out.begin(), out.end(), heard);
        }
        one.join();
        two.join();
        // After both producers finish, 1000 more mixes drain whatever is still queued. Mixing
        // empty queues adds only zeros.
        for (int i = 0; i < 2 * framesEach; ++i) {
            mixer.mix(out);
            heard = std::accumulate(out.begin(), out.end(), heard);
        }
        // An exact total means no sample was lost or counted twice across threads.
        QCOMPARE(heard, 3LL * framesEach * static_cast<std::int64_t>(kFrame));
    }
};

// A core application suffices, since only the mixer is exercised.
QTEST_GUILESS_MAIN(AudioMixerTest)
#include "tst_audio_mixer.moc"
