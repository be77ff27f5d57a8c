// SPDX-License-Identifier: MIT
#include "ClientRun.h"

#include "Lines.h"
#include "common/Figures.h"
#include "foundation/context/WindowContext.h"
#include "foundation/signalr/HubMessages.h"
#include "foundation/signalr/HubRecords.h"
#include "host/DesktopApp.h"
#include "host/ViewProbe.h"
#include "room/join/JoinApi.h"
#include "room/screen/RoomScreen.h"
#include "room/window/RoomWindow.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <cstdio>
#include <functional>
#include <random>
#include <time.h>

namespace tarnwick::bench {
namespace {

constexpr int kWaitMs = 30000;
constexpr int kSettleMs = 1000;
// Lines handed to the hub in one turn of the event loop while filling: a burst as a busy room's
// frames bring them, small enough that the list still follows.
constexpr int kFillBurst = 25;

void progress(const char* format, auto... values) {
    std::printf("progress ");
    std::printf(format, values...);
    std::printf("\n");
    std::fflush(stdout);
}

// Runs the event loop until `done` holds or the time is up.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = kWaitMs) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    poll.start(5);
    if (!done())
        loop.exec();
    return done();
}

void idle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QString withPath(QUrl url, const QString& path) {
    url.setPath(path);
    return url.toString();
}

// This thread's CPU time: what a measure costs without the time other processes took the core.
qint64 threadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

qint64 rssKib() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

QJsonArray toJson(const std::vector<double>& values) {
    QJsonArray out;
    for (const double v : values)
        out.append(v);
    return out;
}

/// Times the room window's frames on the GUI thread: a frame starts with the update request that
/// the render loop answers (polish, sync, render) and ends once the backing store is flushed.
class FrameWatch : public QObject {
public:
    explicit FrameWatch(QQuickWindow& window)
        : m_window(window) {
        m_clock.start();
        window.installEventFilter(this);
        connect(
            &window, &QQuickWindow::afterFrameEnd, this,
            [this] {
                m_lastFrameNs = m_clock.nsecsElapsed() - m_requestNs;
                ++m_frames;
            },
            Qt::DirectConnection);
    }
    qint64 nowNs() const { return m_clock.nsecsElapsed(); }
    qint64 lastFrameNs() const { return m_lastFrameNs; }
    /// When the frame under way (or the last one) was asked for.
    qint64 requestNs() const { return m_requestNs; }

    /// Waits for the next frame to end; false when none came (nothing changed on screen).
    bool nextFrame(int timeoutMs = 1000) {
        const int seen = m_frames;
        QEventLoop loop;
        const QMetaObject::Connection ended =
            connect(&m_window, &QQuickWindow::afterFrameEnd, &loop, &QEventLoop::quit, Qt::DirectConnection);
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
        disconnect(ended);
        return m_frames > seen;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &m_window && event->type() == QEvent::UpdateRequest)
            m_requestNs = m_clock.nsecsElapsed();
        return false;
    }

private:
    QQuickWindow& m_window;
    QElapsedTimer m_clock;
    qint64 m_requestNs = 0;
    qint64 m_lastFrameNs = 0;
    int m_frames = 0;
};

/// One run of the client through every phase.
class ClientBench {
public:
    ClientBench(const RoomBenchPlan& plan, RoomWindow& room, QQuickWindow& window, QQuickItem& list)
        : m_plan(plan)
        , m_lines(plan.seed, plan.roomId, plan.pictureIds, plan.people)
        , m_room(room)
        , m_window(window)
        , m_list(list)
        , m_watch(window) {
        QObject::connect(room.hub(), &RoomHub::hubRoomMessage, &m_window, [this] { ++m_accepted; });
    }

    bool run(QJsonObject& out);

private:
    void feed(const QByteArray& record);
    int rows() const { return m_room.screen()->timelineModel().count(); }
    QString rowId(int row) const { return m_room.screen()->timelineModel().at(row).id; }
    QQuickItem* itemAt(int row) const;
    bool shown(int row) const;
    QList<QQuickItem*> textDelegates() const;
    qreal top() const { return m_list.property("originY").toReal() - m_list.property("topMargin").toReal(); }

    bool latency(QJsonObject& out);
    bool fill(QJsonObject& out);
    bool scroll(QJsonObject& out);
    bool layout(QJsonObject& out);

