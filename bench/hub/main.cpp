// SPDX-License-Identifier: MIT
// The room hub's cost per event: a recorded stream of a busy room fed frame by frame through the
// record reader, the message decoder and the hub (validation, room check, room state), in a room
// window's setting with the participant list loaded; in the same run, the official JavaScript
// client's JSON hub protocol parsing the same frames in Node, as the reference.
#include "Floors.h"
#include "Stream.h"
#include "common/Figures.h"
#include "foundation/http/HttpClient.h"
#include "foundation/i18n/Translator.h"
#include "foundation/logging/Logger.h"
#include "foundation/query/QueryCache.h"
#include "foundation/signalr/HubMessages.h"
#include "foundation/signalr/HubRecords.h"
#include "foundation/storage/SecureStorage.h"
#include "foundation/timing/Clock.h"
#include "foundation/timing/Scheduler.h"
#include "room/hub/RoomHub.h"
#include "room/session/RoomSessionStore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaMethod>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <map>

using namespace tarnwick;
using namespace std::chrono_literals;
using tarnwick::bench::loadAverage;

namespace {

// Answers every request with the room's participant list, so the hub loads it as it would from the
// service.
class ListServer : public QObject {
public:
    // Listens on a free loopback port and gathers each connection's bytes until the blank line
    // that ends the headers. Any request body is ignored, and the same JSON body is written with
    // Connection: close before the socket is closed and later deleted.
    explicit ListServer(QByteArray body)
        : m_body(std::move(body)) {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request may arrive over several reads, so the buffer is kept per socket
                    // until \r\n\r\n appears.
                    m_pending[socket] += socket->readAll();
                    if (!m_pending[socket].contains("\r\n\r\n"))
                        return;
                    m_pending.remove(socket);
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
                                  "Content-Length: " +
                                  QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body);
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    // This is the base URL the window's HttpClient is given; the server answers whatever path
    // follows it.
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(m_server.serverPort())); }

private:
    QTcpServer m_server;
    QByteArray m_body;
    QHash<QTcpSocket*, QByteArray> m_pending;
};

// Counts the hub's event signals: each accepted event emits exactly one.
class SignalCounter : public QObject {
    Q_OBJECT
public:
    int count = 0;
    // Walks only the methods RoomHub itself declares (from methodOffset on, so none inherited) and
    // connects every signal whose name starts with "hub" to hit().
    void attach(RoomHub* hub) {
        const QMetaObject& meta = RoomHub::staticMetaObject;
        const int slot = staticMetaObject.indexOfSlot("hit()");
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
            const QMetaMethod method = meta.method(i);
            if (method.methodType() == QMetaMethod::Signal && method.name().startsWith("hub"))
                QObject::connect(hub, method, this, staticMetaObject.method(slot));
        }
    }
public slots:
    void hit() { ++count; }
};

// A room window's parts as the hub needs them: nothing here starts a connection.
struct Window {
    // Members are built in declaration order: http needs tokens, scheduler and translator; store
    // needs clock; cache needs scheduler and clock; and hub, made last in the constructor, refers
    // to all of them. Moving a field up can leave it using one that is not yet built.
    TimerScheduler scheduler;
    SystemClock clock;
    Translator translator{Translations::builtIn()};
    TokenStore tokens{SecureStorage{KeyValueAdapter::inMemory(QStringLiteral("tarnwick.secure")), false}};
    HttpClient http;
    RoomSessionStore store{clock};
    QueryCache cache{scheduler, clock};
    std::unique_ptr<RoomHub> hub;

    // Enters the room as a guest whose id is the stream's meId, so the hub treats that entry of
    // the participant list as the window's own; the session expires 3,600,000 past the clock's
    // current count.
    Window(const bench::HubStream& stream, const QUrl& api)
        : http(HttpClientConfig{api, 15s}, tokens, scheduler, translator) {
        translator.setLanguage(Language::En);
        store.enterRoom(JoinResponse{.sessionToken = QStringLiteral("bench-token"),
                                     .expiresAt = clock.now().count() + 3'600'000,
                                     .roomId = stream.roomId,
                                     .roomTitle = QStringLiteral("Evening chat"),
                                     .identity = {.id = stream.meId,
                                                  .name = QStringLiteral("Layla"),
                                                  .mode = JoinMode::Guest,
                                                  .rank = std::nullopt,
                                                  .isMasterGirl = false}},
                        3);
        hub = std::make_unique<RoomHub>(RoomHubContext{.session = store,
                                                       .http = http,
                                                       .queries = cache,
                                                       .scheduler = scheduler,
                                                       .clock = clock,
                                                       .translator = translator,
                                                       .apiBaseUrl = api});
    }

