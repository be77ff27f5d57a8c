// SPDX-License-Identifier: MIT
#include "AudioDoubles.h"
#include "LiveKitAccess.h"
#include "media/livekit/FfiLibrary.h"
#include "media/livekit/LiveKitMediaClient.h"
#include "media/livekit/LiveKitRecords.h"
#include "media/voice/VoiceClient.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>
#include <QVideoSink>
#include <ffi.pb.h>

using namespace tarnwick;
using namespace tarnwick::media;
using tarnwick::media::test::CollectingOutput;
using tarnwick::media::test::GeneratedCamera;
using tarnwick::media::test::ToneInput;

namespace {

// Generous: the engine negotiates WebRTC with a real server.
constexpr int kMediaWaitMs = 15000;
// Every peer joins this one room, so peers started in the same test see each other.
constexpr auto kRoom = "engine-room";
// The frequency ToneInput plays and the Goertzel check looks for on the receiving side.
constexpr double kTone = 440.0;

// One participant: a microphone hearing a tone, a speaker that keeps what it would play, the engine.
const QColor kFilmed(200, 40, 120);

// Members are built in declaration order. The client takes references to the input, output and
// camera, so they must stay declared above it: built first and destroyed after it.
struct Peer {
    // The camera films kFilmed in the given pixel layout, RGBA unless a test asks otherwise.
    explicit Peer(QVideoFrameFormat::PixelFormat layout = QVideoFrameFormat::Format_RGBA8888)
        : camera(kFilmed, layout) {}
    ToneInput input{kTone};
    CollectingOutput output;
    GeneratedCamera camera;
    tarnwick::media::livekit::LiveKitMediaClient client{input, output, &camera};
};

// The same behind a voice client, as the room uses it.
struct VoicePeer {
    ToneInput input{kTone};
    CollectingOutput output;
    GeneratedCamera camera{kFilmed};
    // The VoiceClient owns the LiveKitMediaClient built on this peer's devices. As in Peer, those
    // devices must be declared first.
    tarnwick::media::VoiceClient client{
        std::make_unique<tarnwick::media::livekit::LiveKitMediaClient>(input, output, &camera)};
};

// Blocks until connectTo finishes. The token names the shared room and the identity, and grants
// the speak and camera rights passed in. RoomOptions are left at their defaults.
Result<void> connectPeer(Peer& peer, const tarnwick::test::LiveKitServer& server,
                         const tarnwick::test::LiveKitAccess& access, const QString& identity, bool canSpeak,
                         bool canUseCamera = false) {
    return QCoro::waitFor(peer.client.connectTo(
        server.url().toString(), access.token(QString::fromLatin1(kRoom), identity, canSpeak, canUseCamera),
        RoomOptions{}));
}

Result<void> setMicrophone(Peer& peer, bool on) {
    // Blocks until the microphone change has completed or failed.
    return QCoro::waitFor(peer.client.setMicrophoneEnabled(on, QString()));
}

// Turns a result into text for failure messages: "ok", or the error's message and cause.
QString describe(const Result<void>& result) {
    return result ? QStringLiteral("ok")
                  : result.error().message + QStringLiteral(" / ") + result.error().cause;
}

} // namespace

