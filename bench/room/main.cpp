// SPDX-License-Identifier: MIT
// The room's chat timeline under load: memory per line after 10000 mixed lines, the time from a
// hub event to the frame that shows it, frame times while scrolling the whole timeline, and the
// cost of laying out a smiley-heavy line; in the same run, the same for a browser page that
// builds the room screen as a web chat does and is fed the same records, as the reference.
#include "ClientRun.h"
#include "Lines.h"
#include "PageRun.h"
#include "common/Browser.h"
#include "common/Figures.h"
#include "devservice/launch/DevServiceProcess.h"
#include "foundation/i18n/Translator.h"
#include "room/records/Avatars.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTimer>
#include <QUuid>
#include <cstdio>
#include <cstring>

using namespace tarnwick;
using namespace tarnwick::bench;

namespace {

// The demo's Quiet Room: classic lines, no backdrop, nobody inside.
const QString kRoom = QStringLiteral("6f1c2a0e-4b7d-4c1a-9e2f-3a5b7c9d1e09");
// 300000 ms is five minutes each, for the page's run and the client child's run.
constexpr int kPageTimeoutMs = 300'000;
constexpr int kClientTimeoutMs = 300'000;

// A blocking JSON POST, run with a nested event loop and a 15 s limit. It returns the body only
// when the reply finished without a network error, and an empty array otherwise. Every caller
// treats an empty answer as failure. deleteLater takes effect only after control returns to an
// event loop, so reading the reply after it is valid.
QByteArray post(QNetworkAccessManager& network, const QUrl& url, const QByteArray& body) {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* reply = network.post(request, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    loop.exec();
    reply->deleteLater();
    return reply->isFinished() && reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
}

// An answer's fields, with or without the service's envelope.
QJsonObject unwrap(const QByteArray& body) {
    // Invalid or non-object JSON gives an empty object, so later field lookups give empty strings.
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    return object.contains(QStringLiteral("data")) ? object.value(QStringLiteral("data")).toObject() : object;
}

// Asks the local service to store `count` pictures in the room, each with its own pattern value:
// i=1 gives 7919, i=2 gives 15838. A single missing imageId returns an empty list, which main
// treats as failure.
QStringList storePictures(QNetworkAccessManager& network, const QString& origin, int count) {
    QStringList ids;
    for (int i = 1; i <= count; ++i) {
        const QByteArray answer =
            post(network,
                 QUrl(origin +
                      QStringLiteral("/_dev/chat/pictures?roomId=%1&pattern=%2").arg(kRoom).arg(i * 7919)),
                 {});
        const QString id = unwrap(answer).value(QStringLiteral("imageId")).toString();
        if (id.isEmpty())
            return {};
        ids << id;
    }
    return ids;
}

// Runs this same executable as the client, with "--client-of <origin>" followed by the plan's
// arguments, which main's first branch recognises. The child's standard error is shared with this
// process. Of its standard output, "progress " lines are echoed and the first "result " line is
// parsed as JSON. Returns nothing if no result line came before the time ran out, or before the
// child went quiet for a whole timeout.
std::optional<QJsonObject> runClientProcess(const QString& origin, const RoomBenchPlan& plan) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The client in English, as the page is.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
    // LC_ALL overrides every other locale variable inherited from the environment.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                QStringList{QStringLiteral("--client-of"), origin} + plan.toArguments());
    QElapsedTimer clock;
    clock.start();
    std::optional<QJsonObject> result;
    while (!result && clock.elapsed() < kClientTimeoutMs &&
           (child.canReadLine() || child.waitForReadyRead(kClientTimeoutMs))) {
        while (child.canReadLine()) {
            const QByteArray line = child.readLine().trimmed();
            if (line.startsWith("progress ")) {
                // mid(9) strips "progress ", and mid(7) below strips "result ".
                std::printf("  %s\n", line.mid(9).constData());
                std::fflush(stdout);
            } else if (line.startsWith("result ")) {
                result = QJsonDocument::fromJson(line.mid(7)).object();
            }
        }
    }
    // Gives the child up to 10 s to exit after its result, or after the wait above gave up.
    child.waitForFinished(10000);
    return result;
}

// A value that is not an array gives an empty vector, and an element that is not a number gives 0.
std::vector<double> numbers(const QJsonValue& array) {
    std::vector<double> out;
    for (const QJsonValue& v : array.toArray())
        out.push_back(v.toDouble());
    return out;
}

// KiB to MiB, for example 204800 KiB is 200.0 MiB.
double mib(qint64 kib) {
    return static_cast<double>(kib) / 1024.0;
}

void printSpread(const char* what, const Spread& s, const char* unit) {
    std::printf("  %-34s median %7.2f  p95 %7.2f  max %7.2f %s (%d)\n", what, s.median, s.p95, s.max, unit,
                s.count);
}

// Holds references to main's plan and results, which outlive it. Each section prints one measure
// and adds one to failures for each goal it misses.
struct Report {
    const RoomBenchPlan& plan;
    const QJsonObject& client;
    const std::optional<PageFigures>& page;
    int failures = 0;