    // Connects before asking, so the change signal cannot be missed, then waits for
    // participantsChanged or 10 s. It succeeds only if a list is loaded with `expected` entries,
    // so a timeout or a short list returns false.
    bool loadParticipants(qsizetype expected) {
        QEventLoop loop;
        QObject::connect(hub.get(), &RoomHub::participantsChanged, &loop, &QEventLoop::quit);
        QTimer::singleShot(10s, &loop, &QEventLoop::quit);
        hub->reloadParticipants();
        loop.exec();
        return hub->participants() && hub->participants()->size() == expected;
    }
};

struct Feed {
    int records = 0;
    int invocations = 0;
};

// The measured path: what the hub connection does with each text frame.
Feed feed(const bench::HubStream& stream, RoomHub& hub) {
    // Each frame is appended to the record reader, which yields complete records. A record that
    // does not decode is counted but skipped, and only invocations with JSON arguments reach the
    // hub, so other message kinds count as records but not as invocations.
    Feed out;
    signalr::RecordReader reader;
    signalr::MessageReader messages;
    for (const QByteArray& frame : stream.frames) {
        reader.append(frame);
        while (std::optional<QByteArrayView> record = reader.nextView()) {
            ++out.records;
            const auto message = messages.read(*record);
            if (!message)
                continue;
            if (const auto* call = std::get_if<signalr::BasicInvocation<JsonNode>>(&*message)) {
                ++out.invocations;
                hub.handleEvent(call->target, call->arguments);
            }
        }
    }
    return out;
}

// Where the time goes, record by record: the message decoder (with its JSON parse) and the hub
// (payload validation, room check, state), by event. Timing each record adds its own small cost.
void printByEvent(const bench::HubStream& stream, RoomHub& hub) {
    // Each invocation gets two timings, decode and hub, each restarted with start(); records that
    // are not invocations add nothing. Costs are keyed by target, so rows print sorted by name,
    // with the share taken against the stream's record count: 8,400 RoomMessage records out of
    // 20,000 print as 42.0%.
    struct Cost {
        int count = 0;
        qint64 decodeNs = 0;
        qint64 hubNs = 0;
    };
    std::map<QString, Cost> costs;
    signalr::RecordReader reader;
    signalr::MessageReader messages;
    QElapsedTimer clock;
    for (const QByteArray& frame : stream.frames) {
        reader.append(frame);
        while (std::optional<QByteArrayView> record = reader.nextView()) {
            clock.start();
            const auto message = messages.read(*record);
            const qint64 decoded = clock.nsecsElapsed();
            const auto* call = message ? std::get_if<signalr::BasicInvocation<JsonNode>>(&*message) : nullptr;
            if (!call)
                continue;
            clock.start();
            hub.handleEvent(call->target, call->arguments);
            Cost& cost = costs[call->target];
            cost.hubNs += clock.nsecsElapsed();
            cost.decodeNs += decoded;
            ++cost.count;
        }
    }
    std::printf("%-26s %7s %12s %12s\n", "By event", "share", "decode ns", "hub ns");
    for (const auto& [target, cost] : costs) {
        std::printf("  %-24s %6.1f%% %12.0f %12.0f\n", qPrintable(target),
                    100.0 * cost.count / stream.records, static_cast<double>(cost.decodeNs) / cost.count,
                    static_cast<double>(cost.hubNs) / cost.count);
    }
}

