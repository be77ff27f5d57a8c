// SPDX-License-Identifier: MIT
// Cameras: what watching 1 and 4 cameras (640x360 at 20 pictures a second) costs the client (CPU
// share of one core, PSS and pictures shown a second, the client in a process of its own), with
// LiveKit's Python SDK watching the same cameras in the same run as the reference. A LiveKit
// server of its own on free loopback ports; the cameras are Python SDK publishers showing the
// client's test pattern, so both watchers can tell new pictures from repeated ones and count the
// ones they never got.
#include "LiveKitAccess.h"
#include "LiveKitServer.h"
#include "SyntheticSpeakers.h"
#include "Watcher.h"
#include "common/Children.h"
#include "common/Figures.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <cstdio>
#include <optional>

using namespace tarnwick;
using namespace tarnwick::bench;
using tarnwick::test::LiveKitAccess;
using tarnwick::test::LiveKitServer;
using tarnwick::test::SyntheticSpeakers;

namespace {

// This goal is checked only against the 4-camera row.
constexpr double kCpuGoal = 35.0; // % of one core, 4 cameras
// The publishers are asked for this rate, and it is also the target for new pictures per camera.
// With kShownShare at 0.97, at least 19.4 new pictures a second per camera must arrive.
constexpr int kFrameRate = 20;
// Every picture shown: at least this share of the sent rate arrives, and no more than this share
// of the pictures is skipped.
constexpr double kShownShare = 0.97;
constexpr double kMissedShare = 0.01;
// This is the wait for each publisher's "showing" line and for the watcher's subscriptions.
constexpr int kJoinWaitMs = 60000;
// A watching process gets its media token from its environment, which other users cannot read.
constexpr auto kTokenVariable = "TARNWICK_BENCH_CAMERA_TOKEN";

/// A watcher's "shown MS FRAMES DISTINCT MISSED" line.
struct Shown {
    // All four fields are cumulative since the watcher started, not per second.
    qint64 ms = 0;
    qint64 frames = 0;
    qint64 distinct = 0;
    qint64 missed = 0;
};

// Only a line with exactly five space-separated fields that starts with "shown" is accepted. A
// field that is not a number reads as 0.
std::optional<Shown> parseShown(const QByteArray& line) {
    const QList<QByteArray> fields = line.split(' ');
    if (fields.size() != 5 || fields[0] != "shown")
        return std::nullopt;
    return Shown{fields[1].toLongLong(), fields[2].toLongLong(), fields[3].toLongLong(),
                 fields[4].toLongLong()};
}

struct Cost {
    // Every figure in a Cost stays zero when failure is set.
    double cpuPercent = 0; ///< of one core
    double pssMib = 0;
    double framesPerCamera = 0;   ///< pictures handed to the sinks, a second per camera
    double distinctPerCamera = 0; ///< new ones among them
    // This is missed / (distinct + missed). It is 1.0 when neither count grew, so a silent watcher
    // fails the goal.
    double missedShare = 0;       ///< pictures skipped, of those sent
    QStringList sizes;            ///< the picture sizes received
    QString failure;
    // This is empty when the process exited with code 0 on request.
    QString ending; ///< how the process ended when terminated, unless cleanly
};

/// Reads the child's lines so far, noting the sizes; the last "shown" line among them, if any.
std::optional<Shown> drain(QProcess& child, QByteArray& said, QStringList& sizes) {
    // When several reports are waiting, the last one wins. Every line is also appended to said, so
    // failure messages can quote the recent output. Sizes are kept without duplicates.
    std::optional<Shown> last;
    while (child.canReadLine()) {
        const QByteArray line = child.readLine().trimmed();
        said += line + ' ';
        if (auto shown = parseShown(line))
            last = shown;
        else if (line.startsWith("size ") && !sizes.contains(QString::fromLatin1(line.mid(5))))
            sizes << QString::fromLatin1(line.mid(5));
    }
    return last;
}

/// A watching process: started, waited for until it has subscribed to `cameras` cameras, then
/// measured over `measureMs` after `settleMs`.
Cost measureProcess(const QString& program, const QStringList& arguments, const QString& token, int cameras,
                    int settleMs, int measureMs) {
    Cost cost;
    QProcess child;
    // The token travels through the environment rather than the argument list.
    if (!startWithToken(child, program, arguments, kTokenVariable, token)) {
        cost.failure = QStringLiteral("did not start");
        return cost;
    }
    QByteArray said;
    const int subscribed =
        waitForSubscribed(child, cameras, kJoinWaitMs, said, [&cost](const QByteArray& line) {
            if (line.startsWith("size ") && !cost.sizes.contains(QString::fromLatin1(line.mid(5))))
                cost.sizes << QString::fromLatin1(line.mid(5));
        });
    if (subscribed < cameras) {
        // The message quotes at most the last 200 bytes of what the child said.
        cost.failure = QStringLiteral("subscribed to %1 of %2 (%3)")
                           .arg(subscribed)
                           .arg(cameras)
                           .arg(QString::fromLocal8Bit(said.right(200)));
    } else {
        pause(settleMs);
        // The baseline is the latest report printed during the settle time.
        const std::optional<Shown> first = drain(child, said, cost.sizes);
        // This blocks for measureMs while an event loop runs. The child's lines accumulate in the
        // meantime and are read afterwards.
        const std::optional<Usage> usage = measureUsage(child.processId(), measureMs);
        // The report of the second that ends the window.
        pause(1100);
        const std::optional<Shown> last = drain(child, said, cost.sizes);
        if (!usage) {
            cost.failure = QStringLiteral("the process went away while measured");
        } else if (!first || !last || last->ms <= first->ms) {
            cost.failure =
                QStringLiteral("no pictures reported (%1)").arg(QString::fromLocal8Bit(said.right(200)));
        } else {
            cost.cpuPercent = usage->cpuPercent;
            cost.pssMib = usage->pssMib;
            // Rates use the watcher's own report clock, not the CPU window. For example, first ms
            // 4000 with frames 80 and last ms 15000 with frames 880, at 4 cameras, give 800 / 11 /
            // 4 ≈ 18.2 a second per camera.
            const double shownSeconds = static_cast<double>(last->ms - first->ms) / 1000.0;
            cost.framesPerCamera = static_cast<double>(last->frames - first->frames) / shownSeconds / cameras;
            const auto distinct = static_cast<double>(last->distinct - first->distinct);
            cost.distinctPerCamera = distinct / shownSeconds / cameras;
            const auto missed = static_cast<double>(last->missed - first->missed);
            // For example, 880 new pictures and 8 missed give 8 / 888 ≈ 0.9 % skipped.
            cost.missedShare = distinct + missed > 0 ? missed / (distinct + missed) : 1.0;
        }
    }
    // The child is ended on every path, including after a failure.
    cost.ending = endChild(child);
    return cost;
}

void printCost(int cameras, const char* who, const Cost& cost) {
    // The line shows the failure and ending texts last, and both are empty on success.
    std::printf("  %d camera(s): %-10s %5.1f %% of a core, %6.1f MiB PSS, %5.1f pictures/s per camera "
                "(%5.1f new), %4.1f %% skipped, sizes %s %s %s\n",
                cameras, who, cost.cpuPercent, cost.pssMib, cost.framesPerCamera, cost.distinctPerCamera,
                100.0 * cost.missedShare, qPrintable(cost.sizes.join(u' ')), qPrintable(cost.failure),
                qPrintable(cost.ending));
    std::fflush(stdout);
}

bool everyPictureShown(const Cost& cost) {
    // All three must hold: no failure, new pictures per camera of at least 0.97 × 20 = 19.4 a
    // second, and at most 1 % skipped.
    return cost.failure.isEmpty() && cost.distinctPerCamera >= kShownShare * kFrameRate &&
           cost.missedShare <= kMissedShare;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Cameras: the cost of watching 1 and 4 cameras, against the Python SDK."));
    parser.addHelpOption();
    const QCommandLineOption watch(QStringLiteral("watch"),
                                   QStringLiteral("(inside) run the watching client"), QStringLiteral("url"));
    const QCommandLineOption settle(QStringLiteral("settle-ms"), QStringLiteral("wait after joining"),
                                    QStringLiteral("ms"), QStringLiteral("4000"));
    const QCommandLineOption window(QStringLiteral("measure-ms"), QStringLiteral("measuring window"),
                                    QStringLiteral("ms"), QStringLiteral("10000"));
    const QCommandLineOption noReference(QStringLiteral("no-reference"),
                                         QStringLiteral("skip the Python SDK reference"));
    parser.addOptions({watch, settle, window, noReference});
    parser.process(app);

    // This same executable is the watching client when started with --watch. The parent starts it
    // that way with the token in the environment.
    if (parser.isSet(watch))
        return runWatcher(parser.value(watch), qEnvironmentVariable(kTokenVariable));

    // A value that is not a number yields 0.
    const int settleMs = parser.value(settle).toInt();
    const int measureMs = parser.value(window).toInt();
    QElapsedTimer total;
    total.start();
    std::printf("Cameras (load average at the start %s)\n", qPrintable(loadAverage()));
    // Exit code 2 means the setup could not run. Code 1 is kept for measurements that failed or
    // missed a goal.
    if (!LiveKitServer::available() || !SyntheticSpeakers::available()) {
        std::fprintf(stderr, "bench-camera: %s\n",
                     qPrintable(!LiveKitServer::available() ? LiveKitServer::missingMessage()
                                                            : SyntheticSpeakers::missingMessage()));
        return 2;
    }
    LiveKitServer server;
    if (!server.start()) {
        std::fprintf(stderr, "bench-camera: %s\n", qPrintable(server.failure()));
        return 2;
    }
    LiveKitAccess access(server);
    const QString url = server.url().toString();

    struct Row {
        int cameras;
        Cost client;
        std::optional<Cost> reference;
    };
    std::vector<Row> rows;
    // Each camera count gets its own room, so the two rounds share no participants.
    for (const int count : {1, 4}) {
        const QString room = QStringLiteral("bench-camera-%1").arg(count);
        QStringList tokens;
        // There is one publisher identity per camera, named "camera-N".
        for (int i = 0; i < count; ++i)
            tokens << access.token(room, QStringLiteral("camera-%1").arg(i), false, true);
        SyntheticSpeakers cameras;
        bool showing = cameras.start(server.url(), tokens, true,
                                     {QStringLiteral("--camera"), QStringLiteral("--no-microphone"),
                                      QStringLiteral("--camera-fps"), QString::number(kFrameRate)});
        // The publishers are waited for one after another, and the wait stops at the first one
        // that does not report showing in time.
        for (int i = 0; showing && i < count; ++i)
            showing = cameras.waitForLine(QStringLiteral("camera-%1: showing").arg(i), kJoinWaitMs);
        if (!showing) {
            std::fprintf(stderr, "bench-camera: %d cameras did not all show:\n%s\n", count,
                         cameras.output().right(2000).constData());
            return 1;
        }
        Row row{count, {}, std::nullopt};
        // The client is measured by running this executable again, as a separate watching process.
        row.client =
            measureProcess(QCoreApplication::applicationFilePath(), {QStringLiteral("--watch"), url},
                           access.token(room, QStringLiteral("client"), false), count, settleMs, measureMs);
        printCost(count, "client", row.client);
        // The reference joins the same room afterwards, while the same publishers are still
        // showing.
        if (!parser.isSet(noReference)) {
            row.reference = measureProcess(SyntheticSpeakers::python(),
                                           {QStringLiteral(TARNWICK_BENCH_CAMERA_DIR "/reference-watcher.py"),
                                            QStringLiteral("--url"), url},
                                           access.token(room, QStringLiteral("reference"), false), count,
                                           settleMs, measureMs);
            printCost(count, "Python SDK", *row.reference);
        }
        // The publishers are stopped before the next round's room is set up.
        cameras.stop();
        rows.push_back(row);
    }

    int failures = 0;
    // The settle and measuring times are printed in whole seconds, truncated.
    std::printf("\nWatching cameras (640x360 at %d pictures a second each; %d s settle, %d s measured):\n",
                kFrameRate, settleMs / 1000, measureMs / 1000);
    std::printf("  %-8s %11s %10s %13s %9s %15s %9s %13s\n", "cameras", "client CPU", "client PSS",
                "client new/s", "skipped", "Python SDK CPU", "SDK PSS", "SDK new/s");
    for (const Row& row : rows) {
        std::printf("  %-8d %9.1f %% %6.1f MiB %13.1f %7.1f %%", row.cameras, row.client.cpuPercent,
                    row.client.pssMib, row.client.distinctPerCamera, 100.0 * row.client.missedShare);
        if (row.reference)
            std::printf(" %13.1f %% %5.1f MiB %13.1f", row.reference->cpuPercent, row.reference->pssMib,
                        row.reference->distinctPerCamera);
        std::printf("\n");
        // Only client failures count here. A failed reference is printed but does not change the
        // exit code.
        failures += row.client.failure.isEmpty() ? 0 : 1;
    }
    // The rows are always the 1-camera and then the 4-camera round, since a round that cannot
    // start returns early.
    const Row& four = rows.back();
    const bool cpuMet = four.client.failure.isEmpty() && four.client.cpuPercent <= kCpuGoal;
    bool shownMet = true;
    // The pictures-shown goal must hold for both rows.
    for (const Row& row : rows)
        shownMet = shownMet && everyPictureShown(row.client);
    std::printf("  goal, 4 cameras at most %.0f %% of one core: %s\n", kCpuGoal, verdict(cpuMet));
    std::printf(
        "  goal, every picture shown (at least %.0f %% of %d a second new, at most %.0f %% skipped): %s\n",
        100.0 * kShownShare, kFrameRate, 100.0 * kMissedShare, verdict(shownMet));
    for (const Row& row : rows) {
        // A ratio is printed only when the reference succeeded with a nonzero CPU share.
        if (row.reference && row.reference->failure.isEmpty() && row.reference->cpuPercent > 0)
            std::printf("  client / Python SDK, %d camera(s): CPU %.2f, PSS %.2f\n", row.cameras,
                        row.client.cpuPercent / row.reference->cpuPercent,
                        row.client.pssMib / row.reference->pssMib);
    }
    failures += (cpuMet ? 0 : 1) + (shownMet ? 0 : 1);
    std::printf("\nCamera case took %.0f s; load average at the end %s\n",
                static_cast<double>(total.elapsed()) / 1000.0, qPrintable(loadAverage()));
    // The exit code is 0 only when every client measurement succeeded and both goals were met.
    return failures == 0 ? 0 : 1;
}
