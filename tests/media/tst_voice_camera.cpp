// SPDX-License-Identifier: MIT
#include "ManualScheduler.h"
#include "ScriptedMediaClient.h"
#include "media/voice/VoiceClient.h"

#include <QCoroTask>
#include <QTest>
#include <QVideoSink>

using namespace tarnwick;
using namespace tarnwick::media;
using namespace std::chrono_literals;
using test::ScriptedMediaClient;

namespace {

// Builds an unmuted camera track that is unsubscribed unless asked otherwise.
RemoteTrack camera(const QString& participantId, const QString& sid, bool subscribed = false) {
    return {.participantId = participantId,
            .trackSid = sid,
            .source = TrackSource::Camera,
            .muted = false,
            .subscribed = subscribed};
}

// Microphone tracks are always built already subscribed.
RemoteTrack microphone(const QString& participantId, const QString& sid) {
    return {.participantId = participantId,
            .trackSid = sid,
            .source = TrackSource::Microphone,
            .muted = false,
            .subscribed = true};
}

// A failure as the engine or a camera input reports it; "name:message:constraint" adds the detail.
AppError failureWith(const QString& code, const QString& detail = {}) {
    // The kind and message are fixed, and only the code varies between rows.
    AppError error = AppError::make(ErrorKind::Native, QStringLiteral("camera failed"), code);
    if (!detail.isEmpty()) {
        // parts.value returns an empty string for a missing index, so "NotFoundError:gone:" gives
        // an empty constraint.
        const QStringList parts = detail.split(u':');
        error.detail = FailureDetail{parts.value(0), parts.value(1), parts.value(2)};
    }
    return error;
}

// What a permission call allows, readable in a table: "all", or per participant "id=sid+sid".
QStringList describe(const ScriptedMediaClient::PermissionCall& call) {
    // A call with allParticipants set lists nothing else. Otherwise there is one entry per
    // participant: "*" when allowAll is set, the allowed sids joined with '+', or nothing after
    // '=' when no track is allowed.
    if (call.allParticipants)
        return {QStringLiteral("all")};
    QStringList entries;
    for (const TrackPermission& permission : call.permissions)
        entries << permission.participantId + u'=' +
                       (permission.allowAll ? QStringLiteral("*") : permission.allowedTrackSids.join(u'+'));
    return entries;
}

// How the camera was asked for: "h360@device" with the capture options, "none" without.
QStringList describe(const ScriptedMediaClient& media) {
    // cameraCalls and cameraCaptures are read as parallel lists: one on/off flag and one capture
    // per call. A capture without a device ends in "@" followed by nothing.
    QStringList out;
    for (qsizetype i = 0; i < media.cameraCalls.size(); ++i) {
        const auto& capture = media.cameraCaptures.at(i);
        if (!media.cameraCalls.at(i))
            out << QStringLiteral("off");
        else if (!capture)
            out << QStringLiteral("none");
        else
            out << QStringLiteral("%1x%2@%3fps@%4")
                       .arg(capture->format.resolution.width())
                       .arg(capture->format.resolution.height())
                       .arg(capture->format.frameRate)
                       .arg(capture->deviceId);
    }
    return out;
}

// A voice client over the scripted engine, on a manual clock.
struct Fixture {
    // Built in declaration order. The clock exists before the client that takes its address, and
    // media is created before it is handed to the client.
    test::ManualScheduler clock;
    // The client owns the engine through the unique_ptr. This raw pointer keeps test access to its
    // scripted state for as long as the fixture lives.
    ScriptedMediaClient* media = new ScriptedMediaClient;
    VoiceClient client{std::unique_ptr<MediaClient>(media), &clock};

    void connect(bool canUseCamera = true) {
        // Every camera call made after connecting succeeds unless a test queues failures in
        // cameraAnswers.
        media->cameraAnswer = Result<void>{};
        media->permissions = MediaPermissions{.canSpeak = true, .canUseCamera = canUseCamera};
        std::optional<Result<void>> done;
        // The last argument passes canUseCamera through to the client. The result is caught in
        // done through the callback.
        QCoro::connect(client.connect(QStringLiteral("ws://x"), QStringLiteral("t"), true, canUseCamera),
                       &client, [&done](const Result<void>& r) { done = r; });
        // The client's connect waits on this scripted step. Settling it lets the connect finish
        // before done is checked.
        media->connecting.settle({});
        QVERIFY(done && *done);
    }