    const RoomBenchPlan& m_plan;
    RoomLines m_lines;
    RoomWindow& m_room;
    QQuickWindow& m_window;
    QQuickItem& m_list;
    FrameWatch m_watch;
    signalr::RecordReader m_reader;
    signalr::MessageReader m_messages;
    int m_fed = 0;
    int m_accepted = 0;
};

void ClientBench::feed(const QByteArray& record) {
    // What the hub connection does with a text frame.
    m_reader.append(record);
    while (std::optional<QByteArrayView> view = m_reader.nextView()) {
        const auto message = m_messages.read(*view);
        if (!message)
            continue;
        if (const auto* call = std::get_if<signalr::BasicInvocation<JsonNode>>(&*message))
            m_room.hub()->handleEvent(call->target, call->arguments);
    }
}

QQuickItem* ClientBench::itemAt(int row) const {
    QQuickItem* item = nullptr;
    QMetaObject::invokeMethod(&m_list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, row));
    return item;
}

bool ClientBench::shown(int row) const {
    const QQuickItem* item = itemAt(row);
    if (!item || !item->isVisible())
        return false;
    const qreal y = m_list.property("contentY").toReal();
    return item->y() + item->height() > y && item->y() < y + m_list.height();
}

QList<QQuickItem*> ClientBench::textDelegates() const {
    QList<QQuickItem*> found;
    const auto* content = qvariant_cast<QQuickItem*>(m_list.property("contentItem"));
    if (!content)
        return found;
    for (QQuickItem* child : content->childItems()) {
        if (child->inherits("tarnwick::ChatLineItem"))
            found << child;
    }
    return found;
}

bool ClientBench::latency(QJsonObject& out) {
    // A line counts as shown in the first frame whose scene was synchronized with its delegate in
    // view; it ends when that frame has been flushed.
    struct Pending {
        int row;
        qint64 startNs;
        qint64 fedNs;
        bool synced = false;
    };
    QList<Pending> pending;
    std::vector<double> latencies;
    std::vector<double> feeds;  // the hub and the view taking the line
    std::vector<double> frames; // the frame that showed it, from its update request to its flush
    const QMetaObject::Connection synced = QObject::connect(
        &m_window, &QQuickWindow::afterSynchronizing, &m_window,
        [&] {
            for (Pending& p : pending)
                p.synced = p.synced || shown(p.row);
        },
        Qt::DirectConnection);
    const QMetaObject::Connection swapped = QObject::connect(
        &m_window, &QQuickWindow::frameSwapped, &m_window,
        [&] {
            const qint64 now = m_watch.nowNs();
            for (qsizetype i = 0; i < pending.size();) {
                if (pending[i].synced) {
                    latencies.push_back(static_cast<double>(now - pending[i].startNs) / 1e6);
                    feeds.push_back(static_cast<double>(pending[i].fedNs) / 1e6);
                    frames.push_back(static_cast<double>(now - m_watch.requestNs()) / 1e6);
                    pending.removeAt(i);
                } else {
                    ++i;
                }
            }
        },
        Qt::DirectConnection);

    // Line k is due at its arrival time (RoomLines::arrivalMs); a late timer sends what is due at
    // once, so the rate holds. Each record is made before it is due, as bytes waiting in the
    // socket would be.
    const qint64 startNs = m_watch.nowNs();
    const auto due = [&](int k) {
        return startNs + static_cast<qint64>(m_lines.arrivalMs(k, m_plan.rate) * 1e6);
    };
    int next = 0;
    bool wrong = false;
    QByteArray record = m_lines.mixedRecord(0);
    QString recordId = m_lines.mixedLine(0).value(QStringLiteral("id")).toString();
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        while (next < m_plan.latencyLines && due(next) <= m_watch.nowNs()) {
            const qint64 arrived = m_watch.nowNs();
            feed(record);
            const int row = rows() - 1;
            pending.append({row, arrived, m_watch.nowNs() - arrived});
            wrong = wrong || rowId(row) != recordId;
            ++next;
            if (next < m_plan.latencyLines) {
                record = m_lines.mixedRecord(next);
                recordId = m_lines.mixedLine(next).value(QStringLiteral("id")).toString();
            }
        }
        if (next < m_plan.latencyLines)
            timer.start(static_cast<int>(std::max<qint64>(0, (due(next) - m_watch.nowNs()) / 1'000'000)));
        else
            loop.quit();
    });
    timer.start(0);
    loop.exec();
    // The last lines' frames.
    waitUntil([&] { return pending.isEmpty(); }, 2000);
    QObject::disconnect(synced);
    QObject::disconnect(swapped);
    m_fed = m_plan.latencyLines;
    out.insert(QStringLiteral("latencyMs"), toJson(latencies));
    out.insert(QStringLiteral("latencyFeedMs"), toJson(feeds));
    out.insert(QStringLiteral("latencyFrameMs"), toJson(frames));
    out.insert(QStringLiteral("latencyUnseen"), static_cast<int>(pending.size()));
    if (wrong)
        std::fprintf(stderr, "a line did not land at the end of the timeline\n");
    return !wrong;
}