    // A mark the page did not reach reads as 0 KiB and 0 processes.
    void memory() {
        const qint64 empty = client.value(QStringLiteral("pssEmptyKib")).toInteger();
        const qint64 half = client.value(QStringLiteral("pssHalfKib")).toInteger();
        const qint64 filled = client.value(QStringLiteral("pssFilledKib")).toInteger();
        // main holds plan.lines to at least 100, so neither division is by zero. Example: an empty
        // room at 150000 KiB, 165000 KiB after 10000 lines, gives 1.5 KiB a line, within goal 1a.
        const double perLine = static_cast<double>(filled - empty) / plan.lines;
        // The second half is lines minus lines/2, which is right for odd counts: 10001 lines give
        // 5000 and 5001.
        const double marginal = static_cast<double>(filled - half) / (plan.lines - plan.lines / 2);
        std::printf(
            "Memory (PSS; the client is one process with its main window and the room window; the page is\n"
            "every process of the browser):\n");
        std::printf("  %-34s client %7.1f MiB", "empty room", mib(empty));
        if (page)
            std::printf("   page %7.1f MiB (%d processes)",
                        mib(page->pss.value(QStringLiteral("empty")).first),
                        page->pss.value(QStringLiteral("empty")).second);
        std::printf("\n  %-34s client %7.1f MiB",
                    qPrintable(QStringLiteral("after %1 lines").arg(plan.lines / 2)), mib(half));
        if (page)
            std::printf("   page %7.1f MiB", mib(page->pss.value(QStringLiteral("half")).first));
        std::printf("\n  %-34s client %7.1f MiB",
                    qPrintable(QStringLiteral("after %1 lines").arg(plan.lines)), mib(filled));
        if (page)
            std::printf("   page %7.1f MiB (%d processes)",
                        mib(page->pss.value(QStringLiteral("filled")).first),
                        page->pss.value(QStringLiteral("filled")).second);
        std::printf("\n  %-34s client %7.2f KiB", "growth per line from the empty room", perLine);
        if (page) {
            const qint64 pageEmpty = page->pss.value(QStringLiteral("empty")).first;
            const qint64 pageFilled = page->pss.value(QStringLiteral("filled")).first;
            std::printf("   page %7.2f KiB", static_cast<double>(pageFilled - pageEmpty) / plan.lines);
        }
        std::printf("\n  %-34s client %7.2f KiB\n", "growth per line, second half", marginal);
        const bool lineGoal = perLine <= 2.0;
        std::printf("  goal 1a, growth per line at most 2 KiB: %s\n", verdict(lineGoal));
        failures += lineGoal ? 0 : 1;
        if (page) {
            // Example: the client at 60000 KiB against the page's 500000 KiB gives 0.12, within
            // the 0.15 of goal 1b.
            const double ratio = static_cast<double>(filled) /
                                 static_cast<double>(page->pss.value(QStringLiteral("filled")).first);
            std::printf("  goal 1b, client/page PSS after %d lines %.3f, at most 0.15: %s\n", plan.lines,
                        ratio, verdict(ratio <= 0.15));
            failures += ratio <= 0.15 ? 0 : 1;
        }
    }