    // Starts the camera call; its outcome lands in the returned slot when it ends.
    std::shared_ptr<std::optional<Result<void>>> camera(bool on, const QString& device = {}) {
        // The slot is shared, so the callback can still write to it after this function returns.
        // It stays empty while the call waits, for example on a retry timer.
        auto outcome = std::make_shared<std::optional<Result<void>>>();
        QCoro::connect(client.setCameraEnabled(on, device), &client,
                       [outcome](const Result<void>& r) { *outcome = r; });
        return outcome;
    }

    // A copy of every sink the engine currently shows, each with its track sid.
    QList<ScriptedMediaClient::Attachment> shown() const { return media->attached; }
};

} // namespace

class VoiceCameraTest : public QObject {
    Q_OBJECT

private slots:
    // Who may receive which local track.
    void viewerPermissions_data() {
        // Participants b and c are in the room. The test's own microphone and camera are TR_mic
        // and TR_camera.
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("cameraOn");
        QTest::addColumn<bool>("micOn");
        QTest::addColumn<QStringList>("viewers");
        QTest::addColumn<QStringList>("expected"); // of the last call; empty: no call at all

        const QStringList none;
        QTest::newRow("not connected: nothing is set")
            << false << true << true << QStringList{QStringLiteral("b")} << none;
        QTest::newRow("camera off: everyone everything")
            << true << false << true << QStringList{QStringLiteral("b")}
            << QStringList{QStringLiteral("all")};
        // With the camera on, permissions are listed per participant. Each participant who is not
        // a viewer gets only the microphone.
        QTest::newRow("camera on, no viewers: the microphone only")
            << true << true << true << none
            << QStringList{QStringLiteral("b=TR_mic"), QStringLiteral("c=TR_mic")};
        QTest::newRow("camera on: the viewer also gets the camera")
            << true << true << true << QStringList{QStringLiteral("b")}
            << QStringList{QStringLiteral("b=TR_mic+TR_camera"), QStringLiteral("c=TR_mic")};
        // With the microphone off, b has nothing to receive, but still gets an entry so that
        // nothing stays allowed.
        QTest::newRow("camera on, mic off: non-viewers get nothing")
            << true << true << false << QStringList{QStringLiteral("c")}
            << QStringList{QStringLiteral("b="), QStringLiteral("c=TR_camera")};
        // Viewers are filtered by the room's participants, so "gone" produces no entry.
        QTest::newRow("a viewer not in the room gets no entry")
            << true << true << true << QStringList{QStringLiteral("b"), QStringLiteral("gone")}
            << QStringList{QStringLiteral("b=TR_mic+TR_camera"), QStringLiteral("c=TR_mic")};
    }
    void viewerPermissions() {
        QFETCH(bool, connected);
        QFETCH(bool, cameraOn);
        QFETCH(bool, micOn);
        QFETCH(QStringList, viewers);
        QFETCH(QStringList, expected);
        Fixture f;
        f.media->participants = {QStringLiteral("b"), QStringLiteral("c")};
        if (connected)
            f.connect();
        // The engine's track state is set directly, without going through the client. The call
        // list is cleared afterwards, so only the call made by setCameraViewers is counted.
        f.media->camEnabled = cameraOn;
        f.media->micEnabled = micOn;
        f.media->permissionCalls.clear();

        f.client.setCameraViewers(QSet<QString>(viewers.begin(), viewers.end()));
        if (expected.isEmpty()) {
            QVERIFY(f.media->permissionCalls.isEmpty());
            return;
        }
        // Exactly one permission call must follow a new viewers list.
        QCOMPARE(f.media->permissionCalls.size(), 1);
        QCOMPARE(describe(f.media->permissionCalls.last()), expected);
    }