class LiveKitEngineTest : public QObject {
    Q_OBJECT

private slots:
    // Proto track sources as the row names use them: 1 is the camera, 2 the microphone, 3 screen
    // share. Without a record nothing is allowed, whatever canPublish says. A record that forbids
    // publishing allows nothing even with sources listed. An empty source list with publishing
    // allowed grants both rights.
    void permissionsComeFromTheServersRecord_data() {
        QTest::addColumn<bool>("hasRecord");
        QTest::addColumn<bool>("canPublish");
        QTest::addColumn<QList<int>>("sources");
        QTest::addColumn<bool>("canSpeak");
        QTest::addColumn<bool>("canUseCamera");
        QTest::newRow("no record") << false << true << QList<int>{} << false << false;
        QTest::newRow("may not publish, sources listed")
            << true << false << QList<int>{2, 1} << false << false;
        QTest::newRow("microphone only") << true << true << QList<int>{2} << true << false;
        QTest::newRow("camera only") << true << true << QList<int>{1} << false << true;
        QTest::newRow("both") << true << true << QList<int>{1, 2} << true << true;
        QTest::newRow("screen share only") << true << true << QList<int>{3} << false << false;
        QTest::newRow("no list means every source") << true << true << QList<int>{} << true << true;
    }
    void permissionsComeFromTheServersRecord() {
        QFETCH(bool, hasRecord);
        QFETCH(bool, canPublish);
        QFETCH(QList<int>, sources);
        ::livekit::proto::ParticipantInfo info;
        if (hasRecord) {
            auto* permission = info.mutable_permission();
            permission->set_can_publish(canPublish);
            for (const int source : sources)
                permission->add_can_publish_sources(static_cast<::livekit::proto::TrackSource>(source));
        }
        // The rights come only from the participant record, not from the token.
        const MediaPermissions permissions = tarnwick::media::livekit::permissionsFrom(info);
        QTEST(permissions.canSpeak, "canSpeak");
        QTEST(permissions.canUseCamera, "canUseCamera");
    }

    // The engine's words for failed publishes, as it writes them.
    void negotiationFailuresAreToldApart_data() {
        // The first four rows are publisher connection or negotiation failures. The last three are
        // other errors and must not be classed as negotiation.
        QTest::addColumn<QString>("said");
        QTest::addColumn<bool>("negotiation");
        QTest::newRow("publisher never connected")
            << QStringLiteral("engine: connection error: could not establish publisher connection: timeout")
            << true;
        QTest::newRow("negotiation failed")
            << QStringLiteral("failed to negotiate the publisher: closed") << true;
        QTest::newRow("no answer to the track")
            << QStringLiteral(
                   "internal error: track publication timed out, no response received from the server")
            << true;
        QTest::newRow("connection closed under it")
            << QStringLiteral("peer connection is closed, cannot create offer") << true;
        QTest::newRow("published twice")
            << QStringLiteral("internal error: track already published") << false;
        QTest::newRow("no such track") << QStringLiteral("track not found") << false;
        QTest::newRow("nothing said") << QString() << false;
    }
    void negotiationFailuresAreToldApart() {
        QFETCH(QString, said);
        // The classification works on the message text alone.
        QTEST(tarnwick::media::livekit::isNegotiationFailure(said), "negotiation");
    }

    void missingEngineIsAnErrorNotACrash() {
        // A file that exists but cannot be loaded, next to a path that does not exist. Both
        // candidates fail, so load must return an error rather than crash.
        QTemporaryFile notALibrary;
        QVERIFY(notALibrary.open());
        notALibrary.write("not a shared library");
        // Flushed so the bytes are on disk before load tries the file.
        notALibrary.flush();
        const auto loaded = tarnwick::media::livekit::FfiLibrary::load(
            {QStringLiteral("/nonexistent/") + tarnwick::media::livekit::FfiLibrary::fileName(),
             notALibrary.fileName()});
        QVERIFY(!loaded);
        QCOMPARE(loaded.error().kind, ErrorKind::Native);
        QCOMPARE(loaded.error().code, QStringLiteral("MEDIA_ENGINE_MISSING"));
        // The cause must name every path tried, so a user can see where the engine was looked for.
        QVERIFY(loaded.error().cause.contains(QStringLiteral("/nonexistent/")));
        QVERIFY(loaded.error().cause.contains(notALibrary.fileName()));
    }