    void latency() {
        const Spread c = spreadOf(numbers(client.value(QStringLiteral("latencyMs"))));
        std::printf("Hub event to the frame that shows it, %d lines at %.0f a second (ms):\n",
                    plan.latencyLines, plan.rate);
        printSpread("client, frame flushed", c, "ms");
        printSpread("  of which the hub and the view",
                    spreadOf(numbers(client.value(QStringLiteral("latencyFeedMs")))), "ms");
        printSpread("  of which the frame's own work",
                    spreadOf(numbers(client.value(QStringLiteral("latencyFrameMs")))), "ms");
        if (client.value(QStringLiteral("latencyUnseen")).toInt() > 0)
            std::printf("  client: %d lines never shown\n",
                        client.value(QStringLiteral("latencyUnseen")).toInt());
        if (!page)
            return;
        const Spread p = spreadOf(numbers(page->result.value(QStringLiteral("latencyMs"))));
        const Spread m = spreadOf(numbers(page->result.value(QStringLiteral("latencyMainMs"))));
        printSpread("page, frame presented", p, "ms");
        printSpread("page, frame's main-thread work done", m, "ms");
        if (page->result.value(QStringLiteral("latencyUnseen")).toInt() > 0)
            std::printf("  page: %d lines without a paint entry\n",
                        page->result.value(QStringLiteral("latencyUnseen")).toInt());
        // Two goals: the client's median must not exceed the page's, and its p95 must be at most
        // half the page's. For example, a page p95 of 40 ms needs a client p95 of 20 ms or less.
        const bool p50 = c.median <= p.median;
        const bool p95 = c.p95 <= p.p95 / 2;
        std::printf("  ratio client/page: p50 %.2f, p95 %.2f\n", c.median / p.median, c.p95 / p.p95);
        std::printf("  goal 2a, p50 at most the page's: %s; goal 2b, p95 at most half the page's: %s\n",
                    verdict(p50), verdict(p95));
        failures += (p50 ? 0 : 1) + (p95 ? 0 : 1);
    }

    void scroll() {
        const std::vector<double> frames = numbers(client.value(QStringLiteral("scrollFrameMs")));
        std::printf("Scrolling the whole timeline end to start, %d px a frame (ms per frame):\n",
                    plan.scrollStep);
        printSpread("client, step and frame", spreadOf(frames), "ms");
        printSpread("  of which the step", spreadOf(numbers(client.value(QStringLiteral("scrollStepMs")))),
                    "ms");
        std::printf("  %-34s %d of %zu over 16 ms, %.0f px\n", "", countAbove(frames, 16.0), frames.size(),
                    client.value(QStringLiteral("scrollDistancePx")).toDouble());
        // An empty frame list counts as a miss, so a run that recorded no scroll frames cannot
        // meet goal 3.
        const bool met = !frames.empty() && countAbove(frames, 16.0) == 0;
        std::printf("  goal 3, no client frame over 16 ms: %s\n", verdict(met));
        failures += met ? 0 : 1;
        // The page's scroll figures are printed for comparison only and count toward no goal. Its
        // frame intervals are counted against 20 ms, not 16.
        if (!page)
            return;
        const std::vector<double> pageFrames = numbers(page->result.value(QStringLiteral("scrollFrameMs")));
        const std::vector<double> intervals = numbers(page->result.value(QStringLiteral("scrollIntervalMs")));
        printSpread("page, main-thread work", spreadOf(pageFrames), "ms");
        std::printf("  %-34s %d of %zu over 16 ms, %.0f px; %d of %zu frame intervals over 20 ms\n", "",
                    countAbove(pageFrames, 16.0), pageFrames.size(),
                    page->result.value(QStringLiteral("scrollDistancePx")).toDouble(),
                    countAbove(intervals, 20.0), intervals.size());
    }