    // The permissions follow the room and the local tracks without a new viewers list.
    void permissionsFollowChanges_data() {
        // The viewer set is {c} while only b is in the room. Each row makes one change, and the
        // last permission call must describe the new state.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("connection comes up")
            << QStringLiteral("connect") << QStringList{QStringLiteral("all")};
        // After c joins, c gets the camera and b gets nothing, because the microphone is off.
        QTest::newRow("a viewer joins")
            << QStringLiteral("join") << QStringList{QStringLiteral("b="), QStringLiteral("c=TR_camera")};
        QTest::newRow("camera published") << QStringLiteral("camera on") << QStringList{QStringLiteral("b=")};
        QTest::newRow("camera unpublished")
            << QStringLiteral("camera off") << QStringList{QStringLiteral("all")};
        QTest::newRow("microphone published beside the camera")
            << QStringLiteral("mic on") << QStringList{QStringLiteral("b=TR_mic")};
    }
    void permissionsFollowChanges() {
        QFETCH(QString, change);
        QFETCH(QStringList, expected);
        Fixture f;
        f.media->participants = {QStringLiteral("b")};
        f.client.setCameraViewers({QStringLiteral("c")});
        // Viewers are set before connecting, and the connect itself must send permissions. The
        // camera is still off at that point, so the call is "all".
        if (change == QStringLiteral("connect")) {
            f.connect();
            QCOMPARE(describe(f.media->permissionCalls.last()), expected);
            return;
        }
        f.connect();
        // Every other row starts with the camera on, except the "camera on" row, which turns it on
        // only after the calls are cleared.
        if (change != QStringLiteral("camera on"))
            QVERIFY(f.camera(true)->value());
        f.media->permissionCalls.clear();
        if (change == QStringLiteral("join")) {
            f.media->join(QStringLiteral("c"));
        } else if (change == QStringLiteral("camera on")) {
            QVERIFY(f.camera(true)->value());
        } else if (change == QStringLiteral("camera off")) {
            QVERIFY(f.camera(false)->value());
        } else {
            // micEnabled is set before the signal, so the entry for b shows TR_mic once the client
            // reacts to the publication.
            f.media->micEnabled = true;
            emit f.media->localTrackPublished(TrackSource::Microphone);
        }
        QVERIFY(!f.media->permissionCalls.isEmpty());
        QCOMPARE(describe(f.media->permissionCalls.last()), expected);
    }

    void watchingSubscribesCamerasOnly() {
        Fixture f;
        f.media->tracks = {microphone(QStringLiteral("a"), QStringLiteral("TR_am")),
                           camera(QStringLiteral("a"), QStringLiteral("TR_ac")),
                           camera(QStringLiteral("b"), QStringLiteral("TR_bc"), true)};
        f.connect();
        // Cleared after connecting, so only changes caused by setWatching are compared.
        f.media->subscriptions.clear();
        f.client.setWatching({QStringLiteral("a")});
        // a's camera is subscribed and b's camera, which was subscribed, is dropped. a's
        // microphone gets no call at all.
        QCOMPARE(f.media->subscriptions, (QList<ScriptedMediaClient::Subscription>{
                                             {QStringLiteral("a"), QStringLiteral("TR_ac"), true},
                                             {QStringLiteral("b"), QStringLiteral("TR_bc"), false}}));
    }

