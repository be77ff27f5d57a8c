// SPDX-License-Identifier: MIT
#include "AudioDoubles.h"
#include "LiveKitAccess.h"
#include "foundation/timing/Clock.h"
#include "foundation/timing/Scheduler.h"
#include "media/livekit/LiveKitMediaClient.h"
#include "media/video/TestPattern.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>
#include <QVideoSink>

using namespace tarnwick;
using namespace tarnwick::media;
using tarnwick::media::test::CollectingOutput;
using tarnwick::media::test::ToneInput;

namespace {

// Upper bound in milliseconds for waiting until the watcher has read 20 frame numbers over a live
// server and two real connections.
constexpr int kMediaWaitMs = 15000;
constexpr auto kRoom = "pattern-room";

// The test pattern on the real clock, through the engine, as the app publishes it.
struct Peer {
    // Members are built in declaration order, so the scheduler and clock exist before the camera
    // that takes them, and the camera exists before the client that takes its address. Moving
    // client above camera would hand it a pointer to an unbuilt object.
    TimerScheduler scheduler;
    SystemClock clock;
    ToneInput input{440.0};
    CollectingOutput output;
    TestPatternInput camera{scheduler, clock};
    tarnwick::media::livekit::LiveKitMediaClient client{input, output, &camera};
};

// Each channel must differ by less than 48. For example, 255 against 210 passes with a difference
// of 45, while 255 against 207 fails because 48 is not below the tolerance.
bool near(QRgb seen, QRgb wanted) {
    constexpr int kTolerance = 48; // video compression moves colours a little
    return std::abs(qRed(seen) - qRed(wanted)) < kTolerance &&
           std::abs(qGreen(seen) - qGreen(wanted)) < kTolerance &&
           std::abs(qBlue(seen) - qBlue(wanted)) < kTolerance;
}

} // namespace

class PatternCameraTest : public QObject {
    Q_OBJECT

private slots:
    // Peer a publishes the pattern and peer b watches it. Frame numbers painted into each picture
    // let b check order, size and colours after real encoding and transport.
    void patternArrivesReadable() {
        TARNWICK_START_LIVEKIT_SERVER(server, access);
        Peer a;
        Peer b;
        const QString room = QString::fromLatin1(kRoom);
        QVERIFY(QCoro::waitFor(a.client.connectTo(server.url().toString(),
                                                  access.token(room, QStringLiteral("a"), false, true), {})));
        QVERIFY(QCoro::waitFor(
            b.client.connectTo(server.url().toString(), access.token(room, QStringLiteral("b"), false), {})));
        QVideoSink watched;
        QVideoSink own;
        // Set up before a's camera is enabled, so b's handler is already connected when the
        // publication arrives. Every track is subscribed, but only a camera track goes to the
        // watched sink.
        connect(&b.client, &MediaClient::trackPublished, &b.client, [&](const RemoteTrack& track) {
            b.client.setSubscribed(track.participantId, track.trackSid, true);
            if (track.source == TrackSource::Camera)
                b.client.attachVideo(track.trackSid, &watched);
        });
        std::vector<int> indexes;
        QSize size;
        // Records the size of every arriving frame. A frame number is appended only when
        // decodeIndex reads one, so frames that cannot be read are skipped rather than counted.
        connect(&watched, &QVideoSink::videoFrameChanged, this, [&](const QVideoFrame& frame) {
            const QImage image = frame.toImage();
            size = image.size();
            if (const auto index = testPattern::decodeIndex(image))
                indexes.push_back(*index);
        });
        QSignalSpy ownPictures(&own, &QVideoSink::videoFrameChanged);

        // The default CameraCapture is passed. The own preview sink is attached to the local
        // camera track only after enabling succeeds, because the track sid exists only from then
        // on.
        const auto on = QCoro::waitFor(a.client.setCameraEnabled(true, CameraCapture{}));
        QVERIFY(on);
        a.client.attachVideo(a.client.localTrackSid(TrackSource::Camera), &own);
        // The watcher needs 20 readable frames to come through the whole path before any picture
        // is compared.
        QTRY_VERIFY_WITH_TIMEOUT(indexes.size() >= 20, kMediaWaitMs);

        // The own preview is the picture as painted, pixel for pixel.
        const QImage local = own.videoFrame().toImage();
        const auto localIndex = testPattern::decodeIndex(local);
        QVERIFY(localIndex.has_value());
        QCOMPARE(local.size(), QSize(640, 360));
        QCOMPARE(local.convertToFormat(QImage::Format_RGBA8888),
                 testPattern::render(*localIndex, QSize(640, 360)));

        // The watcher reads the frame numbers back in order, at the sent size, in the bars' colours.
        QCOMPARE(size, QSize(640, 360));
        // Never backwards. Under load the same picture has been seen twice in a row, so what is
        // counted is the different ones.
        QVERIFY(std::ranges::is_sorted(indexes));
        // Because indexes is sorted, unique gathers each run of equal values at the front. For
        // example, {3,3,4,5,5} gives 3 different frames.
        const auto distinct = std::ranges::distance(indexes.begin(), std::ranges::unique(indexes).begin());
        QVERIFY2(distinct >= 15,
                 qPrintable(QStringLiteral("%1 different of %2").arg(distinct).arg(indexes.size())));
        const QImage last = watched.videoFrame().toImage();
        // The index of the last received picture is taken, so each sampled pixel is compared with
        // that frame's own rendering, including where its block sits.
        const int index = *testPattern::decodeIndex(last);
        // Four points fall in the bar rows and one, at y 340, falls in the code strip at the
        // bottom. This checks bar colours and code cells after compression, within the tolerance
        // of near.
        for (const QPoint p :
             {QPoint(40, 20), QPoint(200, 250), QPoint(440, 20), QPoint(600, 250), QPoint(20, 340)})
            QVERIFY2(near(last.pixel(p), testPattern::expectedPixel(index, QSize(640, 360), p.x(), p.y())),
                     qPrintable(QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y())));
        // Disabling with no capture must stop the pattern input itself, not only unpublish the
        // track.
        QVERIFY(QCoro::waitFor(a.client.setCameraEnabled(false, std::nullopt)));
        QVERIFY(!a.camera.running());
    }
};

QTEST_MAIN(PatternCameraTest)
#include "tst_pattern_camera.moc"