bool ClientBench::fill(QJsonObject& out) {
    // The rest as fast as the hub takes them, in bursts, so frames keep coming as they would; half
    // way and at the end, the memory once the window is idle.
    const int half = m_plan.lines / 2;
    while (m_fed < m_plan.lines) {
        const int until = std::min(m_plan.lines, m_fed + kFillBurst);
        for (; m_fed < until; ++m_fed)
            feed(m_lines.mixedRecord(m_fed));
        QCoreApplication::processEvents();
        if (m_fed >= half && !out.contains(QStringLiteral("pssHalfKib"))) {
            idle(kSettleMs);
            out.insert(QStringLiteral("pssHalfKib"), ownPssKib());
        }
    }
    idle(kSettleMs);
    out.insert(QStringLiteral("pssFilledKib"), ownPssKib());
    out.insert(QStringLiteral("rssFilledKib"), rssKib());
    return true;
}

bool ClientBench::scroll(QJsonObject& out) {
    // End to start, a fixed step a frame. A frame's time is the step itself (the previous frame's
    // deferred deletes, moving the view, which creates the delegates that come into view) plus the
    // frame that shows it, from its update request to the flush; the wait for the request's timer
    // (5 ms on this platform) is not counted.
    std::vector<double> frames;
    std::vector<double> steps;
    int missing = 0;
    const qreal start = m_list.property("contentY").toReal();
    // One step every 1/60 s, as a display's frame clock would ask, like the page's animation
    // frames; a step whose time has passed goes at once.
    const qint64 beginNs = m_watch.nowNs();
    for (qint64 k = 0; m_list.property("contentY").toReal() > top() + 0.5; ++k) {
        const qint64 dueNs = beginNs + k * 1'000'000'000 / 60;
        if (const qint64 wait = dueNs - m_watch.nowNs(); wait > 1'000'000)
            idle(static_cast<int>(wait / 1'000'000));
        const qint64 a = m_watch.nowNs();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_list.setProperty("contentY",
                           std::max(top(), m_list.property("contentY").toReal() - m_plan.scrollStep));
        const qint64 stepNs = m_watch.nowNs() - a;
        if (!m_watch.nextFrame()) {
            ++missing;
            if (missing > 10)
                return false;
            continue;
        }
        frames.push_back(static_cast<double>(stepNs + m_watch.lastFrameNs()) / 1e6);
        steps.push_back(static_cast<double>(stepNs) / 1e6);
        if (frames.size() > 100000)
            return false;
    }
    out.insert(QStringLiteral("scrollFrameMs"), toJson(frames));
    out.insert(QStringLiteral("scrollStepMs"), toJson(steps));
    out.insert(QStringLiteral("scrollDistancePx"), start - top());
    return true;
}