    // Enabling: the asked capture, none when it cannot be met, one retry after a failed
    // negotiation, device failures by their codes.
    void enabling_data() {
        // Each row gives the device asked for, the engine's failures in turn, the expected camera
        // calls, whether a retry waits on the clock, and the final code.
        QTest::addColumn<QString>("device");
        QTest::addColumn<QList<AppError>>("failures"); // the engine's answers in turn, then success
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("waits");
        QTest::addColumn<QString>("code"); // empty: it succeeds
        // The capture asked for when no device is named. A named device is appended after the last
        // '@'.
        const QString h360 = QStringLiteral("640x360@20fps@");
        const AppError over = failureWith(QString::fromLatin1(cameraOverconstrained),
                                          QStringLiteral("OverconstrainedError:too big:frameRate"));
        const AppError negotiation = failureWith(QString::fromLatin1(mediaNegotiationFailed));

        QTest::newRow("the chosen device at 640x360, 20 fps")
            << QStringLiteral("cam-1") << QList<AppError>{} << QStringList{h360 + QStringLiteral("cam-1")}
            << false << QString();
        QTest::newRow("the default device is not named")
            << QStringLiteral("default") << QList<AppError>{} << QStringList{h360} << false << QString();
        // Overconstrained leads to a second call with no capture options, which succeeds.
        QTest::newRow("too much asked: again without options")
            << QStringLiteral("cam-1") << QList<AppError>{over}
            << QStringList{h360 + QStringLiteral("cam-1"), QStringLiteral("none")} << false << QString();
        // Negotiation fails on the second call. After the wait, the whole attempt starts again
        // from the full capture, and that third call succeeds.
        QTest::newRow("negotiation failed: the whole attempt once more")
            << QStringLiteral("cam-1") << QList<AppError>{over, negotiation}
            << QStringList{h360 + QStringLiteral("cam-1"), QStringLiteral("none"),
                           h360 + QStringLiteral("cam-1")}
            << true << QString();
        // After two negotiation failures the client gives up and reports the negotiation code.
        QTest::newRow("negotiation failed twice: given up")
            << QString() << QList<AppError>{negotiation, negotiation} << QStringList{h360, h360} << true
            << QString::fromLatin1(mediaNegotiationFailed);
        QTest::newRow("denied is not retried")
            << QString() << QList<AppError>{failureWith(QString::fromLatin1(cameraDenied))}
            << QStringList{h360} << false << QString::fromLatin1(cameraDenied);
        // Overconstrained again without options is reported as cameraInUse.
        QTest::newRow("still too much without options: cannot be opened")
            << QString() << QList<AppError>{over, over} << QStringList{h360, QStringLiteral("none")} << false
            << QString::fromLatin1(cameraInUse);
        // The failure's detail name decides the code: NotFoundError maps to cameraNotFound,
        // whatever the original code X was.
        QTest::newRow("a named device failure gets its code")
            << QString()
            << QList<AppError>{failureWith(QStringLiteral("X"), QStringLiteral("NotFoundError:gone:"))}
            << QStringList{h360} << false << QString::fromLatin1(cameraNotFound);
        QTest::newRow("another failure keeps its code")
            << QString() << QList<AppError>{failureWith(QStringLiteral("MEDIA_PUBLISH_FAILED"))}
            << QStringList{h360} << false << QStringLiteral("MEDIA_PUBLISH_FAILED");
    }
    void enabling() {
        QFETCH(QString, device);
        QFETCH(QList<AppError>, failures);
        QFETCH(QStringList, calls);
        QFETCH(bool, waits);
        QFETCH(QString, code);
        Fixture f;
        f.connect();
        // Failures are answered in order, and any call after them gets cameraAnswer, which connect
        // set to success.
        for (const AppError& failure : failures)
            f.media->cameraAnswers.append(std::unexpected(failure));

        const auto outcome = f.camera(true, device);
        // The retry is due one second after the negotiation failure. At 999 ms no new call may
        // have happened, and at 1000 ms it fires.
        if (waits) {
            QVERIFY(!outcome->has_value());
            const auto before = f.media->cameraCalls.size();
            f.clock.advance(999ms);
            QCOMPARE(f.media->cameraCalls.size(), before);
            f.clock.advance(1ms);
        }
        QVERIFY(outcome->has_value());
        QCOMPARE(describe(*f.media), calls);
        // Only success turns cameraOn on and adds the own id "me" to cameraOwnerIds.
        QCOMPARE(f.client.snapshot().cameraOn, code.isEmpty());
        QCOMPARE(f.client.snapshot().cameraOwnerIds.contains(QStringLiteral("me")), code.isEmpty());
        if (code.isEmpty()) {
            QVERIFY(**outcome);
        } else {
            QVERIFY(!**outcome);
            QCOMPARE((*outcome)->error().code, code);
        }
        // No retry or other timer may be left behind, whether the attempt succeeded or failed.
        QCOMPARE(f.clock.pending(), std::size_t{0});
    }

