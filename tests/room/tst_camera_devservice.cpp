// SPDX-License-Identifier: MIT
// Cameras end to end: two room screens in one room of the local service, a real LiveKit server on
// loopback, and A's camera a moving test pattern fed through the same path a camera feeds. B asks
// to watch, A answers, B's view shows A's pictures, and A's kick or standing refusal stops them.
#include "../foundation/hub/HubTestSupport.h"
#include "LiveKitServer.h"
#include "LiveService.h"
#include "PulseNull.h"
#include "ScreenClient.h"
#include "ServiceFixture.h"
#include "media/audio/QtAudioInput.h"
#include "media/audio/QtAudioOutput.h"
#include "media/livekit/LiveKitMediaClient.h"
#include "media/video/TestPattern.h"
#include "room/camera/CameraViews.h"

#include <QTest>
#include <QVideoSink>

using namespace tarnwick;
using namespace tarnwick::test;
using namespace std::chrono_literals;
using devservice::test::ServiceFixture;
using CameraState = VoiceController::CameraState;

namespace {

constexpr QSize kSize{640, 360};

/// A room window's screen with voice and camera through the real engine; its camera is the test
/// pattern on the service's clock.
struct Client : ScreenClient {
    Client(ServiceFixture& f, const QJsonObject& joined, const QString& mic, const QString& speaker)
        : ScreenClient(f, joined, [this, &f](const Translator& translator) {
            auto input = std::make_unique<media::QtAudioInput>(translator);
            auto output = std::make_unique<media::QtAudioOutput>(translator);
            auto camera = std::make_unique<media::TestPatternInput>(f.clock, window.time);
            auto engine = std::make_unique<media::livekit::LiveKitMediaClient>(*input, *output, camera.get());
            input.release()->setParent(engine.get());
            output.release()->setParent(engine.get());
            camera.release()->setParent(engine.get());
            return engine;
        }) {
        personal.update(PersonalSettingsPatch{.micDeviceId = mic, .speakerDeviceId = speaker});
    }
    VoiceController& voice() { return *screen->voice(); }
    CameraViews& cameras() { return *screen->cameras(); }
    QString id() const { return window.store.meId(); }
    bool hasToast(const QString& id) const {
        for (int row = 0; row < toasts.rowCount(); ++row)
            if (toasts.data(toasts.index(row), ToastQueue::IdRole).toString() == id)
                return true;
        return false;
    }
};

/// What a video view showed: the pictures, and whether the last one is A's pattern.
struct View {
    QVideoSink sink;
    int pictures = 0;
    QSize size;
    std::optional<int> index;
    QImage last;

    View() {
        QObject::connect(&sink, &QVideoSink::videoFrameChanged, [this](const QVideoFrame& frame) {
            if (!frame.isValid())
                return;
            ++pictures;
            last = frame.toImage();
            size = last.size();
            index = media::testPattern::decodeIndex(last);
        });
    }
};

bool near(QRgb seen, QRgb wanted) {
    constexpr int kTolerance = 48; // the video codec moves colours a little
    return std::abs(qRed(seen) - qRed(wanted)) < kTolerance &&
           std::abs(qGreen(seen) - qGreen(wanted)) < kTolerance &&
           std::abs(qBlue(seen) - qBlue(wanted)) < kTolerance;
}

} // namespace

class CameraDevserviceTest : public QObject {
    Q_OBJECT

    LiveService live;
    ServiceFixture* f = nullptr;

    bool waitFor(const std::function<bool()>& done) { return live.waitFor(done); }
    void pass(int ms) { live.pass(ms); }

    /// A and B live in voice, A's camera on.
    void startWithCameraOn(Client& a, Client& b) {
        for (Client* c : {&a, &b})
            c->window->start();
        QVERIFY2(waitFor([&] {
                     return a.voice().camera() == CameraState::Off && b.voice().camera() == CameraState::Off;
                 }),
                 "voice did not connect");
        a.voice().toggleCamera();
        QVERIFY2(waitFor([&] { return a.voice().camera() == CameraState::On; }),
                 "A's camera did not come on");
        QVERIFY2(waitFor([&] { return b.cameras().memberCamera(a.id()) == MemberCamera::Available; }),
                 "B does not see A's camera");
    }

private slots:
    void init() {
        if (!LiveKitServer::available())
            QSKIP(qPrintable(LiveKitServer::missingMessage()));
        const QString failure = live.start(std::chrono::seconds(5));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        f = live.f.get();
    }
    void cleanup() {
        f = nullptr;
        live.stop();
    }