    // A speaks a tone; B, which subscribes to what it hears of, plays it.
    void toneReachesTheListener() {
        // Starts a test server and defines server and access for this test, as their use below
        // shows.
        TARNWICK_START_LIVEKIT_SERVER(server, access);
        Peer a;
        Peer b;
        QVERIFY2(connectPeer(a, server, access, QStringLiteral("a"), true), "a did not connect");
        QCOMPARE(a.client.localPermissions(), (MediaPermissions{.canSpeak = true, .canUseCamera = false}));
        // The speaker runs as soon as the peer is connected, before anyone publishes.
        QVERIFY(a.output.running());
        // The spy is created before b connects so the join cannot be missed.
        QSignalSpy bJoined(&a.client, &MediaClient::participantConnected);
        const auto connected = connectPeer(b, server, access, QStringLiteral("b"), false);
        QVERIFY2(connected, qPrintable(describe(connected)));
        QCOMPARE(b.client.localPermissions(), (MediaPermissions{}));
        QTRY_COMPARE_WITH_TIMEOUT(bJoined.count(), 1, kMediaWaitMs);
        QCOMPARE(bJoined.at(0).at(0).toString(), QStringLiteral("b"));

        // b subscribes to every track as soon as it is announced. With b.client as the context,
        // the connection ends when that client is destroyed.
        connect(&b.client, &MediaClient::trackPublished, &b.client, [&b](const RemoteTrack& track) {
            b.client.setSubscribed(track.participantId, track.trackSid, true);
        });
        QSignalSpy published(&b.client, &MediaClient::trackPublished);
        QSignalSpy subscribed(&b.client, &MediaClient::trackSubscribed);
        QSignalSpy speakers(&b.client, &MediaClient::activeSpeakersChanged);
        QSignalSpy localPublished(&a.client, &MediaClient::localTrackPublished);

        const auto on = setMicrophone(a, true);
        QVERIFY2(on, qPrintable(describe(on)));
        QVERIFY(a.client.microphoneEnabled());
        QVERIFY(a.input.running());
        // By the time setMicrophone returns, the local publish has already been signalled, so no
        // wait is needed.
        QCOMPARE(localPublished.count(), 1);
        QCOMPARE(localPublished.at(0).at(0).value<TrackSource>(), TrackSource::Microphone);

        QTRY_COMPARE_WITH_TIMEOUT(subscribed.count(), 1, kMediaWaitMs);
        QCOMPARE(published.count(), 1);
        const auto track = subscribed.at(0).at(0).value<RemoteTrack>();
        QCOMPARE(track.participantId, QStringLiteral("a"));
        QCOMPARE(track.source, TrackSource::Microphone);
        QVERIFY(track.subscribed);
        // b's list holds exactly this track, now marked subscribed.
        QCOMPARE(b.client.remoteTracks(), QList<RemoteTrack>{track});

        // Two seconds of sound; the last one, past the start-up, is judged.
        QTRY_VERIFY_WITH_TIMEOUT(b.output.sampleCount(QStringLiteral("a")) >= 2 * AudioFormat::sampleRate,
                                 kMediaWaitMs);
        const auto heard = b.output.samples(QStringLiteral("a"));
        const std::span lastSecond(heard.end() - AudioFormat::sampleRate, heard.end());
        const double tone = media::test::goertzelPower(lastSecond, kTone);
        double strongestOther = 0;
        // The other frequencies include 220, 880 and 1320 Hz, so a distorted or mis-pitched tone
        // shows up. The tone must carry over 100 times the power of the strongest of them.
        for (const double other : {220.0, 330.0, 550.0, 660.0, 880.0, 1000.0, 1320.0, 2000.0})
            strongestOther = std::max(strongestOther, media::test::goertzelPower(lastSecond, other));
        qInfo("440 Hz power %.1f, strongest other %.4f", tone, strongestOther);
        QVERIFY2(tone > 100 * strongestOther,
                 qPrintable(QStringLiteral("440 Hz %1, strongest other %2").arg(tone).arg(strongestOther)));
        // b never published, so a has nothing of b's to play.
        QCOMPARE(a.output.sampleCount(QStringLiteral("b")), 0u);

        // Any one of the emissions naming a among the active speakers is enough.
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(speakers.begin(), speakers.end(),
                                             [](const QList<QVariant>& args) {
                                                 return args.at(0).toStringList().contains(
                                                     QStringLiteral("a"));
                                             }),
                                 kMediaWaitMs);

        // The volume is handed straight to the output for that participant.
        b.client.setParticipantVolume(QStringLiteral("a"), 0.25);
        QCOMPARE(b.output.volume(QStringLiteral("a")), 0.25);