    // The failure keeps what it said of itself, so the room can show it.
    void failureDetailSurvivesMapping() {
        // Both attempts are overconstrained, so the error is remapped. The remapped error must
        // still carry the name, message and constraint the engine gave.
        Fixture f;
        f.connect();
        const AppError over = failureWith(QString::fromLatin1(cameraOverconstrained),
                                          QStringLiteral("OverconstrainedError:cannot:width"));
        f.media->cameraAnswers = {std::unexpected(over), std::unexpected(over)};
        const auto outcome = f.camera(true);
        QVERIFY(outcome->has_value() && !**outcome);
        QCOMPARE((*outcome)->error().detail,
                 (FailureDetail{QStringLiteral("OverconstrainedError"), QStringLiteral("cannot"),
                                QStringLiteral("width")}));
    }

    void noCameraWithoutAPlace() {
        Fixture f;
        // The connection is made without the camera permission. Enabling then reports success,
        // never reaches the engine, and leaves cameraOn false.
        f.connect(false);
        const auto outcome = f.camera(true, QStringLiteral("cam-1"));
        QVERIFY(outcome->has_value() && **outcome);
        QVERIFY(f.media->cameraCalls.isEmpty());
        QVERIFY(!f.client.snapshot().cameraOn);
    }

    // Closing while the retry waits ends the attempt without a second try.
    void closingDuringTheRetryWaitEndsIt() {
        Fixture f;
        f.connect();
        // Only one failure is queued, so the retry would succeed if it ever ran.
        f.media->cameraAnswers = {std::unexpected(failureWith(QString::fromLatin1(mediaNegotiationFailed)))};
        const auto outcome = f.camera(true);
        QVERIFY(!outcome->has_value());
        // close ends the waiting attempt at once with Canceled. Advancing past the retry time then
        // triggers no second engine call.
        f.client.close();
        QVERIFY(outcome->has_value());
        QCOMPARE((*outcome)->error().kind, ErrorKind::Canceled);
        f.clock.advance(2000ms);
        QCOMPARE(f.media->cameraCalls.size(), 1);
    }

    // Display elements follow their participant's track as it comes, changes and goes.
    void displaysFollowTheTrack() {
        // Sinks are attached by participant id, not by track. The track starts out unsubscribed,
        // so nothing is shown until subscription.
        Fixture f;
        f.media->tracks = {camera(QStringLiteral("a"), QStringLiteral("TR_a1"))};
        f.connect();
        QVideoSink small;
        QVideoSink large;
        f.client.attachVideo(QStringLiteral("a"), &small);
        f.client.attachVideo(QStringLiteral("a"), &large);
        QVERIFY(f.shown().isEmpty());
        QVERIFY(f.client.snapshot().cameraParticipantIds.isEmpty());

        // Subscribing shows the track in every sink attached to a, in the order they were
        // attached.
        f.media->subscribeTrack(QStringLiteral("a"), QStringLiteral("TR_a1"), true);
        QCOMPARE(f.shown(), (QList<ScriptedMediaClient::Attachment>{{QStringLiteral("TR_a1"), &small},
                                                                    {QStringLiteral("TR_a1"), &large}}));
        QCOMPARE(f.client.snapshot().cameraParticipantIds, QSet<QString>{QStringLiteral("a")});

        // A new camera of the same participant replaces the old in every element.
        f.media->unpublishTrack(QStringLiteral("a"), QStringLiteral("TR_a1"));
        QVERIFY(f.shown().isEmpty());
        QVERIFY(f.client.snapshot().cameraParticipantIds.isEmpty());
        f.media->publishTrack(camera(QStringLiteral("a"), QStringLiteral("TR_a2")));
        f.media->subscribeTrack(QStringLiteral("a"), QStringLiteral("TR_a2"), true);
        QCOMPARE(f.shown(), (QList<ScriptedMediaClient::Attachment>{{QStringLiteral("TR_a2"), &small},
                                                                    {QStringLiteral("TR_a2"), &large}}));

        // Attached while the track is there: shown at once; detached: only that one goes.
        QVideoSink late;
        f.client.attachVideo(QStringLiteral("a"), &late);
        // A sink attached while the track is subscribed is shown immediately.
        QCOMPARE(f.shown().size(), 3);
        f.client.detachVideo(QStringLiteral("a"), &small);
        QCOMPARE(f.shown(), (QList<ScriptedMediaClient::Attachment>{{QStringLiteral("TR_a2"), &large},
                                                                    {QStringLiteral("TR_a2"), &late}}));

        // Unsubscribing removes the track from every sink and drops a from cameraParticipantIds.
        f.media->subscribeTrack(QStringLiteral("a"), QStringLiteral("TR_a2"), false);
        QVERIFY(f.shown().isEmpty());
        QVERIFY(f.client.snapshot().cameraParticipantIds.isEmpty());
    }

