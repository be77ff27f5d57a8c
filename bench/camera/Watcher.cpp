// SPDX-License-Identifier: MIT
#include "Watcher.h"

#include "common/Children.h"
#include "media/audio/AudioPorts.h"
#include "media/livekit/LiveKitMediaClient.h"
#include "media/video/TestPattern.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>
#include <cstdio>
#include <map>
#include <memory>

namespace tarnwick::bench {

namespace {

using namespace tarnwick::media;

// Nothing is heard or said here: only the pictures cost.
class SilentInput final : public AudioInput {
public:
    // The device name is ignored and nothing is captured; start only records that the port is
    // running, and it always succeeds.
    Result<void> start(const QString&) override {
        m_running = true;
        return {};
    }
    void stop() override { m_running = false; }
    bool running() const override { return m_running; }
    void setGain(double) override {}
    // The level is always 0.0, so anything that reads this port's level sees silence.
    double level() const override { return 0.0; }

private:
    bool m_running = false;
};

// Every call succeeds and does nothing, so any audio the engine pushes for remote participants is
// dropped.
class DiscardingOutput final : public AudioOutput {
public:
    Result<void> start(const QString&) override { return {}; }
    void stop() override {}
    void push(const QString&, std::span<const std::int16_t>) override {}
    void remove(const QString&) override {}
    void setVolume(const QString&, double) override {}
};

// These totals cover all tiles and are shared by every sink's callback. frames counts every valid
// frame. distinct counts the frames whose decoded index differs from the tile's previous one.
// missed counts the indexes skipped between consecutive new ones.
struct Counts {
    qint64 frames = 0;
    qint64 distinct = 0;
    qint64 missed = 0;
};

/// One watched camera: its sink and what arrived in it.
struct Tile {
    QVideoSink sink;
    // This is empty until the first decodable frame. After that it holds the last new index, which
    // is what repeats and gaps are judged against.
    std::optional<int> lastIndex;
    // The last frame size. A change is printed as a "size WxH" line so that the parent can collect
    // the sizes it received.
    QSize size;
};

// The index is read from the mapped picture in place: a few pixels, no copy.
void count(Tile& tile, const QVideoFrame& received, Counts& counts) {
    // An invalid frame is not counted at all, not even in frames.
    if (!received.isValid())
        return;
    ++counts.frames;
    if (received.size() != tile.size) {
        tile.size = received.size();
        std::printf("size %dx%d\n", tile.size.width(), tile.size.height());
        std::fflush(stdout);
    }
    QVideoFrame frame(received);
    // map is non-const, so a local copy is mapped. A frame that cannot be mapped stays counted in
    // frames but adds nothing to distinct or missed.
    if (!frame.map(QVideoFrame::ReadOnly))
        return;
    // The image wraps plane 0's bytes without copying them, so it is only valid until unmap. That
    // is why the index is decoded before the frame is unmapped.
    const QImage view(frame.bits(0), frame.width(), frame.height(), frame.bytesPerLine(0),
                      QImage::Format_RGBA8888);
    const std::optional<int> index = testPattern::decodeIndex(view);
    frame.unmap();
    // A frame with no readable index, or one that repeats the last index, counts as shown but not
    // as new.
    if (!index || index == tile.lastIndex)
        return;
    ++counts.distinct;
    if (tile.lastIndex) {
        // Indexes wrap modulo kWrap. For example, with a wrap of 16, a last index of 14 and a new
        // index of 1 give step (1 - 14 + 16) % 16 = 3, which means 2 missed.
        constexpr int kWrap = 1 << testPattern::codeBits;
        const int step = (*index - *tile.lastIndex + kWrap) % kWrap;
        // A picture from before the last one (reordered) is not a gap.
        if (step < kWrap / 2)
            counts.missed += step - 1;
    }
    // The index is stored even after a reordered picture, so the next step is measured from it.
    tile.lastIndex = index;
}

} // namespace

int runWatcher(const QString& url, const QString& token) {
    auto input = std::make_unique<SilentInput>();
    auto output = std::make_unique<DiscardingOutput>();
    // The engine takes the ports by reference. The next two lines then hand their ownership to the
    // engine as its QObject children, so they are deleted when the engine is.
    auto engine = std::make_unique<livekit::LiveKitMediaClient>(*input, *output);
    input.release()->setParent(engine.get());
    output.release()->setParent(engine.get());
    livekit::LiveKitMediaClient& media = *engine;

    // Tiles are keyed by participant id, one per participant. Each tile lives on the heap so that
    // the sink's address stays fixed, because the frame callback captures it and the engine is
    // handed it.
    std::map<QString, std::unique_ptr<Tile>> tiles;
    Counts counts;
    // This subscribes to any camera track that is not yet subscribed. It serves both tracks
    // published later and those already listed after connecting.
    const auto watch = [&media](const RemoteTrack& track) {
        if (track.source == TrackSource::Camera && !track.subscribed)
            media.setSubscribed(track.participantId, track.trackSid, true);
    };
    // The signals are wired before connecting, so no publication or subscription that happens
    // during the connect is missed.
    QObject::connect(&media, &MediaClient::trackPublished, watch);
    QObject::connect(&media, &MediaClient::trackSubscribed, [&](const RemoteTrack& track) {
        // A participant who already has a tile gets no second one, so a later camera track from
        // the same participant is not attached.
        if (track.source != TrackSource::Camera || tiles.contains(track.participantId))
            return;
        auto tile = std::make_unique<Tile>();
        Tile* shown = tile.get();
        QObject::connect(&tile->sink, &QVideoSink::videoFrameChanged,
                         [shown, &counts](const QVideoFrame& frame) { count(*shown, frame, counts); });
        media.attachVideo(track.trackSid, &tile->sink);
        tiles.emplace(track.participantId, std::move(tile));
        // The number printed is the tile count. The parent's waitForSubscribed compares it with
        // the number of cameras it expects.
        std::printf("subscribed %d\n", int(tiles.size()));
        std::fflush(stdout);
    });
    QObject::connect(&media, &MediaClient::disconnected, [] {
        std::printf("ended\n");
        std::fflush(stdout);
        // Losing the room ends the event loop with 3, which runWatcher then returns.
        QCoreApplication::exit(3);
    });

    // Termination handling needs the application object and must be set up before exec. The
    // watcher exits with 2 when the socket pair cannot be made.
    if (!quitOnTermination())
        return 2;

    // waitFor runs an event loop until the connect finishes, so the signal handlers above can
    // already fire during it.
    const auto connected = QCoro::waitFor(media.connectTo(url, token, RoomOptions{}));
    if (!connected) {
        std::printf("failed %s\n", qPrintable(connected.error().message));
        std::fflush(stdout);
        return 1;
    }
    std::printf("connected\n");
    std::fflush(stdout);
    for (const RemoteTrack& track : media.remoteTracks())
        watch(track);

    QElapsedTimer clock;
    clock.start();
    QTimer report;
    // The report holds cumulative totals since the clock started. The parent takes the difference
    // between two reports to get the rates over its window.
    QObject::connect(&report, &QTimer::timeout, [&] {
        std::printf("shown %lld %lld %lld %lld\n", static_cast<long long>(clock.elapsed()),
                    static_cast<long long>(counts.frames), static_cast<long long>(counts.distinct),
                    static_cast<long long>(counts.missed));
        std::fflush(stdout);
    });
    report.start(1000);
    // The loop runs until SIGTERM or SIGINT quits it (code 0) or the room is lost (code 3).
    const int code = QCoreApplication::exec();
    // The sinks are detached while the tiles still exist. Only after that does the watcher leave
    // the room.
    for (auto& [identity, tile] : tiles)
        media.detachVideo(identity, &tile->sink);
    media.disconnectFrom();
    // The engine is reset explicitly so it goes before the tiles. Without this, the tiles,
    // declared after the engine, would be destroyed first.
    engine.reset();
    return code;
}

} // namespace tarnwick::bench