        QSignalSpy unsubscribed(&b.client, &MediaClient::trackUnsubscribed);
        // Unsubscribing keeps the track listed, marked unsubscribed, and has the output drop a's
        // stream.
        b.client.setSubscribed(QStringLiteral("a"), track.trackSid, false);
        QTRY_COMPARE_WITH_TIMEOUT(unsubscribed.count(), 1, kMediaWaitMs);
        QVERIFY(!b.client.remoteTracks().at(0).subscribed);
        QVERIFY(b.output.removed().contains(QStringLiteral("a")));

        QSignalSpy unpublished(&b.client, &MediaClient::trackUnpublished);
        QSignalSpy localUnpublished(&a.client, &MediaClient::localTrackUnpublished);
        // Turning the microphone off stops the input and unpublishes on both sides, so b's list
        // ends up empty.
        QVERIFY(setMicrophone(a, false));
        QVERIFY(!a.client.microphoneEnabled());
        QVERIFY(!a.input.running());
        QCOMPARE(localUnpublished.count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(unpublished.count(), 1, kMediaWaitMs);
        QVERIFY(b.client.remoteTracks().isEmpty());
    }

    // Who is there already is announced before connecting resolves.
    void tracksPresentAreAnnouncedOnConnect() {
        // a is already publishing before b joins, with no subscribing slot on b.
        TARNWICK_START_LIVEKIT_SERVER(server, access);
        Peer a;
        Peer b;
        QVERIFY(connectPeer(a, server, access, QStringLiteral("a"), true));
        QVERIFY(setMicrophone(a, true));
        QSignalSpy joined(&b.client, &MediaClient::participantConnected);
        QSignalSpy published(&b.client, &MediaClient::trackPublished);
        QVERIFY(connectPeer(b, server, access, QStringLiteral("b"), false));
        // These counts are taken right after connecting, without waiting: the room's existing
        // participants and tracks must be announced before connectPeer returns. The track is
        // unsubscribed since b never asked.
        QCOMPARE(joined.count(), 1);
        QCOMPARE(published.count(), 1);
        const auto track = published.at(0).at(0).value<RemoteTrack>();
        QCOMPARE(track.participantId, QStringLiteral("a"));
        QCOMPARE(track.source, TrackSource::Microphone);
        QVERIFY(!track.subscribed);
        QCOMPARE(b.client.remoteTracks(), QList<RemoteTrack>{track});
    }

    // The owner's per-viewer permissions decide who receives its tracks.
    void onlyAllowedParticipantsReceive() {
        TARNWICK_START_LIVEKIT_SERVER(server, access);
        Peer a;
        Peer allowed;
        Peer other;
        QVERIFY(connectPeer(a, server, access, QStringLiteral("a"), true));
        QVERIFY(connectPeer(allowed, server, access, QStringLiteral("allowed"), false));
        QVERIFY(connectPeer(other, server, access, QStringLiteral("other"), false));
        // Both listeners ask to subscribe to every track, so only a's permissions decide who
        // receives.
        for (Peer* listener : {&allowed, &other})
            connect(&listener->client, &MediaClient::trackPublished, &listener->client,
                    [listener](const RemoteTrack& track) {
                        listener->client.setSubscribed(track.participantId, track.trackSid, true);
                    });
        // Not everyone is allowed; only "allowed" may receive, and all of a's tracks. This is set
        // before the microphone is published.
        a.client.setTrackSubscriptionPermissions(false,
                                                 {TrackPermission{.participantId = QStringLiteral("allowed"),
                                                                  .allowAll = true,
                                                                  .allowedTrackSids = {}}});
        QVERIFY(setMicrophone(a, true));

        QTRY_VERIFY_WITH_TIMEOUT(allowed.output.sampleCount(QStringLiteral("a")) >= AudioFormat::sampleRate,
                                 kMediaWaitMs);
        // other has requested the track and sees it listed, yet it stays unsubscribed and receives
        // nothing.
        QCOMPARE(other.output.sampleCount(QStringLiteral("a")), 0u);
        QCOMPARE(other.client.remoteTracks().size(), 1);
        QVERIFY(!other.client.remoteTracks().at(0).subscribed);

        // Allowing everyone lets the other one receive too.
        a.client.setTrackSubscriptionPermissions(true, {});
        // No new subscribe call is made: other's earlier request takes effect once a allows
        // everyone.
        QTRY_VERIFY_WITH_TIMEOUT(other.output.sampleCount(QStringLiteral("a")) > 0, kMediaWaitMs);
    }