    // The user's own camera shows in its elements while published.
    void ownCameraShowsWhilePublished() {
        // The own camera is attached under the id "me" and appears in the engine as TR_camera once
        // publishing succeeds.
        Fixture f;
        f.connect();
        QVideoSink own;
        f.client.attachVideo(QStringLiteral("me"), &own);
        QVERIFY(f.shown().isEmpty());
        QVERIFY(f.camera(true)->value());
        QCOMPARE(f.shown(), (QList<ScriptedMediaClient::Attachment>{{QStringLiteral("TR_camera"), &own}}));
        QCOMPARE(f.client.snapshot().cameraParticipantIds, QSet<QString>{QStringLiteral("me")});
        QCOMPARE(f.client.snapshot().cameraOwnerIds, QSet<QString>{QStringLiteral("me")});

        // Turning the camera off removes the own picture and clears both id sets.
        QVERIFY(f.camera(false)->value());
        QVERIFY(f.shown().isEmpty());
        QVERIFY(f.client.snapshot().cameraParticipantIds.isEmpty());
        QVERIFY(f.client.snapshot().cameraOwnerIds.isEmpty());
    }

    void anElementShowsOneParticipant() {
        Fixture f;
        f.media->tracks = {camera(QStringLiteral("a"), QStringLiteral("TR_a"), true),
                           camera(QStringLiteral("b"), QStringLiteral("TR_b"), true)};
        f.connect();
        QVideoSink tile;
        // Attaching the same sink to b moves it away from a, so only b's track is shown in it.
        f.client.attachVideo(QStringLiteral("a"), &tile);
        f.client.attachVideo(QStringLiteral("b"), &tile);
        QCOMPARE(f.shown(), (QList<ScriptedMediaClient::Attachment>{{QStringLiteral("TR_b"), &tile}}));
        // Gone from a's elements: a's track changing leaves the tile alone.
        f.media->subscribeTrack(QStringLiteral("a"), QStringLiteral("TR_a"), false);
        QCOMPARE(f.shown(), (QList<ScriptedMediaClient::Attachment>{{QStringLiteral("TR_b"), &tile}}));
    }

    void disconnectDropsAllVideo() {
        Fixture f;
        f.media->tracks = {camera(QStringLiteral("a"), QStringLiteral("TR_a"), true)};
        f.connect();
        QVideoSink tile;
        f.client.attachVideo(QStringLiteral("a"), &tile);
        QCOMPARE(f.shown().size(), 1);
        // The disconnect is emitted directly from the engine. The client must detach every sink
        // and forget all camera participants.
        emit f.media->disconnected(DisconnectReason::Other);
        QVERIFY(f.shown().isEmpty());
        QVERIFY(f.client.snapshot().cameraParticipantIds.isEmpty());
    }

    void qualityGoesToTheCameraPublication() {
        Fixture f;
        f.media->tracks = {microphone(QStringLiteral("a"), QStringLiteral("TR_am")),
                           camera(QStringLiteral("a"), QStringLiteral("TR_ac"), true),
                           camera(QStringLiteral("b"), QStringLiteral("TR_bc"), true)};
        f.connect();
        // Quality is set per participant id. Only a is recorded, once, and b's camera is not
        // touched.
        f.client.setVideoQuality(QStringLiteral("a"), VideoQuality::Low);
        QCOMPARE(f.media->qualities,
                 (QHash<QString, VideoQuality>{{QStringLiteral("a"), VideoQuality::Low}}));
    }
};

// Creates no GUI application, which is enough here because the sinks only record attachments in
// the scripted engine.
QTEST_GUILESS_MAIN(VoiceCameraTest)
#include "tst_voice_camera.moc"
