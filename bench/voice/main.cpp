// SPDX-License-Identifier: MIT
// Voice: what receiving 1, 5 and 20 speakers costs the client (CPU share of one core and PSS, the
// client in a process of its own), with LiveKit's Python SDK receiving the same 20 as the
// reference; then mouth-to-ear latency between two clients on loopback. A LiveKit server of its
// own on free loopback ports, synthetic speakers playing tones, and the null sound devices of
// scripts/pulse-null.
#include "Latency.h"
#include "Listener.h"
#include "LiveKitAccess.h"
#include "LiveKitServer.h"
#include "PulseNull.h"
#include "SyntheticSpeakers.h"
#include "common/Children.h"
#include "common/Figures.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <cstdio>
#include <functional>
#include <optional>

using namespace tarnwick;
using namespace tarnwick::bench;
using tarnwick::test::LiveKitAccess;
using tarnwick::test::LiveKitServer;
using tarnwick::test::SyntheticSpeakers;
namespace pulse = tarnwick::test::pulse;

namespace {

// The CPU and PSS goals are judged on the 20-speaker row only.
constexpr double kCpuGoal = 15.0; // % of one core, 20 speakers
constexpr double kPssGoalMib = 150.0;
constexpr double kLatencyGoalMs = 150.0;
// The same limit bounds both the speakers' start and each listener's subscriptions.
constexpr int kJoinWaitMs = 60000;
// A receiving process gets its media token from its environment, which other users cannot read.
constexpr auto kTokenVariable = "TARNWICK_BENCH_VOICE_TOKEN";

// An empty failure means both figures were measured; otherwise they stay 0.
struct Cost {
    double cpuPercent = 0; ///< of one core
    double pssMib = 0;
    QString failure;
    QString ending; ///< how the process ended when terminated, unless cleanly
};

/// A receiving process: started, waited for until it has subscribed to `speakers` tracks (it says
/// "subscribed N"), then measured over `measureMs` after `settleMs`.
Cost measureProcess(const QString& program, const QStringList& arguments, const QString& token, int speakers,
                    int settleMs, int measureMs) {
    // Starts the process, waits for its subscriptions, lets it settle, samples CPU and PSS over
    // the window, and always ends the child before returning.
    Cost cost;
    QProcess child;
    // The token travels in the environment variable rather than on the command line.
    if (!startWithToken(child, program, arguments, kTokenVariable, token)) {
        cost.failure = QStringLiteral("did not start");
        return cost;
    }
    QByteArray said;
    // Returns the highest count the child announced; `said` collects its output so that a
    // shortfall can quote its last 200 characters.
    const int subscribed = waitForSubscribed(child, speakers, kJoinWaitMs, said);
    if (subscribed < speakers) {
        cost.failure = QStringLiteral("subscribed to %1 of %2 (%3)")
                           .arg(subscribed)
                           .arg(speakers)
                           .arg(QString::fromLocal8Bit(said.right(200)));
    } else {
        // The settle pause keeps the joining work out of the measured window.
        pause(settleMs);
        if (const auto usage = measureUsage(child.processId(), measureMs)) {
            cost.cpuPercent = usage->cpuPercent;
            cost.pssMib = usage->pssMib;
        } else {
            cost.failure = QStringLiteral("the process went away while measured");
        }
        // Discards whatever the child printed while it was being measured.
        child.readAll();
    }
    // Reached on every path after a successful start, so a child that fell short of its
    // subscriptions is ended too.
    cost.ending = endChild(child);
    return cost;
}

} // namespace