    // A films a colour; B, watching, sees it; A sees its own picture. Each layout a camera may
    // deliver reaches the engine as it is.
    void cameraReachesAWatcher_data() {
        // Each camera layout is delivered to the engine unconverted.
        QTest::addColumn<QVideoFrameFormat::PixelFormat>("layout");
        QTest::newRow("RGBA") << QVideoFrameFormat::Format_RGBA8888;
        QTest::newRow("BGRA") << QVideoFrameFormat::Format_BGRA8888;
        QTest::newRow("YUV 4:2:0") << QVideoFrameFormat::Format_YUV420P;
    }
    void cameraReachesAWatcher() {
        QFETCH(QVideoFrameFormat::PixelFormat, layout);
        TARNWICK_START_LIVEKIT_SERVER(server, access);
        Peer a(layout);
        Peer b;
        // a gets the camera right but not the speak right. b gets neither.
        QVERIFY(connectPeer(a, server, access, QStringLiteral("a"), false, true));
        QVERIFY(connectPeer(b, server, access, QStringLiteral("b"), false));
        QVideoSink watched;
        // Subscribing and attaching the sink happen together as soon as the track is announced.
        connect(&b.client, &MediaClient::trackPublished, &b.client, [&b, &watched](const RemoteTrack& track) {
            b.client.setSubscribed(track.participantId, track.trackSid, true);
            b.client.attachVideo(track.trackSid, &watched);
        });
        QVideoSink own;
        QSignalSpy pictures(&watched, &QVideoSink::videoFrameChanged);
        QSignalSpy ownPictures(&own, &QVideoSink::videoFrameChanged);
        QSignalSpy localPublished(&a.client, &MediaClient::localTrackPublished);

        QVERIFY(a.client.localTrackSid(TrackSource::Camera).isEmpty());
        // The device id given is the one the camera is started with, as the device check below
        // shows.
        const auto on = QCoro::waitFor(a.client.setCameraEnabled(
            true, CameraCapture{.deviceId = QStringLiteral("cam-1"), .format = CaptureFormat{}}));
        QVERIFY2(on, qPrintable(describe(on)));
        QVERIFY(a.client.cameraEnabled());
        QVERIFY(a.camera.running());
        QCOMPARE(a.camera.device(), QStringLiteral("cam-1"));
        QCOMPARE(localPublished.at(0).at(0).value<TrackSource>(), TrackSource::Camera);
        const QString sid = a.client.localTrackSid(TrackSource::Camera);
        QVERIFY(!sid.isEmpty());
        // Attaching a's own track sid to a sink gives a local preview.
        a.client.attachVideo(sid, &own);

        QTRY_VERIFY_WITH_TIMEOUT(pictures.count() >= 5, kMediaWaitMs);
        QVERIFY(ownPictures.count() > 0);
        QCOMPARE(b.client.remoteTracks().at(0).trackSid, sid);
        QCOMPARE(b.client.remoteTracks().at(0).source, TrackSource::Camera);
        const QVideoFrame picture = watched.videoFrame();
        QVERIFY(picture.isValid());
        // Whatever layer the server sends, it is the 16:9 picture in the filmed colour.
        QCOMPARE(picture.width() * 9, picture.height() * 16);
        // The centre pixel must lie within 16 of kFilmed on each channel. This allows for encoding
        // and colour conversion.
        const QColor seen = picture.toImage().pixelColor(picture.width() / 2, picture.height() / 2);
        qInfo("received %dx%d, colour %s", picture.width(), picture.height(), qPrintable(seen.name()));
        QVERIFY2(std::abs(seen.red() - kFilmed.red()) < 16 && std::abs(seen.green() - kFilmed.green()) < 16 &&
                     std::abs(seen.blue() - kFilmed.blue()) < 16,
                 qPrintable(seen.name()));
        // The preview is the captured picture itself.
        QCOMPARE(own.videoFrame().pixelFormat(), layout);

        b.client.setVideoQuality(QStringLiteral("a"), sid, VideoQuality::Low);
        // Detaching clears the frame the sink held.
        b.client.detachVideo(sid, &watched);
        QVERIFY(!watched.videoFrame().isValid());

        QSignalSpy unpublished(&b.client, &MediaClient::trackUnpublished);
        // Turning the camera off stops capture, forgets the local sid and clears the preview. b is
        // then told the track is gone.
        QVERIFY(QCoro::waitFor(a.client.setCameraEnabled(false, std::nullopt)));
        QVERIFY(!a.client.cameraEnabled());
        QVERIFY(!a.camera.running());
        QVERIFY(a.client.localTrackSid(TrackSource::Camera).isEmpty());
        QVERIFY(!own.videoFrame().isValid());
        QTRY_COMPARE_WITH_TIMEOUT(unpublished.count(), 1, kMediaWaitMs);
    }

