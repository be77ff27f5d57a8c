// SPDX-License-Identifier: MIT
#include "LogCapture.h"
#include "VoiceFixture.h"
#include "media/voice/VoiceClient.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QVideoSink>

using namespace tarnwick;
using namespace std::chrono_literals;
using media::TrackSource;
using test::kNow;
using test::ScriptedMediaClient;
using test::ScriptedReply;
using test::serviceError;
using test::settings;
using test::Voice;
using test::voiceToken;
using MicState = VoiceController::MicState;
using Phase = VoiceController::Phase;
using CameraState = VoiceController::CameraState;

// Drives VoiceController through the Voice fixture, which holds a scripted API, a room, personal
// settings, a list of scripted media engines and a clock that only moves when advance() is called.
class VoiceControllerTest : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs a millisecond count with the text turnTime must give. Seconds round up, so 1
    // ms reads 00:01 and 244001 ms (244.001 s) reads 04:05. Minutes and seconds are two digits
    // each, and an hour or more adds an unpadded hour field: 3845000 ms is 1:04:05.
    void turnTime_data() {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "00:00";
        QTest::newRow("a part of a second counts whole") << qint64(1) << "00:01";
        QTest::newRow("thirty seconds") << qint64(30'000) << "00:30";
        QTest::newRow("four minutes five") << qint64(245'000) << "04:05";
        QTest::newRow("just under") << qint64(244'001) << "04:05";
        QTest::newRow("an hour and more") << qint64(3'845'000) << "1:04:05";
    }
    // Runs once per row of turnTime_data; QFETCH pulls columns by name and type, so both must
    // match the addColumn calls exactly.
    void turnTime() {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(VoiceController::turnTime(ms), text);
    }

    // Before the hub connects, the controller waits and asks for no token; goLive then connects
    // it, and the test checks the options handed to the engine and the idle mic state.
    void connectsOnlyWhileTheHubIsConnected() {
        Voice v;
        QCOMPARE(v.voice->phase(), Phase::Waiting);
        QCOMPARE(v.voice->mic(), MicState::Connecting);
        QVERIFY(!v.voice->micEnabled());
        // No token is requested while the hub is down, so voice never connects on its own.
        QCOMPARE(v.api.tokenRequests(), 0);

        v.goLive();
        // Subscribing is left to the controller, with auto-subscribe, adaptive stream and dynacast
        // all off, while all three audio cleanups are on.
        QCOMPARE(v.engine().lastOptions.autoSubscribe, false);
        QCOMPARE(v.engine().lastOptions.adaptiveStream, false);
        QCOMPARE(v.engine().lastOptions.dynacast, false);
        QVERIFY(v.engine().lastOptions.echoCancellation && v.engine().lastOptions.noiseSuppression &&
                v.engine().lastOptions.autoGainControl);
        QCOMPARE(v.voice->mic(), MicState::Off);
        QCOMPARE(v.voice->micLabel(), "Talk");
        QCOMPARE(v.voice->micTooltip(), "Click to turn the mic on");
        QCOMPARE(v.voice->micIcon(), VoiceController::MicIcon::MicOff);
        // Devices and gain from the personal settings are applied once live.
        QCOMPARE(v.engine().devices.size(), 3);
        QCOMPARE(v.engine().gains.last(), 1.0);
    }

    // Dropping the hub must close the current media connection and go back to Waiting;
    // reconnecting asks for a fresh token and builds a new engine instead of reusing the old one.
    void hubReconnectDropsVoiceAndBuildsItAgain() {
        Voice v;
        v.goLive();
        v.micOn();
        // QPointer keeps a guarded handle to the first engine, so its disconnect count can still
        // be read after v.engine() moves on to the next entry in v.engines.
        QPointer<ScriptedMediaClient> first = v.engines.last();

        v.room.setHubConnected(false);
        QCOMPARE(v.voice->phase(), Phase::Waiting);
        QCOMPARE(v.voice->mic(), MicState::Connecting);
        QCOMPARE(first->disconnects, 1);
        // The turn timer must not outlive the dropped connection.
        QVERIFY(!v.voice->turnRunning());

        v.room.setHubConnected(true);
        // A second token request shows that reconnecting starts over from the token, not from the
        // old connection.
        QCOMPARE(v.api.tokenRequests(), 2);
        v.api.tokens.last().settle(voiceToken(true));
        v.engine().connecting.settle({});
        // A new connection with a new token; the mic stays off until the user turns it on.
        QVERIFY(&v.engine() != first.data());
        QCOMPARE(v.voice->mic(), MicState::Off);
        QVERIFY(v.engine().micCalls.isEmpty());
    }

    // Five failed token attempts, spaced 2 s apart, end in Error. After that no timer retries, and
    // only a mic click resets the count and starts again.
    void fiveFailuresEndInErrorAndAClickStartsFiveMore() {
        Voice v;
        v.room.setHubConnected(true);
        for (int attempt = 1; attempt <= 5; ++attempt) {
            QCOMPARE(v.api.tokenRequests(), attempt);
            v.api.tokens.last().settle(std::unexpected(AppError::make(ErrorKind::Server, "down")));
            if (attempt < 5) {
                QCOMPARE(v.voice->phase(), Phase::Connecting);
                // At 1999 ms the retry is one millisecond short, so the count must not move; the
                // next 1 ms crosses the 2 s delay and fires the request the next pass of the loop
                // checks.
                v.advance(1999ms);
                QCOMPARE(v.api.tokenRequests(), attempt);
                v.advance(1ms);
            }
        }
        QCOMPARE(v.voice->phase(), Phase::Error);
        QCOMPARE(v.voice->mic(), MicState::Error);
        QCOMPARE(v.voice->micTooltip(), "Couldn't connect to voice. Click to try again");
        // Ten more seconds with the count still at five shows no retry timer is left running in
        // Error.
        v.advance(10s);
        QCOMPARE(v.api.tokenRequests(), 5);

        // Clicking in Error is the manual retry: failedAttempts goes back to 0 and token request
        // six goes out at once.
        v.voice->clickMic();
        QCOMPARE(v.voice->failedAttempts(), 0);
        QCOMPARE(v.api.tokenRequests(), 6);
        QCOMPARE(v.voice->phase(), Phase::Connecting);
    }

    // The VOICE_UNAVAILABLE code is treated as final: Unavailable, a disabled button, and one
    // request even after 30 s.
    void voiceUnavailableStopsWithoutRetries() {
        Voice v;
        v.room.setHubConnected(true);
        v.api.tokens.last().settle(std::unexpected(serviceError("VOICE_UNAVAILABLE", "no voice")));
        QCOMPARE(v.voice->mic(), MicState::Unavailable);
        QCOMPARE(v.voice->micTooltip(), "Voice is unavailable right now");
        QVERIFY(!v.voice->micEnabled());
        v.advance(30s);
        QCOMPARE(v.api.tokenRequests(), 1);
    }

    // Three separate fixtures, v, w and x, give each kind of end a fresh controller and fresh
    // counters.
    void mediaEndsByReason() {
        // A duplicate identity stops voice here with a warning; a lost connection retries.
        Voice v;
        v.goLive();
        emit v.engine().disconnected(media::DisconnectReason::DuplicateIdentity);
        QCOMPARE(v.voice->phase(), Phase::Error);
        // Toast texts read as title, " | ", body; here the body is empty, leaving only the title
        // before the separator.
        QCOMPARE(v.toastTexts(),
                 QStringList{"You joined voice from another window or device, so it stopped here. | "});
        // No retry follows a duplicate identity: still one token request after 10 s.
        v.advance(10s);
        QCOMPARE(v.api.tokenRequests(), 1);

        Voice w;
        w.goLive();
        emit w.engine().disconnected(media::DisconnectReason::Other);
        QCOMPARE(w.voice->phase(), Phase::Connecting);
        // A lost connection (Other) waits the same 2 s retry delay before asking for token two.
        w.advance(2s);
        QCOMPARE(w.api.tokenRequests(), 2);

        // Closing it ourselves is not an end.
        Voice x;
        x.goLive();
        // The hub going down closes the media link from this side, so the result is Waiting with
        // no retry scheduled.
        x.room.setHubConnected(false);
        QCOMPARE(x.voice->phase(), Phase::Waiting);
        x.advance(10s);
        QCOMPARE(x.api.tokenRequests(), 1);
    }

    // Turning the mic on takes three steps: ask the service for a place ("take mic"), wait for the
    // engine to report the grant, then publish the microphone.
    void micRequestsAPlaceThenPublishes() {
        Voice v;
        v.goLive();
        v.voice->clickMic();
        QCOMPARE(v.api.calls.last(), "take mic");
        QCOMPARE(v.voice->mic(), MicState::Requesting);
        QCOMPARE(v.voice->micTooltip(), "Waiting for a mic place…");
        QCOMPARE(v.voice->micIcon(), VoiceController::MicIcon::Spinner);
        // A click while waiting does nothing.
        v.voice->clickMic();
        QCOMPARE(v.api.calls.count("take mic"), 1);

        // With 300 ms gone and no grant, nothing is published, so publishing waits for permission
        // rather than a timer.
        v.advance(300ms);
        QVERIFY(v.engine().micCalls.isEmpty());
        v.engine().grant(true);
        // The publish call is expected only once 100 ms have passed after the grant.
        v.advance(100ms);
        QCOMPARE(v.engine().micCalls, QList<bool>{true});
        QCOMPARE(v.engine().micDevices.last(), QString()); // "default" passes no device
        // publishSucceeds completes the engine's pending publish; only then does the state reach
        // On.
        v.engine().publishSucceeds();
        QCOMPARE(v.voice->mic(), MicState::On);
        QCOMPARE(v.voice->micLabel(), "Mic on");
        QVERIFY(v.voice->micPressed());

        // Off makes no call to the service; the place stays.
        v.voice->clickMic();
        QCOMPARE(v.engine().micCalls.last(), false);
        QCOMPARE(v.voice->mic(), MicState::Off);
        QCOMPARE(v.api.calls.count("give mic back"), 0);
        QVERIFY(v.voice->hasMicPlace());
    }

    // Without a grant the request gives up at 8 s: still Requesting at 7.9 s, Off at 8.0 s, with
    // no publish and no toast.
    void aPlaceThatNeverArrivesEndsQuietly() {
        Voice v;
        v.goLive();
        v.voice->clickMic();
        v.advance(7900ms);
        QCOMPARE(v.voice->mic(), MicState::Requesting);
        v.advance(100ms);
        QCOMPARE(v.voice->mic(), MicState::Off);
        QVERIFY(v.engine().micCalls.isEmpty());
        QVERIFY(v.toastTexts().isEmpty());
    }

    // Each case uses its own fixture so toasts and call lists don't carry over.
    void failuresToTurnTheMicOn() {
        // Refused by the service: its text under the title.
        Voice v;
        v.goLive();
        // answerNow makes the scripted API answer the next call at once with this error, so the
        // click fails before any wait.
        v.api.answerNow = std::unexpected(serviceError(
            "SPEAKERS_FULL", "All places are taken. Raise your hand and wait for a place to free up."));
        v.voice->clickMic();
        // The service's message becomes the toast body under the fixed mic title.
        QCOMPARE(v.toastTexts(), QStringList{"Couldn't turn on the mic | All places are taken. Raise your "
                                             "hand and wait for a place to free up."});
        QCOMPARE(v.voice->mic(), MicState::Off);

        // A device failure after a place was asked for: the place goes back, the device's text shows.
        Voice w;
        w.goLive();
        w.voice->clickMic();
        w.engine().grant(true);
        // The engine signals a missing microphone through media::micNotFound in the error's third
        // field; the controller shows its own user text for it, not the message "x".
        w.engine().micAnswer =
            std::unexpected(AppError::make(ErrorKind::Native, "x", QString(media::micNotFound)));
        w.advance(100ms);
        // This click had asked for the place, so the failure hands it back.
        QCOMPARE(w.api.calls.last(), "give mic back");
        QCOMPARE(w.toastTexts(), QStringList{"Couldn't turn on the mic | No microphone found. Plug one in "
                                             "or pick another device in Settings."});
        QCOMPARE(w.voice->mic(), MicState::Off);

        // With a place already held nothing goes back, and another failure shows its own message.
        Voice x;
        x.goLive(true);
        x.engine().grant(true);
        // An error without a known device code shows its own message as the toast body.
        x.engine().micAnswer = std::unexpected(AppError::make(ErrorKind::Native, "The engine broke."));
        x.voice->clickMic();
        QCOMPARE(x.api.calls.count("give mic back"), 0);
        QCOMPARE(x.toastTexts(), QStringList{"Couldn't turn on the mic | The engine broke."});
    }

    // In HandRaise mode a plain member cannot take the mic; the button raises and lowers a hand
    // until staff grant the mic, and a root never gets hand mode.
    void handMode() {
        Voice v;
        v.room.setSettings(settings(MicMode::HandRaise));
        v.goLive();
        QVERIFY(v.voice->handMode());
        QCOMPARE(v.voice->micLabel(), "Raise hand");
        QCOMPARE(v.voice->micTooltip(), "An admin must give you the mic — click to raise your hand");
        QCOMPARE(v.voice->micIcon(), VoiceController::MicIcon::Hand);

        // Optimistic: "Lower hand" at once, and a failure flips it back.
        v.api.answerNow.reset();
        v.voice->clickMic();
        QCOMPARE(v.api.calls.last(), "raise hand");
        QCOMPARE(v.voice->micLabel(), "Lower hand");
        QVERIFY(v.voice->micPressed());
        // Settling with an error reverts the label and toasts the service text under the mic
        // title.
        v.api.answers.last().settle(std::unexpected(AppError::make(ErrorKind::Server, "Try later.")));
        QCOMPARE(v.voice->micLabel(), "Raise hand");
        QCOMPARE(v.toastTexts(), QStringList{"Couldn't turn on the mic | Try later."});

        // The participant entry's hand then speaks for itself.
        v.voice->clickMic();
        // The room reports the hand raised before the call settles, and the label follows the
        // room.
        v.room.setHandRaisedAt(kNow);
        v.api.answers.last().settle({});
        QCOMPARE(v.voice->micLabel(), "Lower hand");
        QCOMPARE(v.voice->micTooltip(),
                 "Waiting for an admin to give you the mic — click to lower your hand");
        // Clearing the hand in the room alone flips the button back, with no click.
        v.room.setHandRaisedAt(std::nullopt);
        QCOMPARE(v.voice->micLabel(), "Raise hand");

        // Staff give the mic: hand mode ends and the button reads Talk.
        v.engine().grant(true);
        QVERIFY(!v.voice->handMode());
        QCOMPARE(v.voice->micLabel(), "Talk");

        // A root never raises a hand.
        Voice root(JoinMode::Root, AccountRank::Root);
        root.room.setSettings(settings(MicMode::HandRaise));
        root.goLive();
        QVERIFY(!root.voice->handMode());
        QCOMPARE(root.voice->micLabel(), "Talk");
    }

    // Rank and limit use -1 because the table holds plain ints; the test maps rank -1 to nullopt
    // and compares turnLimit through value_or(-1).
    void turnLimitByRank_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("rank");  // -1: none
        QTest::addColumn<int>("limit"); // -1: none
        QTest::newRow("member") << int(JoinMode::Member) << int(AccountRank::Member) << 30;
        QTest::newRow("guest uses the member entry") << int(JoinMode::Guest) << -1 << 30;
        QTest::newRow("zero is no limit") << int(JoinMode::Member) << int(AccountRank::Admin) << -1;
        QTest::newRow("no entry is no limit") << int(JoinMode::Member) << int(AccountRank::Master) << -1;
        QTest::newRow("root untimed") << int(JoinMode::Root) << int(AccountRank::Root) << -1;
        QTest::newRow("staff untimed") << int(JoinMode::Staff) << -1 << -1;
    }
    void turnLimitByRank() {
        QFETCH(int, mode);
        QFETCH(int, rank);
        QFETCH(int, limit);
        // A rank of -1 builds the fixture with no account rank, as for guests and staff here.
        Voice v(JoinMode(mode), rank < 0 ? std::nullopt : std::optional<AccountRank>(AccountRank(rank)));
        // Every row shares this table, Member 30 and Admin 0: a guest falls back to the Member
        // entry, 0 and a missing rank both mean no limit, and root and staff get none whatever it
        // says.
        v.room.setSettings(settings(MicMode::Free, {{AccountRank::Member, 30}, {AccountRank::Admin, 0}}));
        QCOMPARE(v.voice->turnLimit().value_or(-1), limit);
    }

    // A 30 s turn counts down: 10 s before the end turnEnding turns true, and at the limit the mic
    // is switched off with a toast.
    void aTimedTurn() {
        Voice v;
        v.room.setSettings(settings(MicMode::Free, {{AccountRank::Member, 30}}));
        v.goLive(true);
        v.micOn();
        QVERIFY(v.voice->turnRunning());
        QCOMPARE(v.voice->turnText(), "00:30");
        QCOMPARE(v.voice->turnTooltip(), "Time left before your mic switches off");
        QVERIFY(!v.voice->turnEnding());
        // 19.75 s gone leaves 10.25 s, rounded up to 00:11, so the turn is not yet ending.
        v.advance(19'750ms);
        QCOMPARE(v.voice->turnText(), "00:11");
        QVERIFY(!v.voice->turnEnding());
        // At 20 s exactly 10 s remain, and that is where turnEnding starts.
        v.advance(250ms);
        QCOMPARE(v.voice->turnText(), "00:10");
        QVERIFY(v.voice->turnEnding());
        v.advance(10s);
        QCOMPARE(v.voice->turnText(), QString()); // the mic went off, so the turn is over
        QCOMPARE(v.engine().micCalls.last(), false);
        QCOMPARE(v.voice->mic(), MicState::Off);
        QCOMPARE(v.toastTexts(), QStringList{"Your talking time is up, so your mic was switched off. "
                                             "Switch it on again to talk. | "});
        // A new turn starts with the whole limit.
        v.voice->clickMic();
        v.engine().publishSucceeds();
        QCOMPARE(v.voice->turnText(), "00:30");
    }

    // Without a limit (staff here, even with a member limit set) the timer counts up: 65 s reads
    // 01:05.
    void anUntimedTurnCountsUp() {
        Voice v(JoinMode::Staff, std::nullopt);
        v.room.setSettings(settings(MicMode::Free, {{AccountRank::Member, 30}}));
        v.goLive(true);
        v.micOn();
        v.advance(65s);
        QCOMPARE(v.voice->turnText(), "01:05");
        QCOMPARE(v.voice->turnTooltip(), "How long your mic has been on");
        QVERIFY(!v.voice->turnEnding());
    }

    // Room mute sets every remote speaker volume to 0 but keeps the chosen speakerVolume, which
    // unmuting restores.
    void roomAudioMute() {
        Voice v;
        v.goLive();
        v.engine().tracks = {{"p1", "TR_a", TrackSource::Microphone, false, true},
                             {"p2", "TR_b", TrackSource::Microphone, false, true}};
        // speakerVolume is a percentage; 50 becomes volume 0.5 for each participant.
        v.personal.update(PersonalSettingsPatch{.speakerVolume = 50.0});
        QCOMPARE(v.engine().volumes.value("p1"), 0.5);
        v.voice->toggleSpeaker();
        QVERIFY(v.voice->speakerMuted());
        QCOMPARE(v.voice->speakerTooltip(), "Unmute room audio");
        QCOMPARE(v.engine().volumes.value("p1"), 0.0);
        QCOMPARE(v.engine().volumes.value("p2"), 0.0);
        // A speaker who comes while muted joins silent.
        const media::RemoteTrack late{"p3", "TR_c", TrackSource::Microphone, false, true};
        emit v.engine().trackSubscribed(late);
        QCOMPARE(v.engine().volumes.value("p3"), 0.0);
        // Unmuting brings back 0.5 from settings, not 1.0.
        v.voice->toggleSpeaker();
        QCOMPARE(v.engine().volumes.value("p1"), 0.5);
        QCOMPARE(v.voice->speakerTooltip(), "Mute room audio for me");
    }

    // A mute with an end time blocks the mic until that time; permissions are then fetched again
    // 500 ms later.
    void aChatMuteWithAnEnd() {
        Voice v;
        v.goLive(true);
        // Mute takes its end in milliseconds on the same clock as kNow, here 10 s ahead.
        v.room.setMute(VoiceRoom::Mute(kNow + 10'000));
        QCOMPARE(v.voice->mic(), MicState::Muted);
        QVERIFY(!v.voice->micEnabled());
        QCOMPARE(v.voice->micTooltip(), "You're muted and can't talk");
        v.advance(10s);
        // At the end the mic is Off again at once, but the permissions call waits 500 ms more:
        // none at 10.499 s, one at 10.5 s.
        QCOMPARE(v.voice->mic(), MicState::Off);
        QCOMPARE(v.api.calls.count("permissions"), 0);
        v.advance(499ms);
        QCOMPARE(v.api.calls.count("permissions"), 0);
        v.advance(1ms);
        QCOMPARE(v.api.calls.count("permissions"), 1);

        // An end already past: at once plus the grace.
        Voice w;
        // Set before goLive, so the mute is already over when voice connects.
        w.room.setMute(VoiceRoom::Mute(kNow - 5000));
        w.goLive();
        w.advance(500ms);
        QCOMPARE(w.api.calls.count("permissions"), 1);
    }

    // Each row names a setup string that cameraState turns into fixture steps, then the expected
    // state, tooltip, enabled and busy flags; busy is true only in the Connecting and Requesting
    // rows.
    void cameraState_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("busy");
        QTest::newRow("no hub") << "waiting" << int(CameraState::Connecting) << "Connecting to voice…"
                                << false << true;
        QTest::newRow("voice unavailable") << "unavailable" << int(CameraState::Unavailable)
                                           << "Voice is unavailable right now" << false << false;
        QTest::newRow("voice in error")
            << "error" << int(CameraState::Unavailable) << "Voice is unavailable right now" << false << false;
        QTest::newRow("media reconnecting")
            << "reconnecting" << int(CameraState::Connecting) << "Connecting to voice…" << false << true;
        QTest::newRow("muted") << "muted" << int(CameraState::Muted)
                               << "You're muted and can't use the camera" << false << false;
        QTest::newRow("muted wins over on") << "on muted" << int(CameraState::Muted)
                                            << "You're muted and can't use the camera" << false << false;
        QTest::newRow("off") << "off" << int(CameraState::Off) << "Click to turn the camera on" << true
                             << false;
        QTest::newRow("waiting for a place")
            << "requesting" << int(CameraState::Requesting) << "Waiting for a camera place…" << true << true;
        QTest::newRow("on") << "on" << int(CameraState::On) << "Click to turn the camera off" << true
                            << false;
    }
    // "waiting" does nothing, "unavailable" and "error" reach those states, and any other setup
    // goes live; prefixes and suffixes then add a reconnect, a camera grant, a mute or a pending
    // request.
    void cameraState() {
        QFETCH(QString, setup);
        QFETCH(int, state);
        QFETCH(QString, tooltip);
        QFETCH(bool, enabled);
        QFETCH(bool, busy);
        Voice v;
        if (setup == "unavailable") {
            v.room.setHubConnected(true);
            v.api.tokens.last().settle(std::unexpected(serviceError("VOICE_UNAVAILABLE", "no voice")));
        } else if (setup == "error") {
            v.goLive();
            emit v.engine().disconnected(media::DisconnectReason::DuplicateIdentity);
        } else if (setup != "waiting") {
            v.goLive();
        }
        if (setup == "reconnecting")
            emit v.engine().reconnecting();
        // Both "on" and "on muted" start with "on", so both mark the engine's camera enabled and
        // grant camera permission without the mic.
        if (setup.startsWith("on")) {
            v.engine().camEnabled = true;
            v.engine().grant(false, true);
        }
        // Both "muted" and "on muted" end with "muted"; a Mute with no end time lasts until
        // lifted.
        if (setup.endsWith("muted"))
            v.room.setMute(VoiceRoom::Mute(std::nullopt));
        if (setup == "requesting")
            v.voice->toggleCamera();
        QCOMPARE(v.voice->camera(), CameraState(state));
        QCOMPARE(v.voice->cameraTooltip(), tooltip);
        QCOMPARE(v.voice->cameraEnabled(), enabled);
        QCOMPARE(v.voice->cameraBusy(), busy);
        // cameraPressed must be true exactly when the state is On.
        QCOMPARE(v.voice->cameraPressed(), CameraState(state) == CameraState::On);
    }

    // The camera follows the mic's place-then-publish path, but turning it off also gives the
    // place back.
    void cameraAsksForAPlaceThenPublishes() {
        Voice v;
        // The chosen device id must reach the engine's camera call unchanged.
        v.personal.update(PersonalSettingsPatch{.cameraDeviceId = QStringLiteral("cam-2")});
        v.goLive();
        v.voice->toggleCamera();
        QCOMPARE(v.api.calls.last(), "take camera");
        QCOMPARE(v.voice->camera(), CameraState::Requesting);
        // A click while waiting does nothing.
        v.voice->toggleCamera();
        QCOMPARE(v.api.calls.count("take camera"), 1);

        v.advance(300ms);
        QVERIFY(v.engine().cameraCalls.isEmpty());
        v.engine().grant(false, true);
        v.advance(100ms);
        QCOMPARE(v.engine().cameraCalls, QList<bool>{true});
        QCOMPARE(v.engine().cameraDevices.last(), "cam-2");
        v.engine().cameraSucceeds();
        QCOMPARE(v.voice->camera(), CameraState::On);

        // Off: the camera goes, then the place goes back.
        v.voice->toggleCamera();
        QCOMPARE(v.engine().cameraCalls.last(), false);
        QCOMPARE(v.api.calls.last(), "give camera back");
        QCOMPARE(v.voice->camera(), CameraState::Off);

        // With the place still held no request is made, and the default device passes no id.
        v.personal.update(PersonalSettingsPatch{.cameraDeviceId = QStringLiteral("default")});
        v.voice->toggleCamera();
        QCOMPARE(v.api.calls.count("take camera"), 1);
        QCOMPARE(v.engine().cameraDevices.last(), QString());
    }

    // Same 8 s give-up as the mic: Requesting at 7.9 s, Off at 8 s, without a toast.
    void aCameraPlaceThatNeverArrivesEndsQuietly() {
        Voice v;
        v.goLive();
        v.voice->toggleCamera();
        v.advance(7900ms);
        QCOMPARE(v.voice->camera(), CameraState::Requesting);
        v.advance(100ms);
        QCOMPARE(v.voice->camera(), CameraState::Off);
        QVERIFY(v.engine().cameraCalls.isEmpty());
        QVERIFY(v.toastTexts().isEmpty());
    }

    // Columns: whether a place is held before the click, a refusal code for the place request, the
    // engine failure, the toast, how often the place goes back, and whether an error is logged.
    void cameraFailures_data() {
        QTest::addColumn<bool>("placeHeld");
        QTest::addColumn<QString>("refusal"); // the service's code for the place, or empty
        QTest::addColumn<AppError>("failure");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<int>("givenBack");
        QTest::addColumn<bool>("logged");
        // An engine failure without detail adds code and cause in parentheses after its message,
        // as "(MEDIA_ENGINE_FAILED: publish timed out)".
        AppError engine =
            AppError::make(ErrorKind::Native, "The voice engine failed.", "MEDIA_ENGINE_FAILED");
        engine.cause = "publish timed out";
        // With no code, cause or detail, the toast falls back to the error kind in parentheses,
        // "(native)".
        const AppError bare = AppError::make(ErrorKind::Native, "Something broke.");
        // A default AppError for the refusal row, where the engine is never reached.
        const AppError none;
        QTest::newRow("the service refuses a place")
            << false << "CAMERAS_FULL" << none
            << "Couldn't turn on the camera | The room already has as many cameras on as it allows." << 0
            << false;
        // This click asked for the place, so the device failure gives it back once.
        QTest::newRow("device in use after asking: the place goes back")
            << false << "" << AppError::make(ErrorKind::Native, "x", QString(media::cameraInUse))
            << "Couldn't turn on the camera | The camera couldn't be opened. Close other apps using it and "
               "try "
               "again."
            << 1 << false;
        // Known device codes map to fixed user text and are not logged.
        QTest::newRow("device denied with a place held")
            << true << "" << AppError::make(ErrorKind::Native, "x", QString(media::cameraDenied))
            << "Couldn't turn on the camera | Can't access the camera. Allow the app to use the camera in "
               "Windows settings."
            << 0 << false;
        QTest::newRow("no device") << true << ""
                                   << AppError::make(ErrorKind::Native, "x", QString(media::cameraNotFound))
                                   << "Couldn't turn on the camera | No camera found. Plug one in or pick "
                                      "another device in Settings."
                                   << 0 << false;
        // Unknown failures are logged under app:voice, and since the place was asked for here it
        // goes back once.
        QTest::newRow("another failure is described and logged")
            << false << "" << engine
            << "Couldn't turn on the camera | The voice engine failed. (MEDIA_ENGINE_FAILED: publish timed "
               "out)"
            << 1 << true;
        AppError described =
            AppError::make(ErrorKind::Native, "Could not send your camera.", "MEDIA_PUBLISH_FAILED");
        // FailureDetail's name and account replace code and cause in the parentheses, and the
        // constraint follows in brackets.
        described.detail = FailureDetail{"PublishError", "no codec fits", "width"};
        QTest::newRow("a failure with its name, account and constraint")
            << true << "" << described
            << "Couldn't turn on the camera | Could not send your camera. (PublishError: no codec fits) "
               "[width]"
            << 0 << true;
        QTest::newRow("a failure without its own account")
            << true << "" << bare << "Couldn't turn on the camera | Something broke. (native)" << 0 << true;
    }
    // The place is granted either before the click (placeHeld) or after it; only in the second
    // case does the click ask the service, so only those rows can give it back.
    void cameraFailures() {
        QFETCH(bool, placeHeld);
        QFETCH(QString, refusal);
        QFETCH(AppError, failure);
        QFETCH(QString, toast);
        QFETCH(int, givenBack);
        QFETCH(bool, logged);
        // LogCapture collects log lines for the app:voice check at the end.
        test::LogCapture logs;
        Voice v;
        v.goLive();
        if (placeHeld)
            v.engine().grant(false, true);
        // A refusal sets the API's immediate answer; otherwise the engine's camera call fails with
        // the row's error.
        if (!refusal.isEmpty())
            v.api.answerNow = std::unexpected(
                serviceError(refusal, "The room already has as many cameras on as it allows."));
        else
            v.engine().cameraAnswer = std::unexpected(failure);
        v.voice->toggleCamera();
        // With no place held and no refusal, the click is waiting for a grant; granting and
        // advancing 100 ms lets the publish run and fail.
        if (!placeHeld && refusal.isEmpty()) {
            v.engine().grant(false, true);
            v.advance(100ms);
        }
        QCOMPARE(v.toastTexts(), QStringList{toast});
        QCOMPARE(v.api.calls.count("give camera back"), givenBack);
        QCOMPARE(logs.contains(LogLevel::Error, "app:voice", "Camera publish failed"), logged);
        // Every failure path ends with the camera Off.
        QCOMPARE(v.voice->camera(), CameraState::Off);
    }

    // Views and the watch list set before any connection are kept by the controller and handed to
    // each new engine; a watched camera is subscribed once its track exists, and its view is
    // attached only when frames arrive.
    void cameraViewsReachTheConnectionWhenLive() {
        using Attached = QList<ScriptedMediaClient::Attachment>;
        Voice v;
        QVideoSink own;
        QVideoSink theirs;
        // Asked for before there is a connection: handed over once it is live.
        v.voice->setWatching({"p2"});
        // kMeId is the local identity set on the engine below, so own is the view for the local
        // camera.
        v.voice->attachVideo(test::kMeId, &own);
        v.voice->attachVideo("p2", &theirs);
        v.room.setHubConnected(true);
        v.api.tokens.last().settle(voiceToken());
        v.engine().identity = test::kMeId;
        // addCamera makes p2's camera track known during connect, so the stored watch list
        // subscribes it as soon as the connection settles.
        v.engine().addCamera("p2");
        v.engine().connecting.settle({});
        QCOMPARE(v.engine().subscriptions.last(),
                 (ScriptedMediaClient::Subscription{"p2", "TR_cam_p2", true}));
        // Each view shows its camera once there is a picture to show.
        QVERIFY(v.engine().attached.isEmpty());
        v.engine().receiveCamera("p2");
        QCOMPARE(v.engine().attached, (Attached{{"TR_cam_p2", &theirs}}));

        // Watching nobody unsubscribes p2's camera but leaves its view attached until detachVideo.
        v.voice->setWatching({});
        QCOMPARE(v.engine().subscriptions.last(),
                 (ScriptedMediaClient::Subscription{"p2", "TR_cam_p2", false}));
        v.voice->detachVideo("p2", &theirs);
        QVERIFY(v.engine().attached.isEmpty());

        // A new connection shows what is still attached, and nothing of a view that went away.
        {
            QVideoSink brief;
            v.voice->attachVideo("p3", &brief);
        }
        v.room.setHubConnected(false);
        v.goLive();
        v.engine().identity = test::kMeId;
        v.engine().grant(false, true);
        v.voice->toggleCamera();
        v.engine().cameraSucceeds();
        // The local view is attached to the sid the engine gave the published camera.
        QCOMPARE(v.engine().attached, (Attached{{v.engine().cameraSid, &own}}));
    }

    // Speaking ids come back sorted with one change signal; when the engine reports playback
    // blocked, a pointer press clears it.
    void speakingSetAndAudioUnlock() {
        Voice v;
        v.goLive();
        QSignalSpy speaking(v.voice.get(), &VoiceController::speakingChanged);
        emit v.engine().activeSpeakersChanged({"p2", "p1"});
        // The engine reported p2 before p1; the controller exposes them sorted.
        QCOMPARE(v.voice->speakingIds(), (QStringList{"p1", "p2"}));
        QCOMPARE(speaking.size(), 1);

        v.engine().playable = false;
        emit v.engine().audioPlaybackChanged();
        QVERIFY(v.voice->audioBlocked());
        v.voice->pointerPressed();
        QVERIFY(!v.voice->audioBlocked());
    }
};

// VoiceClient wraps an engine and keeps a snapshot of the call; these tests script the engine
// directly and read the snapshot.
class VoiceClientTest : public QObject {
    Q_OBJECT

private slots:
    void subscribesMicrophonesAndWatchedCamerasOnly() {
        // The client takes the engine by unique_ptr, so the reference is kept to keep scripting it
        // after the move.
        auto owned = std::make_unique<ScriptedMediaClient>();
        ScriptedMediaClient& engine = *owned;
        engine.tracks = {{"p1", "TR_mic", TrackSource::Microphone, false, false},
                         {"p2", "TR_cam", TrackSource::Camera, false, false}};
        media::VoiceClient client(std::move(owned));
        // With true as the third argument canSpeak holds from the start, until the server's
        // permissions arrive.
        auto connecting = client.connect("ws://x", "t", true, false);
        QCOMPARE(client.snapshot().status, media::VoiceSnapshot::Status::Connecting);
        QVERIFY(client.snapshot().canSpeak);
        // Permissions set before the connect settles replace the token's: no mic, camera allowed.
        engine.permissions = media::MediaPermissions{false, true};
        engine.connecting.settle({});
        QVERIFY(QCoro::waitFor(std::move(connecting)).has_value());
        QCOMPARE(client.snapshot().status, media::VoiceSnapshot::Status::Connected);
        // The server's permissions win over the token's.
        QVERIFY(!client.snapshot().canSpeak);
        QVERIFY(client.snapshot().canUseCamera);
        // Only the microphone is subscribed on connect; p2's camera is known by owner but waits
        // until watched.
        QCOMPARE(engine.subscriptions, (QList<ScriptedMediaClient::Subscription>{{"p1", "TR_mic", true}}));
        QCOMPARE(client.snapshot().cameraOwnerIds, QSet<QString>{"p2"});

        client.setWatching({"p2"});
        QCOMPARE(engine.subscriptions.last(), (ScriptedMediaClient::Subscription{"p2", "TR_cam", true}));
        // cameraParticipantIds lists cameras actually subscribed, while cameraOwnerIds lists who
        // has one.
        engine.tracks[1].subscribed = true;
        emit engine.trackSubscribed(engine.tracks[1]);
        QCOMPARE(client.snapshot().cameraParticipantIds, QSet<QString>{"p2"});
        client.setWatching({});
        QCOMPARE(engine.subscriptions.last(), (ScriptedMediaClient::Subscription{"p2", "TR_cam", false}));
    }

    void permissionsDecideTheMic() {
        auto owned = std::make_unique<ScriptedMediaClient>();
        ScriptedMediaClient& engine = *owned;
        media::VoiceClient client(std::move(owned));
        auto connecting = client.connect("ws://x", "t", false, false);
        engine.connecting.settle({});
        QVERIFY(QCoro::waitFor(std::move(connecting)).has_value());

        // Without a place, publishing does nothing.
        QVERIFY(QCoro::waitFor(client.setMicEnabled(true, {})).has_value());
        QVERIFY(engine.micCalls.isEmpty());

        engine.grant(true);
        engine.micAnswer = Result<void>{};
        // The device id reaches the engine unchanged.
        QVERIFY(QCoro::waitFor(client.setMicEnabled(true, "mic-2")).has_value());
        QVERIFY(client.snapshot().micOn);
        QCOMPARE(engine.micDevices.last(), "mic-2");
        // The place taken back: the server drops the track without a word, so the permission decides.
        engine.grant(false);
        QVERIFY(!client.snapshot().micOn);
        QVERIFY(!client.snapshot().canSpeak);
    }

    // Duplicate and removed map to their own VoiceEnd; a deleted room and any other reason count
    // as Lost.
    void endsByReasonUnlessClosedHere_data() {
        QTest::addColumn<int>("reason");
        QTest::addColumn<int>("end");
        QTest::newRow("duplicate") << int(media::DisconnectReason::DuplicateIdentity)
                                   << int(media::VoiceEnd::Duplicate);
        QTest::newRow("removed") << int(media::DisconnectReason::ParticipantRemoved)
                                 << int(media::VoiceEnd::Removed);
        QTest::newRow("room deleted")
            << int(media::DisconnectReason::RoomDeleted) << int(media::VoiceEnd::Lost);
        QTest::newRow("other") << int(media::DisconnectReason::Other) << int(media::VoiceEnd::Lost);
    }
    void endsByReasonUnlessClosedHere() {
        QFETCH(int, reason);
        QFETCH(int, end);
        auto owned = std::make_unique<ScriptedMediaClient>();
        ScriptedMediaClient& engine = *owned;
        media::VoiceClient client(std::move(owned));
        // The spy records each ended signal with its VoiceEnd argument.
        QSignalSpy ended(&client, &media::VoiceClient::ended);
        // A speaker is set first to show that the disconnect clears speakingIds.
        emit engine.activeSpeakersChanged({"p1"});
        emit engine.disconnected(media::DisconnectReason(reason));
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended.first().first().value<media::VoiceEnd>(), media::VoiceEnd(end));
        QCOMPARE(client.snapshot().status, media::VoiceSnapshot::Status::Disconnected);
        QVERIFY(client.snapshot().speakingIds.isEmpty());

        // close disconnects the engine once, and a disconnected signal after it emits no second
        // ended.
        client.close();
        QCOMPARE(engine.disconnects, 1);
        emit engine.disconnected(media::DisconnectReason(reason));
        QCOMPARE(ended.size(), 1);
    }
};

class VoiceApiTest : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs a VoiceApi call with the method and path it must send under /rooms/<room id>.
    void cameraCalls_data() {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("route");
        const QString room = QStringLiteral("/rooms/") + test::kRoomId;
        QTest::newRow("ask for a place") << "take"
                                         << "POST " + room + "/voice/camera";
        QTest::newRow("give it back") << "give back"
                                      << "DELETE " + room + "/voice/camera";
        QTest::newRow("staff turn a camera off") << "turn off"
                                                 << "DELETE " + room + "/voice/participants/p-7/camera";
    }
    void cameraCalls() {
        QFETCH(QString, call);
        QFETCH(QString, route);
        test::HttpParts parts;
        VoiceApi api(parts.http);
        parts.server.answer(route, ScriptedReply{.status = 204});
        // The lambda runs the row's call twice, once for success and once for the queued refusal.
        const auto run = [&] {
            if (call == "turn off")
                return api.turnOffCamera(test::kRoomId, "room-token", "p-7");
            return api.setCameraPlace(test::kRoomId, "room-token", call == "take");
        };
        QVERIFY(test::await(run()).has_value());
        QCOMPARE(parts.server.requests().size(), std::size_t(1));
        QCOMPARE(parts.server.requests().front().route(), route);
        // The room token is sent as a Bearer authorization header.
        QCOMPARE(parts.server.requests().front().header("authorization"), "Bearer room-token");

        // A refusal carries the service's code and its text.
        parts.server.enqueue(
            route, ScriptedReply::json(409, QJsonObject{{"error", QJsonObject{{"code", "CAMERAS_FULL"}}}}));
        const Result<void> refused = test::await(run());
        QVERIFY(!refused);
        QCOMPARE(refused.error().code, "CAMERAS_FULL");
        QCOMPARE(refused.error().message, "The room already has as many cameras on as it allows.");
    }
};

// Runs the three test objects in turn on one QCoreApplication; each block destroys its object
// before the next, and the exit status ORs all three results, so any failure makes it nonzero.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int status = 0;
    {
        VoiceControllerTest t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        VoiceClientTest t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        VoiceApiTest t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

#include "tst_voice_controller.moc"