bool ClientBench::layout(QJsonObject& out) {
    // A clear, then the smiley-heavy lines; then jumps to random places among them, each showing
    // only delegates made for it: the time positionViewAtIndex takes (it makes the delegates and
    // lays them out) over the number of delegates it made. Each jump's frame is drawn before the
    // next jump, as the page draws each batch before the next.
    feed(m_lines.clearRecord(m_lines.people().first().name));
    m_watch.nextFrame();
    for (int i = 0; i < m_plan.smileyLines; ++i) {
        feed(m_lines.smileyRecord(i));
        if (i % 50 == 49)
            QCoreApplication::processEvents();
    }
    idle(kSettleMs / 2);
    const int count = rows();
    std::mt19937 random(m_plan.seed);
    int last = count;
    qint64 totalNs = 0;
    qint64 cpuNs = 0;
    int made = 0;
    std::vector<double> jumpFrames;
    std::vector<double> perJump;
    for (int j = 0; j < m_plan.jumps; ++j) {
        for (QQuickItem* item : textDelegates())
            item->setProperty("benchSeen", true);
        int row = 0;
        do {
            row = std::uniform_int_distribution<int>(1, count - 30)(random);
        } while (std::abs(row - last) < 100);
        last = row;
        const qint64 a = m_watch.nowNs();
        const qint64 cpu = threadCpuNs();
        QMetaObject::invokeMethod(&m_list, "positionViewAtIndex", Q_ARG(int, row), Q_ARG(int, 0));
        const qint64 ns = m_watch.nowNs() - a;
        cpuNs += threadCpuNs() - cpu;
        int here = 0;
        for (QQuickItem* item : textDelegates())
            here += item->property("benchSeen").isValid() ? 0 : 1;
        totalNs += ns;
        made += here;
        if (here > 0)
            perJump.push_back(static_cast<double>(ns) / 1e3 / here);
        if (m_watch.nextFrame())
            jumpFrames.push_back(static_cast<double>(m_watch.lastFrameNs()) / 1e6);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    out.insert(QStringLiteral("layoutDelegates"), made);
    out.insert(QStringLiteral("layoutUsPerDelegate"), made ? static_cast<double>(totalNs) / 1e3 / made : 0.0);
    out.insert(QStringLiteral("layoutCpuUsPerDelegate"),
               made ? static_cast<double>(cpuNs) / 1e3 / made : 0.0);
    out.insert(QStringLiteral("layoutJumpUs"), toJson(perJump));
    out.insert(QStringLiteral("jumpFrameMs"), toJson(jumpFrames));
    return made > 0;
}

bool ClientBench::run(QJsonObject& out) {
    out.insert(QStringLiteral("chat"), QJsonObject{{QStringLiteral("x"), m_list.mapToScene({0, 0}).x()},
                                                   {QStringLiteral("y"), m_list.mapToScene({0, 0}).y()},
                                                   {QStringLiteral("width"), m_list.width()},
                                                   {QStringLiteral("height"), m_list.height()}});
    out.insert(QStringLiteral("window"), QJsonObject{{QStringLiteral("width"), m_window.width()},
                                                     {QStringLiteral("height"), m_window.height()}});
    idle(kSettleMs);
    out.insert(QStringLiteral("pssEmptyKib"), ownPssKib());
    out.insert(QStringLiteral("rssEmptyKib"), rssKib());
    const int emptyRows = rows();
    progress("client: %lld people in the room, %d rows; %d lines at %.0f a second",
             static_cast<long long>(m_room.hub()->participants()->size()), emptyRows, m_plan.latencyLines,
             m_plan.rate);

    if (!latency(out))
        return false;
    progress("client: filling to %d lines", m_plan.lines);
    if (!fill(out))
        return false;
    out.insert(QStringLiteral("accepted"), m_accepted);
    out.insert(QStringLiteral("timelineLines"), rows() - emptyRows);
    if (m_accepted != m_plan.lines || rows() - emptyRows != m_plan.lines) {
        std::fprintf(stderr, "the timeline took %d of %d lines\n", rows() - emptyRows, m_plan.lines);
        return false;
    }
    progress("client: scrolling to the start, %d px a frame", m_plan.scrollStep);
    if (!scroll(out)) {
        std::fprintf(stderr, "the timeline did not scroll to its start\n");
        return false;
    }
    progress("client: %d jumps among %d smiley-heavy lines", m_plan.jumps, m_plan.smileyLines);
    return layout(out);
}

std::optional<JoinResponse> joinRoom(WindowContext& context, const QString& roomId) {
    JoinApi api(context.http());
    std::optional<Result<JoinResponse>> answer;
    QObject receiver;
    QCoro::connect(api.join(roomId, JoinRequest{JoinChoice::Guest,
                                                RoomLines::mentionedName(),
                                                {},
                                                {},
                                                QUuid::createUuid().toString(QUuid::WithoutBraces),
                                                QUuid::createUuid().toString(QUuid::WithoutBraces)}),
                   &receiver, [&answer](const Result<JoinResponse>& r) { answer = r; });
    if (!waitUntil([&] { return answer.has_value(); }) || !*answer)
        return std::nullopt;
    return **answer;
}

} // namespace