    void layout() {
        const std::vector<double> jumps = numbers(client.value(QStringLiteral("layoutJumpUs")));
        const double clientMean = client.value(QStringLiteral("layoutUsPerDelegate")).toDouble();
        std::printf("Creating and laying out a smiley-heavy line (µs per line):\n");
        std::printf("  %-34s mean %7.0f  median of jumps %7.0f  (%d delegates in %zu jumps)\n",
                    "client, delegate", clientMean, percentile(jumps, 0.5),
                    client.value(QStringLiteral("layoutDelegates")).toInt(), jumps.size());
        std::printf("  %-34s mean %7.0f  (the main thread's CPU time)\n", "",
                    client.value(QStringLiteral("layoutCpuUsPerDelegate")).toDouble());
        printSpread("client, the frame after a jump",
                    spreadOf(numbers(client.value(QStringLiteral("jumpFrameMs")))), "ms");
        if (!page)
            return;
        const std::vector<double> batches = numbers(page->result.value(QStringLiteral("layoutUsPerLine")));
        double sum = 0;
        for (const double b : batches)
            sum += b;
        // With no batches, the page's mean is 0.
        const double pageMean = batches.empty() ? 0 : sum / static_cast<double>(batches.size());
        std::printf("  %-34s mean %7.0f  median of batches %7.0f  (%zu batches of %d)\n",
                    "page, row with forced layout", pageMean, percentile(batches, 0.5), batches.size(),
                    plan.batch);
        // Example: 300 µs a line on the client against 200 µs on the page gives 1.50, within goal
        // 4.
        const double ratio = clientMean / pageMean;
        std::printf("  ratio client/page (means) %.2f; goal 4, at most 2: %s\n", ratio,
                    verdict(ratio <= 2.0));
        failures += ratio <= 2.0 ? 0 : 1;
    }
};

// Builds the JSON the page fetches from /config. Each person's avatar comes from the same
// avatarIndexForId and avatarEmoji the client uses. The arrival times come from the same
// RoomLines, so the page is fed on the client's schedule. The chat area's position and height are
// taken from the client's result.
QJsonObject pageConfig(const RoomBenchPlan& plan, const RoomLines& lines, const QJsonObject& client,
                       const QString& token) {
    QJsonArray people;
    for (int i = 0; i < lines.people().size(); ++i) {
        QJsonObject person = lines.personJson(i);
        const int avatar = avatarIndexForId(lines.people().at(i).id);
        person.insert(QStringLiteral("avatar"), avatarEmoji(avatar));
        person.insert(QStringLiteral("avatarIndex"), avatar);
        people.append(person);
    }
    QJsonArray arrivals;
    for (int k = 0; k < plan.latencyLines; ++k)
        arrivals.append(lines.arrivalMs(k, plan.rate));
    Translator translator{Translations::builtIn()};
    translator.setLanguage(Language::En);
    // The client's result is expected to carry a "chat" object with x, y and height. If it is
    // missing, these come out as null values.
    const QJsonObject chat = client.value(QStringLiteral("chat")).toObject();
    return QJsonObject{
        {QStringLiteral("roomId"), plan.roomId},
        {QStringLiteral("token"), token},
        {QStringLiteral("me"), RoomLines::mentionedName()},
        {QStringLiteral("meAvatar"), avatarEmoji(3)},
        {QStringLiteral("welcome"), translator.translate(u"room.welcome")},
        {QStringLiteral("people"), people},
        {QStringLiteral("arrivalsMs"), arrivals},
        {QStringLiteral("plan"), QJsonObject{{QStringLiteral("people"), plan.people},
                                             {QStringLiteral("lines"), plan.lines},
                                             {QStringLiteral("latencyLines"), plan.latencyLines},
                                             {QStringLiteral("rate"), plan.rate},
                                             {QStringLiteral("scrollStep"), plan.scrollStep},
                                             {QStringLiteral("smileyLines"), plan.smileyLines},
                                             {QStringLiteral("batch"), plan.batch}}},
        {QStringLiteral("layout"),
         QJsonObject{{QStringLiteral("chatX"), chat.value(QStringLiteral("x"))},
                     {QStringLiteral("chatY"), chat.value(QStringLiteral("y"))},
                     {QStringLiteral("chatHeight"), chat.value(QStringLiteral("height"))}}},
    };
}

} // namespace

