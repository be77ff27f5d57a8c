// SPDX-License-Identifier: MIT
#include "Latency.h"

#include "PulseNull.h"
#include "foundation/i18n/Translator.h"
#include "media/audio/QtAudioInput.h"
#include "media/audio/QtAudioOutput.h"
#include "media/livekit/LiveKitMediaClient.h"
#include "media/voice/VoiceClient.h"

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <span>

namespace tarnwick::bench {

namespace {

using namespace tarnwick::media;
namespace pulse = tarnwick::test::pulse;

// Samples per second of all recordings and bursts, so one millisecond is 48 samples.
constexpr int kRate = 48000;
constexpr int kSpacingMs = 1500; // latency up to about 1.4 s stays inside its own burst's window
// At 48 kHz a burst is 48000 * 120 / 1000 = 5760 samples, which is twelve 480-sample frames.
constexpr int kBurstMs = 120;
constexpr double kBurstHz = 700.0;
// Wait used for B receiving A's microphone track.
constexpr int kWaitMs = 30000;

// Polls done every 5 ms inside a nested event loop, so parec output and engine signals are handled
// while waiting. Returns false on timeout. A predicate that is always false turns it into a plain
// wait of ms.
bool waitUntil(const std::function<bool()>& done, int ms) {
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

/// parec on a source, with each sample placed on `clock`: sample k was captured at
/// origin + k / rate, the origin being the earliest any delivery allows (delivery only adds delay).
class TimedRecorder {
public:
    // parec starts at construction and samples are gathered on each readyRead. Callers check
    // started before relying on the recording.
    TimedRecorder(const QString& source, const QElapsedTimer& clock)
        : m_clock(clock) {
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { collect(); });
        m_process.start(QStringLiteral("parec"),
                        QStringList{QStringLiteral("--record"), QStringLiteral("--device=") + source,
                                    QStringLiteral("--latency-msec=10")} +
                            pulse::rawArguments());
    }
    // Kills parec and reaps it before the members go away.
    ~TimedRecorder() {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    TimedRecorder(const TimedRecorder&) = delete;
    TimedRecorder& operator=(const TimedRecorder&) = delete;

    bool started() { return m_process.waitForStarted(5000); }
    double nowMs() const { return static_cast<double>(m_clock.nsecsElapsed()) / 1e6; }
    // Clock time the recording reaches so far. For example, 48000 samples from an origin of 100 ms
    // cover up to 1100 ms.
    double coveredUntilMs() const {
        return m_origin + static_cast<double>(m_samples.size()) * 1000.0 / kRate;
    }

    /// When the first sample of [fromMs, toMs) at or above `share` of that stretch's peak was
    /// captured; none when the peak stays below `floor` (full-scale units).
    std::optional<double> onsetMs(double fromMs, double toMs, double share, double floor) const {
        // Converts clock ms to a sample index clamped to [0, size], so a window beyond the
        // recording shrinks instead of reading past the end.
        const auto index = [this](double ms) {
            const double at = (ms - m_origin) * kRate / 1000.0;
            return static_cast<std::size_t>(std::clamp(at, 0.0, static_cast<double>(m_samples.size())));
        };
        const std::size_t from = index(fromMs);
        const std::size_t to = index(toMs);
        int peak = 0;
        for (std::size_t i = from; i < to; ++i)
            peak = std::max(peak, std::abs(static_cast<int>(m_samples[i])));
        // The threshold is relative to the window's own peak. With a peak of 16000 and share 0.3,
        // the onset is the first sample with magnitude at least 4800.
        if (peak < floor)
            return std::nullopt;
        const double threshold = share * peak;
        for (std::size_t i = from; i < to; ++i)
            if (std::abs(static_cast<int>(m_samples[i])) >= threshold)
                return m_origin + static_cast<double>(i) * 1000.0 / kRate;
        // Reached for an empty window, where no sample meets the threshold.
        return std::nullopt;
    }

    /// Writes the samples (s16le) and, beside them, the origin in ms; for looking at a run.
    void save(const QString& path) const {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(reinterpret_cast<const char*>(m_samples.data()),
                       static_cast<qint64>(m_samples.size() * sizeof(std::int16_t)));
        QFile origin(path + QStringLiteral(".origin"));
        if (origin.open(QIODevice::WriteOnly))
            origin.write(QByteArray::number(m_origin, 'f', 3));
    }

private:
    // Moves only whole 16-bit samples and keeps an odd trailing byte for the next read. Samples
    // delivered at time t cannot have been captured later than t minus their duration, so the
    // origin is the minimum of that over all deliveries. For example, 4800 samples arriving at 250
    // ms put the origin at 150 ms or earlier.
    void collect() {
        const double arrived = nowMs();
        m_bytes.append(m_process.readAllStandardOutput());
        const qsizetype whole = m_bytes.size() / 2;
        const std::size_t start = m_samples.size();
        m_samples.resize(start + static_cast<std::size_t>(whole));
        std::memcpy(m_samples.data() + start, m_bytes.constData(), static_cast<std::size_t>(whole) * 2);
        m_bytes.remove(0, whole * 2);
        m_origin = std::min(m_origin, arrived - static_cast<double>(m_samples.size()) * 1000.0 / kRate);
    }

    const QElapsedTimer& m_clock;
    QProcess m_process;
    QByteArray m_bytes;
    std::vector<std::int16_t> m_samples;
    // Starts at the largest double, so the first delivery sets the origin.
    double m_origin = std::numeric_limits<double>::max();
};

// One voice participant. subscribed counts the remote microphone tracks it has been given.
struct Client {
    Translator translator{Translations::builtIn()};
    std::unique_ptr<VoiceClient> voice;
    int subscribed = 0;

    Client() {
        auto input = std::make_unique<QtAudioInput>(translator);
        auto output = std::make_unique<QtAudioOutput>(translator);
        auto engine = std::make_unique<livekit::LiveKitMediaClient>(*input, *output);
        // The input and output are constructed before the engine, which is built from references
        // to them. They then become the engine's QObject children, so they live exactly as long as
        // the engine.
        input.release()->setParent(engine.get());
        output.release()->setParent(engine.get());
        QObject::connect(engine.get(), &MediaClient::trackSubscribed, [this](const RemoteTrack& track) {
            subscribed += track.source == TrackSource::Microphone ? 1 : 0;
        });
        voice = std::make_unique<VoiceClient>(std::move(engine));
    }
};

/// The playout side alone: a speakers port fed as the engine feeds it (10 ms frames on a clock),
/// silence with a burst every spacing, recorded from the speaker's monitor.
std::vector<double> measurePlayout(int bursts) {
    // Returns no delays if the speaker port or parec cannot be started.
    Translator translator{Translations::builtIn()};
    QtAudioOutput output(translator);
    if (!output.start(pulse::speakerB))
        return {};
    QElapsedTimer clock;
    clock.start();
    TimedRecorder heard(pulse::monitorOf(pulse::speakerB), clock);
    if (!heard.started())
        return {};
    const auto burst = tarnwick::test::sine(kBurstHz, 0.5 * 32767, kRate * kBurstMs / 1000);
    const std::vector<std::int16_t> silence(kRate / 100);
    const QString who = QStringLiteral("probe");
    // Frame k is pushed when its 10 ms are due; bursts start on whole frames.
    const int framesPerBurst = kSpacingMs / 10;
    // One extra spacing of silence follows the last burst, so its onset window is fully recorded.
    const int frames = (bursts + 1) * framesPerBurst;
    std::vector<double> startedAt;
    // The first frame is due 500 ms ahead, which gives parec time to start delivering.
    const double origin = heard.nowMs() + 500;
    for (int k = 0; k < frames; ++k) {
        const double due = origin + k * 10.0;
        waitUntil([&] { return heard.nowMs() >= due; }, 1000);
        const int inBurst = k % framesPerBurst;
        // Frames 0 to 11 of each spacing carry the burst: 11 * 480 = 5280 is below 5760 samples,
        // while 12 * 480 is not.
        const bool bursting = k / framesPerBurst < bursts && inBurst * 480 < static_cast<int>(burst.size());
        // The start time is taken after the wait, when the burst's first frame is actually pushed.
        if (bursting && inBurst == 0)
            startedAt.push_back(heard.nowMs());
        output.push(who, bursting ? std::span<const std::int16_t>(burst).subspan(inBurst * 480, 480)
                                  : std::span<const std::int16_t>(silence));
    }
    // Waits until the recording covers every pushed frame, or gives up after 3 s.
    waitUntil([&] { return heard.coveredUntilMs() >= origin + frames * 10.0; }, 3000);
    output.stop();
    std::vector<double> delays;
    for (double at : startedAt)
        if (const auto onset = heard.onsetMs(at - 20, at + kSpacingMs - 20, 0.3, 0.01 * 32767))
            delays.push_back(*onset - at);
    return delays;
}

QString describe(const AppError& error) {
    return error.message + QStringLiteral(" (") + error.cause + QStringLiteral(")");
}

} // namespace

LatencyFigures measureLatency(const QString& url, const QString& tokenA, const QString& tokenB, int bursts) {
    LatencyFigures figures;
    // Measures playout first, with half the bursts and at least 4; for example, 10 bursts gives 5.
    figures.playout = measurePlayout(std::max(4, bursts / 2));
    Client a;
    Client b;
    // Each step is awaited synchronously. The first failure is recorded and returned; playout is
    // already filled in.
    if (auto done = QCoro::waitFor(a.voice->connect(url, tokenA, true, false)); !done) {
        figures.failure = QStringLiteral("A did not connect: ") + describe(done.error());
        return figures;
    }
    if (auto done = QCoro::waitFor(b.voice->connect(url, tokenB, false, false)); !done) {
        figures.failure = QStringLiteral("B did not connect: ") + describe(done.error());
        return figures;
    }
    if (auto done = QCoro::waitFor(b.voice->setDevice(DeviceKind::AudioOutput, pulse::speakerB)); !done) {
        figures.failure = QStringLiteral("B's speaker: ") + describe(done.error());
        return figures;
    }
    if (auto done = QCoro::waitFor(a.voice->setMicEnabled(true, pulse::micA)); !done) {
        figures.failure = QStringLiteral("A's microphone: ") + describe(done.error());
        return figures;
    }
    // Waits until B has subscribed to A's microphone before any burst is sent.
    if (!waitUntil([&] { return b.subscribed > 0; }, kWaitMs)) {
        figures.failure = QStringLiteral("B never received A's microphone");
        return figures;
    }

    QElapsedTimer clock;
    clock.start();
    // fed records what is played into A's microphone feed, and heard records B's speaker. Both use
    // one clock, so their onsets can be compared.
    TimedRecorder fed(pulse::monitorOf(pulse::micAFeed), clock);
    TimedRecorder heard(pulse::monitorOf(pulse::speakerB), clock);
    if (!fed.started() || !heard.started()) {
        figures.failure = QStringLiteral("parec did not start");
        return figures;
    }
    // A second for the engine's audio processing and the receiving jitter buffer to settle.
    waitUntil([] { return false; }, 1000);

    const auto burst = tarnwick::test::sine(kBurstHz, 0.5 * 32767, kRate * kBurstMs / 1000);
    std::vector<double> handedAt;
    std::vector<std::unique_ptr<pulse::Playing>> players;
    // The first burst is due 200 ms ahead.
    const double first = fed.nowMs() + 200;
    for (int i = 0; i < bursts; ++i) {
        const double due = first + i * kSpacingMs;
        waitUntil([&] { return fed.nowMs() >= due; }, kSpacingMs * 2);
        // The hand-off time is read just before the burst is handed to the player.
        handedAt.push_back(fed.nowMs());
        players.push_back(pulse::play(pulse::micAFeed, burst));
        // Players that are done go, so only a few run at a time.
        if (players.size() > 3)
            players.erase(players.begin());
    }
    // The recordings must cover one spacing past the last burst, since that is the end of its
    // widest onset window.
    const double end = handedAt.back() + kSpacingMs;
    waitUntil([&] { return fed.coveredUntilMs() >= end && heard.coveredUntilMs() >= end; }, 5000);

    // If the environment variable names a directory, both recordings and the hand-off times are
    // written there.
    if (const QString keep = qEnvironmentVariable("TARNWICK_BENCH_VOICE_KEEP"); !keep.isEmpty()) {
        fed.save(keep + QStringLiteral("/fed.raw"));
        heard.save(keep + QStringLiteral("/heard.raw"));
        QFile times(keep + QStringLiteral("/handed.txt"));
        if (times.open(QIODevice::WriteOnly))
            for (double at : handedAt)
                times.write(QByteArray::number(at, 'f', 3) + '\n');
    }
    // bursts counts attempts. The three vectors only hold bursts where both onsets were found, so
    // they can be shorter.
    figures.bursts = bursts;
    for (double at : handedAt) {
        // The fed burst is full-scale 0.5; what B plays went through A's gain control, so its
        // onset is taken against its own peak.
        const auto fedOnset = fed.onsetMs(at - 20, at + kSpacingMs - 100, 0.5, 0.2 * 32767);
        const auto heardOnset = heard.onsetMs(at - 20, at + kSpacingMs - 20, 0.3, 0.01 * 32767);
        if (!fedOnset || !heardOnset)
            continue;
        // For example, a fed onset 15 ms and a heard onset 215 ms after hand-off give raw 215,
        // path 15 and calibrated 200. Calibrated leaves out the delay before the burst reaches the
        // feed.
        figures.raw.push_back(*heardOnset - at);
        figures.path.push_back(*fedOnset - at);
        figures.calibrated.push_back(*heardOnset - *fedOnset);
    }
    // Both clients are closed before they are destroyed at return.
    a.voice->close();
    b.voice->close();
    return figures;
}

} // namespace tarnwick::bench