    // Through the voice client: the owner lets only its viewer receive the camera, while everyone
    // still hears its microphone; taking the viewer off stops its pictures.
    void onlyViewersReceiveTheCamera() {
        TARNWICK_START_LIVEKIT_SERVER(server, access);
        VoicePeer owner;
        Peer viewer;
        Peer other;
        // The listeners join before the owner, so the owner's tracks reach them as new
        // publications.
        QVERIFY(connectPeer(viewer, server, access, QStringLiteral("viewer"), false));
        QVERIFY(connectPeer(other, server, access, QStringLiteral("other"), false));
        QVideoSink viewerSink;
        QVideoSink otherSink;
        // Both listeners subscribe to everything, and camera tracks also go to that listener's own
        // sink. Only the owner's viewer list decides who gets pictures.
        for (auto [peer, sink] : {std::pair{&viewer, &viewerSink}, std::pair{&other, &otherSink}})
            connect(&peer->client, &MediaClient::trackPublished, &peer->client,
                    [peer, sink](const RemoteTrack& track) {
                        peer->client.setSubscribed(track.participantId, track.trackSid, true);
                        if (track.source == TrackSource::Camera)
                            peer->client.attachVideo(track.trackSid, sink);
                    });
        QSignalSpy viewerPictures(&viewerSink, &QVideoSink::videoFrameChanged);
        QSignalSpy otherPictures(&otherSink, &QVideoSink::videoFrameChanged);

        const auto connected = QCoro::waitFor(owner.client.connect(
            server.url().toString(),
            access.token(QString::fromLatin1(kRoom), QStringLiteral("owner"), true, true), true, true));
        QVERIFY2(connected, qPrintable(describe(connected)));
        // The viewer list is set before the camera is turned on.
        owner.client.setCameraViewers({QStringLiteral("viewer")});
        QVERIFY(QCoro::waitFor(owner.client.setMicEnabled(true, QString())));
        const auto on = QCoro::waitFor(owner.client.setCameraEnabled(true, QStringLiteral("default")));
        QVERIFY2(on, qPrintable(describe(on)));
        QVERIFY(owner.client.snapshot().cameraOn);
        QVERIFY(owner.client.snapshot().cameraOwnerIds.contains(QStringLiteral("owner")));
        // Given "default", the camera is started without a particular device id.
        QCOMPARE(owner.camera.device(), QString());

        QTRY_VERIFY_WITH_TIMEOUT(viewerPictures.count() >= 5 && other.output.sampleCount(QStringLiteral(
                                                                    "owner")) >= AudioFormat::sampleRate,
                                 kMediaWaitMs);
        // other subscribes to the camera yet gets no pictures, while both listeners hear the
        // microphone.
        QCOMPARE(otherPictures.count(), 0);
        QVERIFY(viewer.output.sampleCount(QStringLiteral("owner")) > 0);

        // The viewer taken off: its pictures stop while the sound goes on (the sound is the clock:
        // once it has moved on a second, no picture may come in the next).
        owner.client.setCameraViewers({});
        // True once other has heard one more second of the owner's sound than the count given.
        const auto soundMoved = [&other](std::size_t from) {
            return other.output.sampleCount(QStringLiteral("owner")) >= from + AudioFormat::sampleRate;
        };
        std::size_t heard = other.output.sampleCount(QStringLiteral("owner"));
        // The first second lets the viewer change take effect. The picture count is frozen only
        // after it, and must not grow during the second one.
        QTRY_VERIFY_WITH_TIMEOUT(soundMoved(heard), kMediaWaitMs);
        const auto shown = viewerPictures.count();
        heard = other.output.sampleCount(QStringLiteral("owner"));
        QTRY_VERIFY_WITH_TIMEOUT(soundMoved(heard), kMediaWaitMs);
        QCOMPARE(viewerPictures.count(), shown);

        // The other one let in: its standing subscription now brings the pictures.
        owner.client.setCameraViewers({QStringLiteral("other")});
        // viewer, taken off earlier, still gets nothing.
        QTRY_VERIFY_WITH_TIMEOUT(otherPictures.count() >= 5, kMediaWaitMs);
        QCOMPARE(viewerPictures.count(), shown);
    }