    void anAcceptedViewerSeesThePatternUntilKicked() {
        Client a(*f, f->joinGuest(QStringLiteral("Amal")), pulse::micA, pulse::speakerA);
        Client b(*f, f->joinGuest(QStringLiteral("Basel")), pulse::micB, pulse::speakerB);
        startWithCameraOn(a, b);
        View view;
        b.voice().attachVideo(a.id(), &view.sink);

        // B asks; A's policy asks A, with the question as a toast.
        b.cameras().watch(a.id());
        QCOMPARE(b.cameras().memberCamera(a.id()), MemberCamera::Pending);
        QVERIFY2(waitFor([&] { return a.cameras().requests().contains(b.id()); }), "A never heard B ask");
        QVERIFY(a.hasToast(CameraViews::toastId(b.id())));
        pass(1000);
        QCOMPARE(view.pictures, 0); // nothing before the answer

        // A accepts from the toast: B watches and sees the pattern at its size and in its colours.
        a.toasts.choose(CameraViews::toastId(b.id()));
        QVERIFY(a.cameras().viewers().contains(b.id()));
        QVERIFY2(waitFor([&] { return b.cameras().memberCamera(a.id()) == MemberCamera::Watching; }),
                 "B was not let in");
        QVERIFY2(waitFor([&] { return view.pictures >= 10 && view.index.has_value(); }), "B saw no pictures");
        QCOMPARE(view.size, kSize);
        for (const QPoint p : {QPoint(40, 20), QPoint(200, 250), QPoint(440, 20), QPoint(600, 250)})
            QVERIFY2(
                near(view.last.pixel(p), media::testPattern::expectedPixel(*view.index, kSize, p.x(), p.y())),
                qPrintable(QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y())));
        const int first = *view.index;
        QVERIFY2(waitFor([&] { return view.index && *view.index > first + 5; }), "the pattern did not move");

        // A kicks B: B is told, stops receiving, and its pictures stop.
        a.cameras().kick(b.id());
        QVERIFY2(waitFor([&] { return b.cameras().memberCamera(a.id()) == MemberCamera::Available; }),
                 "B was not told");
        QVERIFY2(waitFor([&] { return !b.voice().cameraParticipantIds().contains(a.id()); }),
                 "B still receives A's camera");
        pass(500);
        const int seen = view.pictures;
        pass(1500);
        QCOMPARE(view.pictures, seen);
    }

    void staffTurningTheCameraOffEndsItForEveryone() {
        Client a(*f, f->joinGuest(QStringLiteral("Amal")), pulse::micA, pulse::speakerA);
        Client b(*f, f->joinGuest(QStringLiteral("Basel")), pulse::micB, pulse::speakerB);
        startWithCameraOn(a, b);
        a.cameras().setPolicyValue(static_cast<int>(CameraPolicy::AcceptAll));
        b.cameras().watch(a.id());
        QVERIFY2(waitFor([&] { return b.voice().cameraParticipantIds().contains(a.id()); }),
                 "B does not receive A's camera");

        const QJsonObject staff = f->joinAs({{"mode", "MEMBER"},
                                             {"username", "admin"},
                                             {"password", "adminpass1"},
                                             {"deviceId", "admin-device"}});
        const auto off = f->api(
            "DELETE",
            QStringLiteral("/rooms/%1/voice/participants/%2/camera").arg(a.window.store.roomId(), a.id()), {},
            staff.value("sessionToken").toString());
        QCOMPARE(off.status, 204);
        // A's camera goes off with its place; B's view and A's viewers go with it.
        QVERIFY2(waitFor([&] { return a.voice().camera() == CameraState::Off; }), "A's camera stayed on");
        QVERIFY(a.cameras().viewers().isEmpty());
        QVERIFY2(waitFor([&] {
                     return b.cameras().memberCamera(a.id()) == MemberCamera::Off &&
                            !b.voice().cameraParticipantIds().contains(a.id());
                 }),
                 "B still sees A's camera");
        QVERIFY(b.cameras().watching().isEmpty());
    }

    void aStandingRefusalAnswersAtOnceAndSubscribesNothing() {
        Client a(*f, f->joinGuest(QStringLiteral("Amal")), pulse::micA, pulse::speakerA);
        Client b(*f, f->joinGuest(QStringLiteral("Basel")), pulse::micB, pulse::speakerB);
        startWithCameraOn(a, b);
        a.cameras().setPolicyValue(static_cast<int>(CameraPolicy::RejectAll));
        View view;
        b.voice().attachVideo(a.id(), &view.sink);

        b.cameras().watch(a.id());
        QVERIFY2(waitFor([&] { return b.cameras().memberCamera(a.id()) == MemberCamera::Available; }),
                 "B's request was not refused");
        QVERIFY(a.cameras().requests().isEmpty());
        QVERIFY(a.cameras().viewers().isEmpty());
        QVERIFY(!a.hasToast(CameraViews::toastId(b.id())));
        pass(1500);
        QVERIFY(!b.voice().cameraParticipantIds().contains(a.id()));
        QCOMPARE(view.pictures, 0);
    }
};

QTEST_MAIN(CameraDevserviceTest)
#include "tst_camera_devservice.moc"