QStringList RoomBenchPlan::toArguments() const {
    return {QStringLiteral("--seed"),          QString::number(seed),
            QStringLiteral("--room"),          roomId,
            QStringLiteral("--pictures"),      pictureIds.join(u','),
            QStringLiteral("--people"),        QString::number(people),
            QStringLiteral("--lines"),         QString::number(lines),
            QStringLiteral("--latency-lines"), QString::number(latencyLines),
            QStringLiteral("--rate"),          QString::number(rate),
            QStringLiteral("--scroll-step"),   QString::number(scrollStep),
            QStringLiteral("--smiley-lines"),  QString::number(smileyLines),
            QStringLiteral("--jumps"),         QString::number(jumps),
            QStringLiteral("--batch"),         QString::number(batch)};
}

RoomBenchPlan RoomBenchPlan::fromArguments(const QStringList& arguments) {
    RoomBenchPlan plan;
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        const QString& key = arguments[i];
        const QString& value = arguments[i + 1];
        if (key == u"--seed")
            plan.seed = value.toUInt();
        else if (key == u"--room")
            plan.roomId = value;
        else if (key == u"--pictures")
            plan.pictureIds = value.split(u',', Qt::SkipEmptyParts);
        else if (key == u"--people")
            plan.people = value.toInt();
        else if (key == u"--lines")
            plan.lines = value.toInt();
        else if (key == u"--latency-lines")
            plan.latencyLines = value.toInt();
        else if (key == u"--rate")
            plan.rate = value.toDouble();
        else if (key == u"--scroll-step")
            plan.scrollStep = value.toInt();
        else if (key == u"--smiley-lines")
            plan.smileyLines = value.toInt();
        else if (key == u"--jumps")
            plan.jumps = value.toInt();
        else if (key == u"--batch")
            plan.batch = value.toInt();
    }
    return plan;
}

int runClient(int argc, char* argv[], const QUrl& origin, const RoomBenchPlan& plan) {
    QGuiApplication app(argc, argv);
    RawSettings raw = compiledSettings();
    raw.apiBaseUrl = withPath(origin, QStringLiteral("/api/v1"));
    QUrl ws = origin;
    ws.setScheme(QStringLiteral("ws"));
    raw.wsUrl = withPath(ws, QStringLiteral("/ws"));
    auto config = buildHostConfigOnThread(raw);
    if (!config) {
        std::fprintf(stderr, "%s\n", qPrintable(config.error()));
        return 1;
    }
    config->updater.endpoint = withPath(origin, QStringLiteral("/updates/latest.json"));

    // The program as it runs: its main window with the rooms, and the room window it opens.
    const QTemporaryDir data;
    DesktopApp desktop(*config, data.filePath(QStringLiteral("local-storage.json")));
    QQuickWindow* main = desktop.openMainWindow();
    if (!main || !waitUntil([&] { return roomListFilled(main->contentItem()); })) {
        std::fprintf(stderr, "the main window did not show the rooms\n");
        return 1;
    }
    WindowContext& context = WindowContext::of(qmlEngine(main->contentItem()));
    const auto session = joinRoom(context, plan.roomId);
    if (!session || !context.roomHandover().openRoomWindow(*session, 3)) {
        std::fprintf(stderr, "could not join the room\n");
        return 1;
    }
    QQuickWindow* window = nullptr;
    RoomWindow* room = nullptr;
    QQuickItem* list = nullptr;
    const bool ready = waitUntil([&] {
        for (QWindow* candidate : QGuiApplication::topLevelWindows()) {
            auto* quick = qobject_cast<QQuickWindow*>(candidate);
            QQmlEngine* engine = quick && quick != main ? qmlEngine(quick->contentItem()) : nullptr;
            QQuickItem* page =
                engine ? visibleItem(quick->contentItem(), QStringLiteral("roomPage")) : nullptr;
            if (!page)
                continue;
            window = quick;
            room = engine->singletonInstance<RoomWindow*>(qmlTypeId("Tarnwick.Room", 1, 0, "RoomWindow"));
            list = visibleItem(quick->contentItem(), QStringLiteral("timeline"));
        }
        // The plan's people were seated before the client came: they are listed once it has loaded the
        // room's participants.
        return room && list && room->hub()->status() == RoomHub::Status::Connected &&
               room->hub()->participants() && room->hub()->participants()->size() > plan.people;
    });
    if (!ready) {
        std::fprintf(stderr, "the room window did not connect\n");
        return 1;
    }
    QJsonObject out;
    ClientBench bench(plan, *room, *window, *list);
    if (!bench.run(out))
        return 1;
    std::printf("result %s\n", QJsonDocument(out).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
    return 0;
}

} // namespace tarnwick::bench
