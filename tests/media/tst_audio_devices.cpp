// SPDX-License-Identifier: MIT
#include "Goertzel.h"
#include "PulseNull.h"
#include "foundation/i18n/Translator.h"
#include "media/audio/AudioDsp.h"
#include "media/audio/QtAudioInput.h"
#include "media/audio/QtAudioOutput.h"

#include <QTest>
#include <QThread>
#include <chrono>
#include <thread>

using namespace tarnwick;
using namespace tarnwick::media;
using namespace tarnwick::test;

namespace {

// The ceiling for every QTRY wait in this file.
constexpr int kWaitMs = 8000;
// A tenth of a second at 48 kHz; it is the window used for every tone and RMS reading.
constexpr std::size_t kTenthOfASecond = 4800;
// A tone that is not there: a real one here is 0.2 to 0.4; a glitch of a loaded machine in the
// sound (a dropped block) smears a little of the others over every frequency.
constexpr double kAbsent = 0.02;

// Waits for another `count` samples, so that a window read afterwards holds only what came after
// the moment of the call.
#define WAIT_FOR_MORE(samplesSize, count)                                                                    \
    do {                                                                                                     \
        const std::size_t waitedFrom = (samplesSize);                                                        \
        QTRY_VERIFY_WITH_TIMEOUT((samplesSize) >= waitedFrom + (count), kWaitMs);                            \
    } while (false)

// The latest count samples, or all of them while fewer exist.
std::span<const std::int16_t> lastOf(const std::vector<std::int16_t>& samples, std::size_t count) {
    return std::span(samples).last(std::min(count, samples.size()));
}

// Remote participants talking: a thread of their own pushes their sound in real time, 10 ms at a
// time, as the engine does; the speakers' announcements of what they played are collected.
class Speakers {
public:
    // A participant id and the frequency of the tone it sends.
    struct Voice {
        QString id;
        double hz;
    };

    // With output as the context object, the lambda runs in output's thread, and m_onOwnThread
    // stays true only if every played announcement arrived there.
    Speakers(QtAudioOutput& output, std::vector<Voice> voices)
        : m_output(output) {
        QObject::connect(&output, &AudioOutput::played, &output,
                         [this](std::span<const std::int16_t> samples) {
                             m_frameSizes.push_back(samples.size());
                             m_played.insert(m_played.end(), samples.begin(), samples.end());
                             m_onOwnThread = m_onOwnThread && QThread::currentThread() == m_output.thread();
                         });
        // Members are destroyed in reverse order, so this last-declared jthread goes first: it
        // requests stop and joins before the vectors it touches through the output disappear.
        m_talking = std::jthread([this, voices = std::move(voices)](std::stop_token stop) {
            auto next = std::chrono::steady_clock::now();
            // offset advances 480 per tick, so each voice's sine continues in phase from one push
            // to the next.
            for (std::size_t offset = 0; !stop.stop_requested(); offset += 480) {
                for (const Voice& voice : voices)
                    m_output.push(voice.id, sine(voice.hz, 0.4, 480, offset));
                // Sleeping until an absolute deadline rather than for a fixed time means a late
                // tick is followed by a shorter sleep, so the pushes keep real time.
                next += std::chrono::milliseconds(10);
                std::this_thread::sleep_until(next);
            }
        });
    }

    const std::vector<std::int16_t>& played() const { return m_played; }
    // Also true when nothing was played yet, since all_of holds over an empty range.
    bool framesAreTenMilliseconds() const {
        return std::ranges::all_of(m_frameSizes, [](std::size_t size) { return size == 480; });
    }
    bool onOwnThread() const { return m_onOwnThread; }

private:
    QtAudioOutput& m_output;
    std::vector<std::int16_t> m_played;
    std::vector<std::size_t> m_frameSizes;
    bool m_onOwnThread = true;
    std::jthread m_talking;
};

} // namespace

class AudioDevicesTest : public QObject {
    Q_OBJECT

    Translator m_translator{Translations::builtIn()};

private slots:
    // pulse::ensure() returns an empty string on success, otherwise the problem to report.
    void initTestCase() {
        // Before anything reaches Qt Multimedia, which picks its server once.
        const QString problem = pulse::ensure();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // English is chosen because missingMicrophoneIsNotFound compares the English message text.
        m_translator.setLanguage(Language::En);
    }

