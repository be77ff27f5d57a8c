// SPDX-License-Identifier: MIT
// Cold start of the client to the first frame of the main window showing rooms from the local
// service, and the memory it holds once idle; in the same run, the same for a browser page that
// fetches and shows the same zones and rooms, as the reference. Every sample is a fresh process
// with empty storage (a fresh profile for the browser).
#include "PageSample.h"
#include "Sample.h"
#include "devservice/launch/DevServiceProcess.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

using namespace tarnwick;

namespace {

// Client figures parsed from the child's stdout. A zero means the matching line was never seen.
struct Measure {
    qint64 startMs = 0;
    qint64 rssKib = 0;
    qint64 pssKib = 0;
};

// Starts this same executable in sample mode, so each measurement is a fresh process. stderr
// passes through and stdout is parsed. The clock starts before child.start, so process start-up
// counts toward startMs.
std::optional<Measure> sampleOnce(const QUrl& origin, int idleMs) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--sample"), origin.toString(), QString::number(idleMs)});
    Measure measure;
    // Keeps reading while lines arrive within 60 s of each other or full lines are still buffered.
    // It stops early once the memory line has been parsed.
    while (child.waitForReadyRead(60000) || child.canReadLine()) {
        while (child.canReadLine()) {
            const QList<QByteArray> words = child.readLine().trimmed().split(' ');
            if (words.value(0) == "first-frame")
                measure.startMs = clock.elapsed();
            else if (words.value(0) == "memory" && words.size() == 3) {
                measure.rssKib = words[1].toLongLong();
                measure.pssKib = words[2].toLongLong();
            }
        }
        // The memory line is the last thing the child prints before quitting, so there is nothing
        // more to wait for.
        if (measure.rssKib > 0)
            break;
    }
    // Gives the child time to exit. A QProcess destroyed while its process is running kills it.
    child.waitForFinished(10000);
    // A missing "first-frame" or "memory" line, for example when the child crashed or timed out,
    // fails the whole run.
    if (measure.startMs == 0 || measure.rssKib == 0)
        return std::nullopt;
    return measure;
}

// Upper median: with an even count it takes the higher middle value, so {10, 20, 30, 40} gives 30.
qint64 median(std::vector<qint64> values) {
    std::ranges::sort(values);
    return values[values.size() / 2];
}

double mib(qint64 kib) {
    return static_cast<double>(kib) / 1024.0;
}

} // namespace

int main(int argc, char* argv[]) {
    // Child mode for sampleOnce, which always passes exactly three arguments. runSample creates
    // its own QGuiApplication, so this check must come before QCoreApplication is built.
    if (argc == 4 && std::strcmp(argv[1], "--sample") == 0)
        return bench::runSample(argc, argv, QUrl(QString::fromLocal8Bit(argv[2])), std::atoi(argv[3]));

    QCoreApplication app(argc, argv);
    QCommandLineParser options;
    options.setApplicationDescription(
        QStringLiteral("Cold start and idle memory of the Tarnwick client, against a browser page"));
    options.addHelpOption();
    options.addOption({QStringLiteral("runs"), QStringLiteral("Fresh starts to measure."),
                       QStringLiteral("n"), QStringLiteral("5")});
    options.addOption({QStringLiteral("idle-ms"), QStringLiteral("Idle time before memory is read."),
                       QStringLiteral("ms"), QStringLiteral("3000")});
    options.addOption({QStringLiteral("no-page"), QStringLiteral("Measure the client only.")});
    options.process(app);
    // runs is at least 1, so the vectors passed to median, min and max are never empty. A
    // non-numeric value parses as 0 and becomes 1.
    const int runs = std::max(1, options.value(QStringLiteral("runs")).toInt());
    const int idleMs = std::max(0, options.value(QStringLiteral("idle-ms")).toInt());
    const bool withPage = !options.isSet(QStringLiteral("no-page"));
    if (withPage && !bench::browserAvailable()) {
        std::fprintf(stderr,
                     "chromium is not installed (scripts/bench installs it); --no-page skips the page\n");
        return 1;
    }
    bench::adoptOrphans();

    const devservice::DevServiceProcess service({QStringLiteral("--seed"), QStringLiteral("1")});
    // An empty origin means the service process did not come up. The service stays alive until
    // main returns.
    if (service.origin().isEmpty()) {
        std::fprintf(stderr, "the local service did not start\n");
        return 1;
    }
    const QUrl origin(service.origin());
    // One PageHost serves every page sample; it listens from construction.
    bench::PageHost pageHost(origin);

    // Each vector gets one entry per successful run. A failed run ends the program, so all the
    // vectors have the same length.
    std::vector<qint64> starts, rss, pss, pageStarts, pagePss;
    for (int run = 1; run <= runs; ++run) {
        const auto measure = sampleOnce(origin, idleMs);
        if (!measure) {
            std::fprintf(stderr, "run %d did not reach a filled home screen\n", run);
            return 1;
        }
        std::printf("run %d: client filled after %lld ms, idle RSS %.1f MiB, PSS %.1f MiB\n", run,
                    measure->startMs, mib(measure->rssKib), mib(measure->pssKib));
        std::fflush(stdout);
        starts.push_back(measure->startMs);
        rss.push_back(measure->rssKib);
        pss.push_back(measure->pssKib);
        // With --no-page, only the client is sampled.
        if (!withPage)
            continue;
        const auto page = bench::samplePage(pageHost, idleMs);
        if (!page) {
            std::fprintf(stderr, "run %d: the page did not report a frame with the rooms\n", run);
            return 1;
        }
        std::printf("run %d: page   filled after %lld ms, idle PSS %.1f MiB over %d processes\n", run,
                    page->startMs, mib(page->pssKib), page->processes);
        std::fflush(stdout);
        pageStarts.push_back(page->startMs);
        pagePss.push_back(page->pssKib);
    }
    std::printf(
        "cold start to a filled home screen: client median %lld ms (min %lld, max %lld) over %d runs\n",
        median(starts), std::ranges::min(starts), std::ranges::max(starts), runs);
    std::printf("idle memory after %d ms: client median RSS %.1f MiB, PSS %.1f MiB\n", idleMs,
                mib(median(rss)), mib(median(pss)));
    if (!withPage)
        return 0;
    std::printf("cold start to a page showing the rooms: median %lld ms (min %lld, max %lld)\n",
                median(pageStarts), std::ranges::min(pageStarts), std::ranges::max(pageStarts));
    std::printf("idle memory of the page's processes after %d ms: median PSS %.1f MiB\n", idleMs,
                mib(median(pagePss)));
    // A ratio above 1 means the client was slower or larger than the page. For example, 600 ms
    // against 400 ms gives 1.50.
    std::printf("ratio client/page: start-up %.2f, idle PSS %.2f\n",
                static_cast<double>(median(starts)) / static_cast<double>(median(pageStarts)),
                static_cast<double>(median(pss)) / static_cast<double>(median(pagePss)));
    return 0;
}