int main(int argc, char* argv[]) {
    // The child mode. argc must exceed 2 so that argv[2], the service's origin, exists, and the
    // arguments from argv[3] on are parsed back into the plan.
    if (argc > 2 && std::strcmp(argv[1], "--client-of") == 0) {
        QStringList arguments;
        for (int i = 3; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        return runClient(argc, argv, QUrl(QString::fromLocal8Bit(argv[2])),
                         RoomBenchPlan::fromArguments(arguments));
    }

    QCoreApplication app(argc, argv);
    QCommandLineParser options;
    options.setApplicationDescription(
        QStringLiteral("The room's chat timeline under load, against a browser page fed the same lines"));
    options.addHelpOption();
    // A default-constructed plan supplies the shown defaults of every option.
    const RoomBenchPlan defaults;
    options.addOption({QStringLiteral("lines"), QStringLiteral("Mixed lines in all."), QStringLiteral("n"),
                       QString::number(defaults.lines)});
    options.addOption({QStringLiteral("latency-lines"), QStringLiteral("Lines timed from event to frame."),
                       QStringLiteral("n"), QString::number(defaults.latencyLines)});
    options.addOption({QStringLiteral("rate"), QStringLiteral("Lines per second while timed."),
                       QStringLiteral("n"), QString::number(defaults.rate)});
    options.addOption({QStringLiteral("scroll-step"), QStringLiteral("Pixels per frame while scrolling."),
                       QStringLiteral("px"), QString::number(defaults.scrollStep)});
    options.addOption({QStringLiteral("smiley-lines"),
                       QStringLiteral("Smiley-heavy lines for the layout cost."), QStringLiteral("n"),
                       QString::number(defaults.smileyLines)});
    options.addOption({QStringLiteral("jumps"), QStringLiteral("Client: jumps among the smiley-heavy lines."),
                       QStringLiteral("n"), QString::number(defaults.jumps)});
    options.addOption({QStringLiteral("seed"), QStringLiteral("Seed of the lines."), QStringLiteral("n"),
                       QString::number(defaults.seed)});
    options.addOption({QStringLiteral("no-page"), QStringLiteral("Measure the client only.")});
    options.addOption({QStringLiteral("raw"),
                       QStringLiteral("Also write every sample of both sides to this JSON file."),
                       QStringLiteral("file")});
    options.process(app);

    RoomBenchPlan plan;
    plan.roomId = kRoom;
    plan.lines = std::max(100, options.value(QStringLiteral("lines")).toInt());
    plan.latencyLines =
        std::clamp(options.value(QStringLiteral("latency-lines")).toInt(), 1, std::min(plan.lines, 2000));
    plan.rate = std::max(1.0, options.value(QStringLiteral("rate")).toDouble());
    plan.scrollStep = std::max(10, options.value(QStringLiteral("scroll-step")).toInt());
    plan.smileyLines = std::max(200, options.value(QStringLiteral("smiley-lines")).toInt());
    plan.jumps = std::max(1, options.value(QStringLiteral("jumps")).toInt());
    // A seed that does not parse as a number becomes 0.
    plan.seed = options.value(QStringLiteral("seed")).toUInt();
    const bool withPage = !options.isSet(QStringLiteral("no-page"));
    // Checked before the service starts, so a missing browser fails fast unless --no-page is
    // given.
    if (withPage && !browserAvailable()) {
        std::fprintf(stderr,
                     "chromium is not installed (scripts/bench installs it); --no-page skips the page\n");
        return 1;
    }
    adoptOrphans();

    const devservice::DevServiceProcess service({QStringLiteral("--seed"), QStringLiteral("1")});
    if (service.origin().isEmpty()) {
        std::fprintf(stderr, "the local service did not start\n");
        return 1;
    }
    QNetworkAccessManager network;
    // Six pictures are stored, and their ids go into the plan so that picture lines can show them.
    plan.pictureIds = storePictures(network, service.origin(), 6);
    if (plan.pictureIds.isEmpty()) {
        std::fprintf(stderr, "the local service did not store the pictures\n");
        return 1;
    }
    // Built from the same plan values that are passed to the child, so that the page host hands
    // out the same records the client makes.
    const RoomLines lines(plan.seed, plan.roomId, plan.pictureIds, plan.people);
    // The people who talk are seated in the room first, as the room's regulars: both sides find
    // them in the participants list.
    for (int i = 0; i < plan.people; ++i) {
        // Each person is posted as personJson gives them. A single failed seat stops the run.
        const QByteArray seated = post(
            network, QUrl(service.origin() + QStringLiteral("/_dev/rooms/people?roomId=%1").arg(plan.roomId)),
            QJsonDocument(lines.personJson(i)).toJson(QJsonDocument::Compact));
        if (seated.isEmpty()) {
            std::fprintf(stderr, "the local service did not seat the room's people\n");
            return 1;
        }
    }
    int pictureLines = 0;
    int smileyLines = 0;
    // Counts only for the header line; mixedKind depends on the seed and the line number alone.
    for (int i = 0; i < plan.lines; ++i) {
        pictureLines += lines.mixedKind(i) == LineKind::Picture ? 1 : 0;
        smileyLines += lines.mixedKind(i) == LineKind::Smileys ? 1 : 0;
    }
    std::printf("Room timeline: %d mixed lines (%d smiley-heavy, %d with a picture) from %d people, seed %u, "
                "load %s\n",
                plan.lines, smileyLines, pictureLines, plan.people, plan.seed, qPrintable(loadAverage()));
    std::fflush(stdout);

    // The client runs first, because the page's config and window size come from the client's
    // result.
    const std::optional<QJsonObject> client = runClientProcess(service.origin(), plan);
    if (!client) {
        std::fprintf(stderr, "the client's run did not finish\n");
        return 1;
    }

    std::optional<PageFigures> page;
    if (withPage) {
        std::printf("  page: the same records in Chromium\n");
        std::fflush(stdout);
        // Joins as a guest named "Reader" with a fresh device id. The session token goes to the
        // page in its config, and is empty if the join failed.
        const QByteArray joined =
            post(network, QUrl(service.origin() + QStringLiteral("/api/v1/rooms/%1/join").arg(plan.roomId)),
                 QJsonDocument(QJsonObject{{QStringLiteral("mode"), QStringLiteral("GUEST")},
                                           {QStringLiteral("username"), QStringLiteral("Reader")},
                                           {QStringLiteral("deviceId"),
                                            QUuid::createUuid().toString(QUuid::WithoutBraces)}})
                     .toJson(QJsonDocument::Compact));
        const QString token = unwrap(joined).value(QStringLiteral("sessionToken")).toString();
        // The host lives only inside this block; `lines`, which it references, outlives it.
        RoomPageHost host(lines, pageConfig(plan, lines, *client, token), QUrl(service.origin()));
        // The browser window gets the size the client's window reported, so both sides lay out the
        // same area.
        const QJsonObject window = client->value(QStringLiteral("window")).toObject();
        page = runPage(host,
                       QSize(window.value(QStringLiteral("width")).toInt(),
                             window.value(QStringLiteral("height")).toInt()),
                       kPageTimeoutMs);
        if (!page || page->result.contains(QStringLiteral("error"))) {
            std::fprintf(stderr, "the page did not finish: %s\n",
                         page ? qPrintable(page->result.value(QStringLiteral("error")).toString())
                              : "no result");
            return 1;
        }
        std::printf("  page: %s\n", qPrintable(page->result.value(QStringLiteral("userAgent")).toString()));
    }

    if (options.isSet(QStringLiteral("raw"))) {
        QJsonObject raw{{QStringLiteral("client"), *client}};
        if (page) {
            QJsonObject pss;
            // Each mark is written as [KiB, processes]. A file that cannot be written is reported,
            // but it does not change the exit status.
            for (auto it = page->pss.constBegin(); it != page->pss.constEnd(); ++it)
                pss.insert(it.key(), QJsonArray{it->first, it->second});
            raw.insert(QStringLiteral("page"), page->result);
            raw.insert(QStringLiteral("pagePssKib"), pss);
        }
        QFile out(options.value(QStringLiteral("raw")));
        if (!out.open(QIODevice::WriteOnly) ||
            out.write(QJsonDocument(raw).toJson(QJsonDocument::Compact)) < 0)
            std::fprintf(stderr, "cannot write %s\n", qPrintable(out.fileName()));
    }

    std::printf("\n");
    // The sections print in this order. The exit status is 0 whether or not goals were missed;
    // only setup failures above return 1.
    Report report{plan, *client, page};
    report.memory();
    report.latency();
    report.scroll();
    report.layout();
    std::printf("Goals missed: %d; load %s\n", report.failures, qPrintable(loadAverage()));
    return 0;
}