    void microphoneCapturesGainAndLevel() {
        QtAudioInput input(m_translator);
        std::vector<std::int16_t> captured;
        std::vector<std::size_t> frameSizes;
        connect(&input, &AudioInput::frame, this, [&](std::span<const std::int16_t> samples) {
            frameSizes.push_back(samples.size());
            captured.insert(captured.end(), samples.begin(), samples.end());
        });
        QVERIFY(input.start(pulse::micA).has_value());
        QVERIFY(input.running());
        // The microphone must open in the engine format itself, so no conversion is involved in
        // what follows.
        QCOMPARE(input.deviceFormat(), engineAudioFormat());

        // Nothing plays into the microphone yet: silence, level 0.
        QTRY_VERIFY_WITH_TIMEOUT(captured.size() >= 2 * kTenthOfASecond, kWaitMs);
        // After 0.2 s of capture, the latest tenth must be exact digital zero, not just quiet.
        QCOMPARE(rootMeanSquare(lastOf(captured, kTenthOfASecond)), 0.0);
        QCOMPARE(input.level(), 0.0);

        // A 0.2-amplitude 440 Hz tone for five seconds into microphone A's feed.
        const auto tone = pulse::playTone(pulse::micAFeed, 440, 0.2, 5.0);
        QTRY_VERIFY_WITH_TIMEOUT(
            std::abs(toneAmplitude(lastOf(captured, kTenthOfASecond), 440) - 0.2) < 0.005, kWaitMs);
        const auto before = lastOf(captured, kTenthOfASecond);
        QVERIFY(toneAmplitude(before, 1000) < kAbsent);
        const double levelBefore = input.level();
        // A sine of peak 0.2 has RMS 0.2/√2 ≈ 0.141, which is −17.0 dBFS, or a level of about
        // 0.717 on the 60 dB scale.
        QVERIFY2(std::abs(levelBefore - levelOfRms(0.2 / std::sqrt(2.0))) < 0.01,
                 qPrintable(QString::number(levelBefore)));
        const double rmsBefore = rootMeanSquare(before);

        // Gain 2 doubles the sound once it has moved there (0.1 s is five time constants).
        input.setGain(2.0);
        // Counting from here, the first tenth after the change is skipped while the gain settles,
        // and the next tenth is measured.
        const std::size_t changedAt = captured.size();
        QTRY_VERIFY_WITH_TIMEOUT(captured.size() >= changedAt + 2 * kTenthOfASecond, kWaitMs);
        const auto after =
            std::span<const std::int16_t>(captured).subspan(changedAt + kTenthOfASecond, kTenthOfASecond);
        // The RMS ratio must be 2 within 0.03. The level check that follows expects 20·log10 2 ≈
        // 6.02 dB more, which is about 0.100 on the 60 dB scale.
        QVERIFY2(std::abs(rootMeanSquare(after) / rmsBefore - 2.0) < 0.03,
                 qPrintable(QString::number(rootMeanSquare(after) / rmsBefore)));
        // The level is measured after the gain: 6 dB more.
        QVERIFY2(std::abs(input.level() - levelBefore - 20 * std::log10(2.0) / 60) < 0.01,
                 qPrintable(QString::number(input.level())));

        QVERIFY(!frameSizes.empty());
        // Every delivered frame is 10 ms, that is, 480 samples.
        QVERIFY(std::ranges::all_of(frameSizes, [](std::size_t size) { return size == 480; }));

        input.stop();
        QVERIFY(!input.running());
        // The level drops to zero as soon as capture stops.
        QCOMPARE(input.level(), 0.0);
    }

    void microphoneSwitchesDevices() {
        QtAudioInput input(m_translator);
        std::vector<std::int16_t> captured;
        connect(&input, &AudioInput::frame, this, [&](std::span<const std::int16_t> samples) {
            captured.insert(captured.end(), samples.begin(), samples.end());
        });
        const auto toneA = pulse::playTone(pulse::micAFeed, 440, 0.3, 4.0);
        const auto toneB = pulse::playTone(pulse::micBFeed, 1000, 0.3, 4.0);
        // The default device is microphone A.
        QVERIFY(input.start(QStringLiteral("default")).has_value());
        QTRY_VERIFY_WITH_TIMEOUT(
            std::abs(toneAmplitude(lastOf(captured, kTenthOfASecond), 440) - 0.3) < 0.005, kWaitMs);
        QVERIFY(toneAmplitude(lastOf(captured, kTenthOfASecond), 1000) < kAbsent);

        // Calling start() again while running switches the device without a stop() in between.
        QVERIFY(input.start(pulse::micB).has_value());
        QTRY_VERIFY_WITH_TIMEOUT(
            std::abs(toneAmplitude(lastOf(captured, kTenthOfASecond), 1000) - 0.3) < 0.005, kWaitMs);
        QVERIFY(toneAmplitude(lastOf(captured, kTenthOfASecond), 440) < kAbsent);
    }