    void cameraWithoutPermissionDoesNothing() {
        TARNWICK_START_LIVEKIT_SERVER(server, access);
        Peer a;
        // The peer may speak but not use the camera.
        QVERIFY(connectPeer(a, server, access, QStringLiteral("a"), true, false));
        // The request is refused with Forbidden, and capture is never started.
        const auto on = QCoro::waitFor(a.client.setCameraEnabled(true, std::nullopt));
        QVERIFY(!on);
        QCOMPARE(on.error().kind, ErrorKind::Forbidden);
        QVERIFY(!a.client.cameraEnabled());
        QVERIFY(!a.camera.running());
    }

    void speakingWithoutPermissionDoesNothing() {
        TARNWICK_START_LIVEKIT_SERVER(server, access);
        Peer a;
        // Without the speak right, the microphone request is refused with Forbidden. Nothing is
        // published, the input never starts and the level stays 0.
        QVERIFY(connectPeer(a, server, access, QStringLiteral("a"), false));
        QCOMPARE(a.client.localPermissions(), (MediaPermissions{}));
        QSignalSpy localPublished(&a.client, &MediaClient::localTrackPublished);
        const auto on = setMicrophone(a, true);
        QVERIFY(!on);
        QCOMPARE(on.error().kind, ErrorKind::Forbidden);
        QVERIFY(!a.client.microphoneEnabled());
        QVERIFY(!a.input.running());
        QCOMPARE(localPublished.count(), 0);
        QCOMPARE(a.client.microphoneLevel(), 0.0);
    }

    // A moderator's change through the server's room service reaches the participant, and taking
    // the right away stops its microphone.
    void permissionChangesReachTheParticipant() {
        TARNWICK_START_LIVEKIT_SERVER(server, access);
        Peer a;
        Peer listener;
        QVERIFY(connectPeer(a, server, access, QStringLiteral("a"), false));
        QVERIFY(connectPeer(listener, server, access, QStringLiteral("listener"), false));
        QSignalSpy changed(&a.client, &MediaClient::localPermissionsChanged);
        QSignalSpy heardOf(&listener.client, &MediaClient::trackPublished);
        QSignalSpy lost(&listener.client, &MediaClient::trackUnpublished);

        // Rights change through the server's room service, not the token. Each change is awaited
        // as one localPermissionsChanged emission.
        QVERIFY(access.setCanSpeak(QString::fromLatin1(kRoom), QStringLiteral("a"), true));
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, kMediaWaitMs);
        QCOMPARE(a.client.localPermissions(), (MediaPermissions{.canSpeak = true, .canUseCamera = false}));
        const auto on = setMicrophone(a, true);
        QVERIFY2(on, qPrintable(describe(on)));
        QTRY_COMPARE_WITH_TIMEOUT(heardOf.count(), 1, kMediaWaitMs);