// Runs either as the listener child (with --listen) or as the bench: it checks the sound devices
// and tools, starts its own LiveKit server, measures one room per speaker count, then latency,
// prints tables and exits 1 if any goal or measurement failed.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Voice: the cost of receiving 1, 5 and 20 speakers, "
                                                    "against the Python SDK, and mouth-to-ear latency."));
    parser.addHelpOption();
    const QCommandLineOption listen(
        QStringLiteral("listen"), QStringLiteral("(inside) run the receiving client"), QStringLiteral("url"));
    const QCommandLineOption settle(QStringLiteral("settle-ms"), QStringLiteral("wait after joining"),
                                    QStringLiteral("ms"), QStringLiteral("3000"));
    const QCommandLineOption window(QStringLiteral("measure-ms"), QStringLiteral("CPU measuring window"),
                                    QStringLiteral("ms"), QStringLiteral("10000"));
    const QCommandLineOption burstCount(QStringLiteral("bursts"), QStringLiteral("latency bursts"),
                                        QStringLiteral("n"), QStringLiteral("24"));
    const QCommandLineOption noReference(QStringLiteral("no-reference"),
                                         QStringLiteral("skip the Python SDK reference"));
    parser.addOptions({listen, settle, window, burstCount, noReference});
    parser.process(app);

    // The bench starts this same binary again with --listen for each measured client; the token
    // comes from the environment variable, never from argv.
    if (parser.isSet(listen))
        return runListener(parser.value(listen), qEnvironmentVariable(kTokenVariable));

    // toInt() yields 0 for text that is not a number, which means no settle pause and an empty
    // window.
    const int settleMs = parser.value(settle).toInt();
    const int measureMs = parser.value(window).toInt();
    QElapsedTimer total;
    total.start();
    std::printf("Voice (load average at the start %s)\n", qPrintable(loadAverage()));
    // ensure() reports success with an empty string.
    if (const QString failure = pulse::ensure(); !failure.isEmpty()) {
        std::fprintf(stderr, "bench-voice: %s\n", qPrintable(failure));
        return 2;
    }
    // Exit code 2 marks a setup that cannot run at all, apart from 1 for measurements that failed
    // or missed a goal.
    if (!LiveKitServer::available() || !SyntheticSpeakers::available()) {
        std::fprintf(stderr, "bench-voice: %s\n",
                     qPrintable(!LiveKitServer::available() ? LiveKitServer::missingMessage()
                                                            : SyntheticSpeakers::missingMessage()));
        return 2;
    }
    LiveKitServer server;
    if (!server.start()) {
        std::fprintf(stderr, "bench-voice: %s\n", qPrintable(server.failure()));
        return 2;
    }
    LiveKitAccess access(server);
    const QString url = server.url().toString();
    int failures = 0;

    struct Row {
        int speakers;
        Cost client;
        std::optional<Cost> reference;
    };
    std::vector<Row> rows;
    // Each count gets its own room name, so speakers from an earlier count never share the room
    // being measured.
    for (const int count : {1, 5, 20}) {
        const QString room = QStringLiteral("bench-voice-%1").arg(count);
        QStringList tokens;
        // Speakers get tokens that may publish; every listener below gets a receive-only token.
        for (int i = 0; i < count; ++i)
            tokens << access.token(room, QStringLiteral("speaker-%1").arg(i), true);
        SyntheticSpeakers speakers;
        // Every speaker talks all the time: the most a room can send.
        if (!speakers.start(server.url(), tokens, true,
                            {QStringLiteral("--pause-min"), QStringLiteral("0"),
                             QStringLiteral("--pause-max"), QStringLiteral("0")}) ||
            !speakers.waitForSpeaking(count, kJoinWaitMs)) {
            std::fprintf(stderr, "bench-voice: %d speakers did not all speak:\n%s\n", count,
                         speakers.output().right(2000).constData());
            // Speakers that cannot all speak end the bench at once, so every row pushed below
            // holds a real client measurement.
            return 1;
        }
        Row row{count, {}, std::nullopt};
        row.client =
            measureProcess(QCoreApplication::applicationFilePath(), {QStringLiteral("--listen"), url},
                           access.token(room, QStringLiteral("client"), false), count, settleMs, measureMs);
        std::printf("  %2d speakers: client %5.1f %% of a core, %6.1f MiB PSS %s %s\n", count,
                    row.client.cpuPercent, row.client.pssMib, qPrintable(row.client.failure),
                    qPrintable(row.client.ending));
        // The Python SDK reference is measured only in the 20-speaker room, against the same
        // running speakers.
        if (count == 20 && !parser.isSet(noReference)) {
            row.reference = measureProcess(SyntheticSpeakers::python(),
                                           {QStringLiteral(TARNWICK_BENCH_VOICE_DIR "/reference-listener.py"),
                                            QStringLiteral("--url"), url},
                                           access.token(room, QStringLiteral("reference"), false), count,
                                           settleMs, measureMs);
            std::printf("  %2d speakers: Python SDK %5.1f %% of a core, %6.1f MiB PSS %s %s\n", count,
                        row.reference->cpuPercent, row.reference->pssMib, qPrintable(row.reference->failure),
                        qPrintable(row.reference->ending));
        }
        std::fflush(stdout);
        // Speakers stop before the next, larger room starts, so their load does not add up across
        // rows.
        speakers.stop();
        rows.push_back(row);
    }

    // Latency runs after all the cost rows, in a room of its own, so the listener processes and
    // speakers are already gone.
    const LatencyFigures latency =
        measureLatency(url, access.token(QStringLiteral("bench-voice-latency"), QStringLiteral("a"), true),
                       access.token(QStringLiteral("bench-voice-latency"), QStringLiteral("b"), false),
                       parser.value(burstCount).toInt());

    std::printf("\nReceiving speakers (tones, all speaking at once; %d s settle, %d s measured):\n",
                settleMs / 1000, measureMs / 1000);
    std::printf("  %-10s %12s %10s %18s %12s\n", "speakers", "client CPU", "client PSS", "Python SDK CPU",
                "SDK PSS");
    for (const Row& row : rows) {
        std::printf("  %-10d %10.1f %% %6.1f MiB", row.speakers, row.client.cpuPercent, row.client.pssMib);
        if (row.reference)
            std::printf(" %16.1f %% %8.1f MiB", row.reference->cpuPercent, row.reference->pssMib);
        std::printf("\n");
        // Only the client's own failures count here; a failed reference is printed but not
        // counted.
        failures += row.client.failure.isEmpty() ? 0 : 1;
    }
    // The loop runs 1, 5, 20 and either pushes a row or returns, so the last row is always the
    // 20-speaker one.
    const Row& twenty = rows.back();
    // A failed measurement leaves the figures at 0, so it is also counted as a missed goal rather
    // than passing.
    const bool cpuMet = twenty.client.failure.isEmpty() && twenty.client.cpuPercent <= kCpuGoal;
    const bool pssMet = twenty.client.failure.isEmpty() && twenty.client.pssMib <= kPssGoalMib;
    std::printf("  goal, 20 speakers at most %.0f %% of one core: %s\n", kCpuGoal, verdict(cpuMet));
    std::printf("  goal, 20 speakers at most %.0f MiB PSS: %s\n", kPssGoalMib, verdict(pssMet));
    // The ratios print only when the reference measured a CPU share above 0; for example, client
    // 6.0 % against reference 12.0 % gives a CPU ratio of 0.50.
    if (twenty.reference && twenty.reference->failure.isEmpty() && twenty.reference->cpuPercent > 0)
        std::printf("  client / Python SDK, 20 speakers: CPU %.2f, PSS %.2f\n",
                    twenty.client.cpuPercent / twenty.reference->cpuPercent,
                    twenty.client.pssMib / twenty.reference->pssMib);
    failures += (cpuMet ? 0 : 1) + (pssMet ? 0 : 1);

    std::printf("\nMouth to ear, A's microphone to B's speaker on loopback (%d bursts):\n", latency.bursts);
    // A run in which no burst was heard counts as a failure even without a failure message.
    if (!latency.failure.isEmpty() || latency.calibrated.empty()) {
        std::printf(
            "  not measured: %s\n",
            qPrintable(latency.failure.isEmpty() ? QStringLiteral("no burst was heard") : latency.failure));
        ++failures;
    } else {
        const auto print = [](const char* what, const std::vector<double>& values) {
            const Spread s = spreadOf(values);
            std::printf("  %-36s p50 %6.1f  p95 %6.1f  min %6.1f  max %6.1f ms (%d)\n", what, s.median, s.p95,
                        s.min, s.max, s.count);
        };
        print("raw (handed to the player -> heard)", latency.raw);
        print("measuring path (player -> monitor)", latency.path);
        print("calibrated (fed -> heard)", latency.calibrated);
        // A quarter of the calibrated bursts, at least one: 24 bursts give 6, 3 give 1. Comparing
        // the first and last quarters shows whether latency drifts over the run.
        const std::size_t quarter = std::max<std::size_t>(1, latency.calibrated.size() / 4);
        print("  first quarter of the bursts",
              std::vector<double>(latency.calibrated.begin(), latency.calibrated.begin() + quarter));
        print("  last quarter of the bursts",
              std::vector<double>(latency.calibrated.end() - quarter, latency.calibrated.end()));
        print("B's playout alone (port -> heard)", latency.playout);
        // The goal is judged on the median of the calibrated figures, not on p95 or on the raw
        // ones.
        const bool met = spreadOf(latency.calibrated).median <= kLatencyGoalMs;
        std::printf("  goal, calibrated p50 at most %.0f ms: %s\n", kLatencyGoalMs, verdict(met));
        failures += met ? 0 : 1;
    }
    std::printf("\nVoice case took %.0f s; load average at the end %s\n",
                static_cast<double>(total.elapsed()) / 1000.0, qPrintable(loadAverage()));
    // Exits 0 only when every measurement succeeded and every goal was met.
    return failures == 0 ? 0 : 1;
}
