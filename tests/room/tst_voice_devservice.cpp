// SPDX-License-Identifier: MIT
// Voice end to end: two room screens in one room of the local service, a real LiveKit server on
// loopback and real sound devices (the null devices of scripts/pulse-null). A tone played into A's
// microphone goes through A's capture and gain, the media server and B's playback.
#include "../foundation/hub/HubTestSupport.h"
#include "Goertzel.h"
#include "LiveKitServer.h"
#include "LiveService.h"
#include "PulseNull.h"
#include "ScreenClient.h"
#include "ServiceFixture.h"
#include "media/audio/QtAudioInput.h"
#include "media/audio/QtAudioOutput.h"
#include "media/livekit/LiveKitMediaClient.h"
#include "room/members/MembersModel.h"

#include <QSignalSpy>
#include <QTest>

using namespace tarnwick;
using namespace tarnwick::test;
using namespace std::chrono_literals;
using devservice::test::ServiceFixture;
using MicState = VoiceController::MicState;

namespace {

constexpr double kTone = 440.0;

/// A room window's screen with voice through the real engine and sound devices, its devices
/// chosen in the personal settings.
struct Client : ScreenClient {
    Client(ServiceFixture& f, const QJsonObject& joined, const QString& mic, const QString& speaker)
        : ScreenClient(f, joined, [](const Translator& translator) {
            auto input = std::make_unique<media::QtAudioInput>(translator);
            auto output = std::make_unique<media::QtAudioOutput>(translator);
            auto engine = std::make_unique<media::livekit::LiveKitMediaClient>(*input, *output);
            input.release()->setParent(engine.get());
            output.release()->setParent(engine.get());
            return engine;
        }) {
        personal.update(PersonalSettingsPatch{.micDeviceId = mic, .speakerDeviceId = speaker});
    }
    VoiceController& voice() { return *screen->voice(); }
    QString id() const { return window.store.meId(); }
    QString token() const { return window.store.sessionToken().value_or(QString()); }
    bool speakingInList(const QString& memberId) const {
        const MembersModel& model = *screen->members();
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex at = model.index(row);
            if (at.data(MembersModel::IdRole).toString() == memberId)
                return at.data(MembersModel::SpeakingRole).toBool();
        }
        return false;
    }
};

QJsonObject member(const QString& name, const QString& password) {
    return {{"mode", "MEMBER"}, {"username", name}, {"password", password}, {"deviceId", name + "-device"}};
}

} // namespace

class VoiceDevserviceTest : public QObject {
    Q_OBJECT

    LiveService live;
    ServiceFixture* f = nullptr;

    bool waitFor(const std::function<bool()>& done) { return live.waitFor(done); }

    // How loud the tone is in the last second of what B's speaker played, against a
    // frequency that is not in it.
    static std::pair<double, double> toneIn(const pulse::Recorder& heard) {
        const auto last = heard.latest(48000);
        return {toneAmplitude(last, kTone), toneAmplitude(last, 1000.0)};
    }

private slots:
    void init() {
        if (!LiveKitServer::available())
            QSKIP(qPrintable(LiveKitServer::missingMessage()));
        // A little behind: the mute test moves the service's clock on a minute.
        const QString failure = live.start(std::chrono::seconds(65));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        f = live.f.get();
    }
    void cleanup() {
        f = nullptr;
        live.stop();
    }

    void aToneCrossesTheRoomAndStaffTakeTheMicBack() {
        Client a(*f, f->joinGuest(QStringLiteral("Amal")), pulse::micA, pulse::speakerA);
        Client b(*f, f->joinGuest(QStringLiteral("Basel")), pulse::micB, pulse::speakerB);
        Client staff(*f, f->joinAs(member(QStringLiteral("admin"), QStringLiteral("adminpass1"))),
                     pulse::micB, pulse::speakerA);
        for (Client* c : {&a, &b, &staff})
            c->window->start();
        QVERIFY2(
            waitFor([&] { return a.voice().mic() == MicState::Off && b.voice().mic() == MicState::Off; }),
            "voice did not connect");

        // A asks for a place and talks into its microphone.
        const auto tone = pulse::playTone(pulse::micAFeed, kTone, 0.3, 60);
        pulse::Recorder heard(pulse::monitorOf(pulse::speakerB));
        QVERIFY(heard.started());
        a.voice().clickMic();
        QVERIFY2(waitFor([&] { return a.voice().mic() == MicState::On; }), "A's mic did not come on");
        QVERIFY(a.voice().hasMicPlace());

        // B plays it; both see A speaking.
        QVERIFY2(waitFor([&] {
                     const auto [tone, other] = toneIn(heard);
                     return tone > 0.01 && tone > 20 * other;
                 }),
                 "B never played A's tone");
        QVERIFY2(waitFor([&] { return a.voice().speakingIds().contains(a.id()); }),
                 "A is not speaking for A");
        QVERIFY2(waitFor([&] { return b.speakingInList(a.id()); }), "B's list does not show A speaking");

        // Staff take the mic back: A's publishing stops and B's speaker goes quiet.
        const auto revoked =
            f->api("DELETE",
                   QStringLiteral("/rooms/%1/voice/participants/%2/mic").arg(a.window.store.roomId(), a.id()),
                   {}, staff.token());
        QCOMPARE(revoked.status, 204);
        QVERIFY2(waitFor([&] { return a.voice().mic() == MicState::Off && !a.voice().hasMicPlace(); }),
                 "A's mic stayed on");
        QVERIFY2(waitFor([&] { return toneIn(heard).first < 0.002; }), "B still plays A's tone");
    }

    void theEndOfAChatMuteGivesThePermissionsBack() {
        Client a(*f, f->joinGuest(QStringLiteral("Amal")), pulse::micA, pulse::speakerA);
        Client staff(*f, f->joinAs(member(QStringLiteral("admin"), QStringLiteral("adminpass1"))),
                     pulse::micB, pulse::speakerB);
        for (Client* c : {&a, &staff})
            c->window->start();
        QVERIFY(waitFor([&] { return a.voice().mic() == MicState::Off; }));
        a.voice().clickMic();
        QVERIFY2(waitFor([&] { return a.voice().mic() == MicState::On; }), "A's mic did not come on");

        const auto muted = f->api(
            "POST", QStringLiteral("/rooms/%1/participants/%2/mute").arg(a.window.store.roomId(), a.id()),
            QJsonObject{{"minutes", 1}}, staff.token());
        QCOMPARE(muted.status, 204);
        QVERIFY2(waitFor([&] { return a.voice().mic() == MicState::Muted && !a.voice().hasMicPlace(); }),
                 "the mute did not reach A's voice");
        QVERIFY(!a.voice().micEnabled());

        // A minute on the service's clock, in steps the hub's keep-alives can follow: the mute ends
        // and the media server lets A speak again, on the same connections.
        QSignalSpy hubStatus(a.window.hub.get(), &RoomHub::statusChanged);
        for (int step = 0; step < 122; ++step) {
            f->clock.advance(500ms);
            QTest::qWait(5);
        }
        QVERIFY2(waitFor([&] { return a.voice().mic() == MicState::Off && a.voice().hasMicPlace(); }),
                 "the permissions did not come back");
        QCOMPARE(hubStatus.size(), 0);
        QCOMPARE(a.voice().phase(), VoiceController::Phase::Live);
    }
};

QTEST_GUILESS_MAIN(VoiceDevserviceTest)
#include "tst_voice_devservice.moc"