        QSignalSpy localUnpublished(&a.client, &MediaClient::localTrackUnpublished);
        // Revoking the right turns the microphone off locally and unpublishes it, and the listener
        // loses the track.
        QVERIFY(access.setCanSpeak(QString::fromLatin1(kRoom), QStringLiteral("a"), false));
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 2, kMediaWaitMs);
        QCOMPARE(a.client.localPermissions(), (MediaPermissions{}));
        QVERIFY(!a.client.microphoneEnabled());
        QVERIFY(!a.input.running());
        QCOMPARE(localUnpublished.count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, kMediaWaitMs);

        // Given back, the microphone is published anew and heard of again.
        QVERIFY(access.setCanSpeak(QString::fromLatin1(kRoom), QStringLiteral("a"), true));
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 3, kMediaWaitMs);
        const auto again = setMicrophone(a, true);
        QVERIFY2(again, qPrintable(describe(again)));
        QVERIFY(a.client.microphoneEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(heardOf.count(), 2, kMediaWaitMs);
        // The re-published microphone replaces the old track in the listener's list rather than
        // adding to it.
        QCOMPARE(listener.client.remoteTracks().size(), 1);
    }

    void disconnectReasons_data() {
        // The how column chooses the action below: join again as "a", remove "a" on the server, or
        // disconnect from the client.
        QTest::addColumn<QString>("how");
        QTest::addColumn<DisconnectReason>("reason");
        QTest::newRow("the same identity joins again")
            << QStringLiteral("duplicate") << DisconnectReason::DuplicateIdentity;
        QTest::newRow("removed by the server")
            << QStringLiteral("removed") << DisconnectReason::ParticipantRemoved;
        QTest::newRow("left by itself") << QStringLiteral("left") << DisconnectReason::ClientInitiated;
    }
    void disconnectReasons() {
        QFETCH(QString, how);
        QFETCH(DisconnectReason, reason);
        TARNWICK_START_LIVEKIT_SERVER(server, access);
        Peer a;
        Peer other;
        QVERIFY(connectPeer(a, server, access, QStringLiteral("a"), true));
        QVERIFY(connectPeer(other, server, access, QStringLiteral("other"), false));
        QVERIFY(setMicrophone(a, true));
        QSignalSpy gone(&a.client, &MediaClient::disconnected);
        QSignalSpy left(&other.client, &MediaClient::participantDisconnected);

        // Declared here so it lives to the end of the test. In the duplicate row, the second "a"
        // stays connected while the first one's disconnect is awaited.
        Peer again;
        if (how == QStringLiteral("duplicate"))
            QVERIFY(connectPeer(again, server, access, QStringLiteral("a"), true));
        else if (how == QStringLiteral("removed"))
            QVERIFY(access.removeParticipant(QString::fromLatin1(kRoom), QStringLiteral("a")));
        else
            a.client.disconnectFrom();

        // a must be told once, with the expected reason. Its microphone, input and remote track
        // list are cleared.
        QTRY_COMPARE_WITH_TIMEOUT(gone.count(), 1, kMediaWaitMs);
        QCOMPARE(gone.at(0).at(0).value<DisconnectReason>(), reason);
        QVERIFY(!a.client.microphoneEnabled());
        QVERIFY(!a.input.running());
        QVERIFY(a.client.remoteTracks().isEmpty());
        // Skipped for the duplicate row, where a participant "a" is still in the room.
        if (how != QStringLiteral("duplicate")) {
            QTRY_COMPARE_WITH_TIMEOUT(left.count(), 1, kMediaWaitMs);
            QCOMPARE(left.at(0).at(0).toString(), QStringLiteral("a"));
        }
        // Nothing more comes, and a new connection works.
        QCOMPARE(gone.count(), 1);
        // The same client reconnects after leaving on its own.
        if (how == QStringLiteral("left"))
            QVERIFY(connectPeer(a, server, access, QStringLiteral("a"), true));
    }
};

// A full application object is created here, unlike the core-only main of the mixer test.
QTEST_MAIN(LiveKitEngineTest)
#include "tst_livekit_engine.moc"