// Returns the middle value, or the mean of the two middle values for an even count: 3, 5, 8, 9
// gives 6.5.
double median(std::vector<double> values) {
    std::ranges::sort(values);
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Figures {
    std::vector<double> rounds; // ns per event
    double median() const { return ::median(rounds); }
    // min and max expect at least one round.
    double min() const { return *std::ranges::min_element(rounds); }
    double max() const { return *std::ranges::max_element(rounds); }
};

void print(const char* what, const Figures& f) {
    std::printf("%-28s %8.0f ns/event (%.0f to %.0f)\n", what, f.median(), f.min(), f.max());
}

// Returns figures only when every record was accepted without a single log line. Each timed round
// builds a fresh window and reloads the list, so every round starts from the same room state, and
// only feed() runs inside the clock.
std::optional<Figures> measureClient(const bench::HubStream& stream, int rounds, bool byEvent) {
    const QByteArray list = QJsonDocument(stream.participants).toJson(QJsonDocument::Compact);
    ListServer server(list);
    int logLines = 0;
    // Every line counts, whatever its level.
    logging::setThreshold(LogLevel::Debug);
    // The sink counts every line from here on, including any written while the list loads.
    logging::setSink([&logLines](const LogRecord&) { ++logLines; });

    // A first pass that counts what the hub accepted: every record must be taken.
    {
        Window window(stream, server.url());
        if (!window.loadParticipants(stream.participants.size())) {
            std::fprintf(stderr, "The participant list did not load\n");
            return std::nullopt;
        }
        SignalCounter counter;
        counter.attach(window.hub.get());
        const Feed fed = feed(stream, *window.hub);
        // Each accepted event emits one hub signal, so records without a signal are the drops;
        // records that were not invocations also count as drops.
        const int dropped = fed.records - counter.count;
        std::printf("Stream: %lld frames, %d records, %d invocations, %d accepted, %d dropped, "
                    "%d log lines, %lld participants at the end\n",
                    static_cast<long long>(stream.frames.size()), fed.records, fed.invocations, counter.count,
                    dropped, logLines, static_cast<long long>(window.hub->participants()->size()));
        // The record count must also match the stream's own, which catches a file head whose
        // records disagrees with its frames.
        if (dropped != 0 || fed.records != stream.records || logLines != 0) {
            std::fprintf(stderr, "The hub did not take every record quietly\n");
            return std::nullopt;
        }
    }

    Figures figures;
    for (int round = 0; round < rounds; ++round) {
        Window window(stream, server.url());
        if (!window.loadParticipants(stream.participants.size()))
            return std::nullopt;
        QElapsedTimer clock;
        clock.start();
        const Feed fed = feed(stream, *window.hub);
        const qint64 ns = clock.nsecsElapsed();
        // Divides by the records fed: 20,000 records in 14 ms gives 700 ns per event.
        figures.rounds.push_back(static_cast<double>(ns) / fed.records);
    }
    // The per-event breakdown runs on its own window after the timed rounds, so its extra timer
    // calls stay out of the figures.
    if (byEvent) {
        Window window(stream, server.url());
        if (window.loadParticipants(stream.participants.size()))
            printByEvent(stream, *window.hub);
    }
    logging::setSink({});
    // Checks again, because the timed rounds log through the same counter.
    if (logLines != 0)
        return std::nullopt;
    return figures;
}

// Runs the script as `node script file rounds`, passing the child's stderr through and allowing up
// to 300,000 ms. stdout must hold one JSON object with the runtime and library versions, the
// message count and an nsPerEvent array with one value per round, which becomes the figures.
std::optional<Figures> measureReference(const QString& node, const QString& script, const QString& file,
                                        int rounds) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(node, {script, file, QString::number(rounds)});
    if (!child.waitForFinished(300'000) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0) {
        std::fprintf(stderr, "The reference did not run: %s %s\n", qPrintable(node), qPrintable(script));
        return std::nullopt;
    }
    const QJsonObject answer = QJsonDocument::fromJson(child.readAllStandardOutput()).object();
    std::printf("Reference: %s, @microsoft/signalr %s, %d messages a round\n",
                qPrintable(answer.value(QStringLiteral("node")).toString()),
                qPrintable(answer.value(QStringLiteral("signalr")).toString()),
                answer.value(QStringLiteral("messages")).toInt());
    Figures figures;
    for (const QJsonValue& value : answer.value(QStringLiteral("nsPerEvent")).toArray())
        figures.rounds.push_back(value.toDouble());
    // An answer that is not JSON, or that lacks nsPerEvent, reads as an empty array and fails
    // here.
    if (figures.rounds.empty())
        return std::nullopt;
    return figures;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser options;
    options.setApplicationDescription(
        QStringLiteral("The room hub's cost per event, against the JavaScript client's parse"));
    options.addHelpOption();
    options.addOption({QStringLiteral("runs"), QStringLiteral("Rounds over the whole stream, on each side."),
                       QStringLiteral("n"), QStringLiteral("7")});
    options.addOption({QStringLiteral("records"), QStringLiteral("Records in the generated stream."),
                       QStringLiteral("n"), QStringLiteral("20000")});
    options.addOption({QStringLiteral("seed"), QStringLiteral("Seed of the generated stream."),
                       QStringLiteral("n"), QStringLiteral("20261214")});
    options.addOption({QStringLiteral("stream"), QStringLiteral("Read the stream from this file instead."),
                       QStringLiteral("file")});
    options.addOption({QStringLiteral("write-stream"),
                       QStringLiteral("Write the generated stream to this file and stop."),
                       QStringLiteral("file")});
    options.addOption({QStringLiteral("node"), QStringLiteral("The Node executable."), QStringLiteral("path"),
                       QStringLiteral("node")});
    options.addOption({QStringLiteral("reference"), QStringLiteral("The reference script."),
                       QStringLiteral("path"), QStringLiteral(TARNWICK_BENCH_HUB_DIR "/parse.mjs")});
    options.addOption({QStringLiteral("no-reference"), QStringLiteral("Measure the client only.")});
    options.addOption({QStringLiteral("by-event"), QStringLiteral("Also show the client's cost by event.")});
    options.process(app);

    bench::HubStream stream;
    // A file given with --stream takes the place of generation, so --seed and --records are then
    // ignored.
    if (options.isSet(QStringLiteral("stream"))) {
        QFile file(options.value(QStringLiteral("stream")));
        std::optional<bench::HubStream> read =
            file.open(QIODevice::ReadOnly) ? bench::HubStream::fromFile(file.readAll()) : std::nullopt;
        if (!read) {
            std::fprintf(stderr, "Cannot read the stream %s\n", qPrintable(file.fileName()));
            return 1;
        }
        stream = std::move(*read);
    } else {
        stream = bench::generateStream(options.value(QStringLiteral("seed")).toUInt(),
                                       options.value(QStringLiteral("records")).toInt());
    }
    // The stream is serialised even when not written, since its size is printed and it becomes the
    // reference's input.
    const QByteArray file = stream.toFile();
    if (options.isSet(QStringLiteral("write-stream"))) {
        QFile out(options.value(QStringLiteral("write-stream")));
        if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size())
            return 1;
        std::printf("%d records in %lld frames, %lld bytes\n", stream.records,
                    static_cast<long long>(stream.frames.size()), static_cast<long long>(file.size()));
        return 0;
    }
    // A zero, negative or non-numeric --runs becomes one round, since toInt gives 0 for text it
    // cannot read.
    const int rounds = std::max(1, options.value(QStringLiteral("runs")).toInt());
    std::printf("Hub events: %d rounds of %d records (%lld bytes of frames), load %s\n", rounds,
                stream.records, static_cast<long long>(file.size()), qPrintable(loadAverage()));

    const std::optional<Figures> client =
        measureClient(stream, rounds, options.isSet(QStringLiteral("by-event")));
    if (!client)
        return 1;
    print("Client read+validate+apply", *client);

    // Parsing alone, record by record: how much of the above the JSON parser takes, and what another
    // parser would leave for the rest.
    QList<QByteArray> records;
    // Frames are split on the record separator; the piece after the final separator is empty and
    // is dropped, so a frame of three records gives three.
    for (const QByteArray& frame : stream.frames) {
        for (const QByteArray& record : frame.split(signalr::kRecordSeparator)) {
            if (!record.isEmpty())
                records << record;
        }
    }
    // Uses the same number of rounds as the client measurement.
    const bench::ParseFloors floors = bench::measureParseFloors(records, rounds);
    std::printf("%-28s %8.0f ns/event\n", "  of which the JSON parse", floors.parser);
    std::printf("%-28s %8.0f ns/event\n", "Qt's JSON parse, for scale", floors.qt);
    // --no-reference stops after the client figures and the parse floors.
    if (options.isSet(QStringLiteral("no-reference")))
        return 0;

    // The temporary directory and the file in it are removed when dir goes out of scope at the end
    // of main.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hub-stream.txt"));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size())
        return 1;
    // The file is closed before Node starts, so the written bytes are flushed to the file it
    // reads.
    out.close();
    const std::optional<Figures> reference = measureReference(
        options.value(QStringLiteral("node")), options.value(QStringLiteral("reference")), path, rounds);
    if (!reference)
        return 1;
    print("JavaScript client parse", *reference);
    // Compares medians, so a ratio of 0.5 means the client takes half the JavaScript client's time
    // per event.
    std::printf("Ratio client/JavaScript: %.2f (goal at most 0.5), load %s\n",
                client->median() / reference->median(), qPrintable(loadAverage()));
    return 0;
}

#include "main.moc"