    void missingMicrophoneIsNotFound() {
        QtAudioInput input(m_translator);
        const Result<void> started = input.start(QStringLiteral("no-such-microphone"));
        QVERIFY(!started.has_value());
        // A missing device reports a code, an error kind and the translated message.
        QCOMPARE(started.error().code, std::optional(QStringLiteral("MIC_NOT_FOUND")));
        QCOMPARE(started.error().kind, ErrorKind::NotFound);
        QCOMPARE(started.error().message,
                 QStringLiteral("No microphone found. Plug one in or pick another device in Settings."));
        QVERIFY(!input.running());
        QCOMPARE(input.level(), 0.0);
    }

    void speakersMixParticipantsAtTheirVolumes() {
        // Records speaker B's monitor, which is what actually reached that device.
        pulse::Recorder speakerB(pulse::monitorOf(pulse::speakerB));
        QVERIFY(speakerB.started());
        QtAudioOutput output(m_translator);
        // Volumes are set before the voices start pushing, so bob is muted in the very first mix.
        output.setVolume(QStringLiteral("alice"), 1.0);
        output.setVolume(QStringLiteral("bob"), 0.0);
        // Pushing begins at construction, before output.start(), so samples arrive before the
        // device is open.
        Speakers speakers(output, {{QStringLiteral("alice"), 440}, {QStringLiteral("bob"), 1000}});
        QVERIFY(output.start(pulse::speakerB).has_value());

        // What reached the device, read back from it: once the start-up has passed, alice's tone
        // whole and nothing of bob's.
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(toneAmplitude(speakerB.latest(kTenthOfASecond), 440) - 0.4) < 0.01,
                                 kWaitMs);
        // Once the alice tone holds at 0.4, the same tenth must carry no 1000 Hz.
        const auto heard = speakerB.latest(kTenthOfASecond);
        QVERIFY2(toneAmplitude(heard, 1000) < kAbsent,
                 qPrintable(QString::number(toneAmplitude(heard, 1000))));
        // And what was announced as played (the echo canceller's reference) is the same mix.
        QTRY_VERIFY_WITH_TIMEOUT(
            std::abs(toneAmplitude(lastOf(speakers.played(), kTenthOfASecond), 440) - 0.4) < 0.01, kWaitMs);
        QVERIFY(toneAmplitude(lastOf(speakers.played(), kTenthOfASecond), 1000) < kAbsent);
        // The played signal announces whole 10 ms frames only.
        QVERIFY(speakers.framesAreTenMilliseconds());
        QVERIFY(speakers.onOwnThread());

        // Volumes change while playing.
        output.setVolume(QStringLiteral("alice"), 0.0);
        // Bob's tone at 0.4 × 0.5 is expected to reach 0.2 on the device.
        output.setVolume(QStringLiteral("bob"), 0.5);
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(toneAmplitude(speakerB.latest(kTenthOfASecond), 1000) - 0.2) < 0.01,
                                 kWaitMs);
        QVERIFY(toneAmplitude(speakerB.latest(kTenthOfASecond), 440) < kAbsent);
    }

    void speakersSwitchDevicesWhilePlaying() {
        pulse::Recorder speakerA(pulse::monitorOf(pulse::speakerA));
        pulse::Recorder speakerB(pulse::monitorOf(pulse::speakerB));
        QVERIFY(speakerA.started() && speakerB.started());
        QtAudioOutput output(m_translator);
        Speakers speakers(output, {{QStringLiteral("alice"), 440}});
        QVERIFY(output.start(pulse::speakerB).has_value());
        QTRY_VERIFY_WITH_TIMEOUT(toneAmplitude(speakerB.latest(kTenthOfASecond), 440) > 0.35, kWaitMs);
        // Waiting for a fresh tenth ensures speaker A's window was recorded entirely while B was
        // the one playing.
        WAIT_FOR_MORE(speakerA.samples().size(), kTenthOfASecond);
        QVERIFY(toneAmplitude(speakerA.latest(kTenthOfASecond), 440) < kAbsent);

        // The default device is speaker A.
        QVERIFY(output.start(QString()).has_value());
        QTRY_VERIFY_WITH_TIMEOUT(toneAmplitude(speakerA.latest(kTenthOfASecond), 440) > 0.35, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(toneAmplitude(speakerB.latest(kTenthOfASecond), 440) < kAbsent, kWaitMs);
    }

    void missingSpeakersFail() {
        QtAudioOutput output(m_translator);
        const Result<void> started = output.start(QStringLiteral("no-such-speaker"));
        QVERIFY(!started.has_value());
        QCOMPARE(started.error().kind, ErrorKind::NotFound);
        // A failed start leaves the output stopped.
        QVERIFY(!output.running());
    }
};

QTEST_GUILESS_MAIN(AudioDevicesTest)
#include "tst_audio_devices.moc"
