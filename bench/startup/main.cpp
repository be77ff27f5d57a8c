// SPDX-License-Identifier: MIT
// Cold start of the client to the first frame of the main window showing rooms from the local
// service, and the memory it holds once idle. Every sample is a fresh process with empty storage.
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

struct Measure {
    qint64 startMs = 0;
    qint64 rssKib = 0;
    qint64 pssKib = 0;
};

std::optional<Measure> sampleOnce(const QUrl& origin, int idleMs) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--sample"), origin.toString(), QString::number(idleMs)});
    Measure measure;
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
        if (measure.rssKib > 0)
            break;
    }
    child.waitForFinished(10000);
    if (measure.startMs == 0 || measure.rssKib == 0)
        return std::nullopt;
    return measure;
}

qint64 median(std::vector<qint64> values) {
    std::ranges::sort(values);
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc == 4 && std::strcmp(argv[1], "--sample") == 0)
        return bench::runSample(argc, argv, QUrl(QString::fromLocal8Bit(argv[2])), std::atoi(argv[3]));

    QCoreApplication app(argc, argv);
    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("Cold start and idle memory of the Tarnwick client"));
    options.addHelpOption();
    options.addOption({QStringLiteral("runs"), QStringLiteral("Fresh starts to measure."),
                       QStringLiteral("n"), QStringLiteral("5")});
    options.addOption({QStringLiteral("idle-ms"), QStringLiteral("Idle time before memory is read."),
                       QStringLiteral("ms"), QStringLiteral("3000")});
    options.process(app);
    const int runs = std::max(1, options.value(QStringLiteral("runs")).toInt());
    const int idleMs = std::max(0, options.value(QStringLiteral("idle-ms")).toInt());

    const devservice::DevServiceProcess service({QStringLiteral("--seed"), QStringLiteral("1")});
    if (service.origin().isEmpty()) {
        std::fprintf(stderr, "the local service did not start\n");
        return 1;
    }
    const QUrl origin(service.origin());

    std::vector<qint64> starts, rss, pss;
    for (int run = 1; run <= runs; ++run) {
        const auto measure = sampleOnce(origin, idleMs);
        if (!measure) {
            std::fprintf(stderr, "run %d did not reach a filled home screen\n", run);
            return 1;
        }
        std::printf("run %d: first frame with rooms after %lld ms, idle RSS %lld KiB, PSS %lld KiB\n", run,
                    measure->startMs, measure->rssKib, measure->pssKib);
        starts.push_back(measure->startMs);
        rss.push_back(measure->rssKib);
        pss.push_back(measure->pssKib);
    }
    std::printf("cold start to a filled home screen: median %lld ms (min %lld, max %lld) over %d runs\n",
                median(starts), std::ranges::min(starts), std::ranges::max(starts), runs);
    std::printf("idle memory after %d ms: median RSS %.1f MiB, PSS %.1f MiB\n", idleMs, median(rss) / 1024.0,
                median(pss) / 1024.0);
    return 0;
}
