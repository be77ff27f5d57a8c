// SPDX-License-Identifier: MIT
#include "VoiceFixture.h"
#include "room/camera/CameraViews.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

using namespace tarnwick;
using namespace std::chrono_literals;
using test::kMeId;
using test::kRoomId;
using test::ScriptedMediaClient;

namespace {

// Fixed member ids, distinct from kMeId, so that kMeId alone stands for the user.
const QString kAmal = QStringLiteral("a1a1a1a1-1111-4111-8111-111111111111");
const QString kBasel = QStringLiteral("b2b2b2b2-2222-4222-9222-222222222222");

// Fills in only id, name and rank; every other MemberView field keeps its default.
MemberView member(const QString& id, const QString& name, DisplayRank rank = DisplayRank::Member) {
    MemberView m;
    m.id = id;
    m.name = name;
    m.rank = rank;
    return m;
}

// A room with the user (Layla), Amal and Basel, voice live, and the camera views on it.
struct Cameras : test::Voice {
    // Holds one entry per outgoing signal, as wire name plus the receiver's name, e.g. "REQUEST
    // Amal".
    QStringList sent;
    // Holds the Deferred of each outgoing signal in send order; tests that clear sendNow settle
    // sends.last() themselves.
    QList<Deferred<void>> sends;
    // Signals are sent at once unless the test answers them itself.
    bool sendNow = true;
    // The views' ignored callback looks ids up here, so a test can ignore someone by inserting
    // their id.
    QSet<QString> ignoredIds;
    // The user Layla is kMeId. Basel's Admin rank is what theStripAndItsQuality expects to see
    // carried into the strip.
    QList<MemberView> people{member(kMeId, "Layla", DisplayRank::MasterGirl), member(kAmal, "Amal"),
                             member(kBasel, "Basel", DisplayRank::Admin)};
    // Derived members are destroyed before the base's, so the views go before the voice
    // controller, toasts and store they were built on.
    std::unique_ptr<CameraViews> views;
    // Declared after views, so the testers are destroyed before the models they watch.
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;

    // The testers are attached before goLive and setMembers, so every model change from the first
    // one is checked.
    Cameras() {
        views = std::make_unique<CameraViews>(CameraViewsContext{
            .voice = *voice,
            .personal = personal,
            .translator = parts.translator,
            .toasts = toasts,
            .session = store,
            .send =
                [this](const QString& toId, CameraAction action) {
                    // Names come from nameOf, so an unknown id appears in the entry as the raw id.
                    sent << wireName(action) + QLatin1Char(' ') + nameOf(toId);
                    Deferred<void> d;
                    // With sendNow set, the send is already settled successfully when the views
                    // get it back. Otherwise it stays pending until the test settles it from
                    // sends.
                    if (sendNow)
                        d.settle({});
                    sends.append(d);
                    return d.result();
                },
            .ignored = [this](const QString& id) { return ignoredIds.contains(id); },
        });
        // QtTest reporting mode makes any model-contract breach fail the running test function.
        for (QAbstractItemModel* model : {static_cast<QAbstractItemModel*>(views->requestsModel()),
                                          static_cast<QAbstractItemModel*>(views->viewersModel()),
                                          static_cast<QAbstractItemModel*>(views->stripModel())})
            testers.push_back(std::make_unique<QAbstractItemModelTester>(
                model, QAbstractItemModelTester::FailureReportingMode::QtTest));
        // Voice is live with the camera off and no remote cameras before members are set. Tests
        // add cameras through engine() afterwards.
        goLive();
        views->setMembers(people);
    }

    // Falls back to the id itself for someone not in people.
    QString nameOf(const QString& id) const {
        for (const MemberView& m : people) {
            if (m.id == id)
                return m.name;
        }
        return id;
    }
    // Defaults to this room; incomingSignals passes another room id to test that such a signal is
    // ignored.
    void signal(const QString& from, CameraAction action, const QString& room = kRoomId) {
        views->receive(CameraViewSignalEvent{
            .roomId = room, .fromId = from, .fromName = nameOf(from), .action = action});
    }
    // camEnabled is set before the grant, so the controller sees the camera enabled when
    // permission arrives and reports On.
    void cameraOn() {
        engine().camEnabled = true;
        engine().grant(false, true);
        QCOMPARE(voice->camera(), VoiceController::CameraState::On);
    }
    // The camera goes off by the engine reporting its local camera track unpublished, not by a
    // user toggle.
    void cameraOff() {
        engine().camEnabled = false;
        emit engine().localTrackUnpublished(media::TrackSource::Camera);
        QCOMPARE(voice->camera(), VoiceController::CameraState::Off);
    }
    // The views read the policy from the personal settings store, so tests change it there.
    void setPolicy(CameraPolicy policy) { personal.update(PersonalSettingsPatch{.cameraPolicy = policy}); }
    // Which map holds the member: "", "pending", "watching", "viewers", "requests" or several.
    QString where(const QString& id) const {
        // Joining with commas exposes a member held in two maps at once, e.g. "pending,watching",
        // which no expectation allows.
        QStringList in;
        if (views->pending().contains(id))
            in << "pending";
        if (views->watching().contains(id))
            in << "watching";
        if (views->viewers().contains(id))
            in << "viewers";
        if (views->requests().contains(id))
            in << "requests";
        return in.join(',');
    }
    // A star marks the large entry, e.g. "Amal R.*".
    QStringList names(const CameraPeopleModel& model) const {
        QStringList out;
        for (const CameraPerson& p : model.people())
            out << p.name + (p.large ? "*" : "");
        return out;
    }
    // Puts Amal where a row starts from, the way it gets there.
    void arrange(const QString& before) {
        // A viewer comes from a request under accept all with the camera on. A request comes from
        // the same request under ask. Pending means Amal's camera exists and the user asked to
        // watch; watching means Amal also accepted.
        if (before == "viewer") {
            cameraOn();
            setPolicy(CameraPolicy::AcceptAll);
            signal(kAmal, CameraAction::Request);
        } else if (before == "request") {
            cameraOn();
            setPolicy(CameraPolicy::Ask);
            signal(kAmal, CameraAction::Request);
        } else if (before == "pending" || before == "watching") {
            engine().addCamera(kAmal);
            views->watch(kAmal);
            if (before == "watching")
                signal(kAmal, CameraAction::Accept);
        }
        // Maps each arrangement to the map name where() reports: "viewer" to "viewers", "request"
        // to "requests", and the rest unchanged, including "".
        QCOMPARE(where(kAmal), before == "viewer" ? "viewers" : before == "request" ? "requests" : before);
        // Only sent is cleared, so each row compares what the signal under test sends. A question
        // toast from "request" stays until the views remove it.
        sent.clear();
    }
};

} // namespace

class CameraViewsTest : public QObject {
    Q_OBJECT

private slots:
    // Each row arranges Amal, sets the camera and policy, and may ignore her. One signal then
    // arrives from her, and the row states where she ends up, what was sent, and which toasts
    // remain.
    void incomingSignals_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("camera");
        QTest::addColumn<int>("policy");
        QTest::addColumn<bool>("ignored");
        QTest::addColumn<QString>("room");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QStringList>("toasts");
        // Enums go into the table as ints and are cast back in incomingSignals.
        const int ask = int(CameraPolicy::Ask);
        const int acceptAll = int(CameraPolicy::AcceptAll);
        const int rejectAll = int(CameraPolicy::RejectAll);
        const int request = int(CameraAction::Request);
        const QString other = QStringLiteral("99999999-9999-4999-8999-999999999999");
        const QStringList none;
        const QStringList reject{"REJECT Amal"};
        const QStringList accept{"ACCEPT Amal"};

        // With the camera off, a request is refused whatever the policy. Arrange leaves the camera
        // off for "".
        QTest::newRow("camera off: rejected even when asking")
            << "" << false << ask << false << kRoomId << request << "" << reject << none;
        QTest::newRow("camera off: rejected even accepting all")
            << "" << false << acceptAll << false << kRoomId << request << "" << reject << none;
        QTest::newRow("reject all: no question")
            << "" << true << rejectAll << false << kRoomId << request << "" << reject << none;
        QTest::newRow("accept all: no question")
            << "" << true << acceptAll << false << kRoomId << request << "viewers" << accept << none;
        QTest::newRow("ask: a question, no answer yet")
            << "" << true << ask << false << kRoomId << request << "requests" << none
            << QStringList{"Amal wants to watch your camera | "};
        // Ignoring outweighs accept all.
        QTest::newRow("someone ignored is rejected")
            << "" << true << acceptAll << true << kRoomId << request << "" << reject << none;
        // Someone already watching who asks again is accepted again without a question, even under
        // reject all.
        QTest::newRow("a viewer asking again: accepted, no new question")
            << "viewer" << true << ask << false << kRoomId << request << "viewers" << accept << none;
        QTest::newRow("a viewer asking again under reject all is still a viewer")
            << "viewer" << true << rejectAll << false << kRoomId << request << "viewers" << accept << none;
        QTest::newRow("asking again after reject all: the question goes")
            << "request" << true << rejectAll << false << kRoomId << request << "" << reject << none;
        // Stop and withdrawal remove the entry silently; nothing is sent back.
        QTest::newRow("a viewer stops")
            << "viewer" << true << ask << false << kRoomId << int(CameraAction::Stop) << "" << none << none;
        QTest::newRow("the asker withdraws: the question goes")
            << "request" << true << ask << false << kRoomId << int(CameraAction::Stop) << "" << none << none;
        // An Accept counts only when the user is waiting on it; unasked, it changes nothing.
        QTest::newRow("accepted while waiting") << "pending" << false << ask << false << kRoomId
                                                << int(CameraAction::Accept) << "watching" << none << none;
        QTest::newRow("accepted without asking changes nothing")
            << "" << false << ask << false << kRoomId << int(CameraAction::Accept) << "" << none << none;
        QTest::newRow("rejected while waiting")
            << "pending" << false << ask << false << kRoomId << int(CameraAction::Reject) << "" << none
            << QStringList{"Amal declined your request to watch | "};
        QTest::newRow("rejected while watching")
            << "watching" << false << ask << false << kRoomId << int(CameraAction::Reject) << "" << none
            << QStringList{"Amal declined your request to watch | "};
        QTest::newRow("kicked while watching")
            << "watching" << false << ask << false << kRoomId << int(CameraAction::Kick) << "" << none
            << QStringList{"Amal stopped you watching their camera | "};
        // A signal for another room changes nothing even when everything would accept it.
        QTest::newRow("another room's request is not ours")
            << "" << true << acceptAll << false << other << request << "" << none << none;
    }
    void incomingSignals() {
        QFETCH(QString, before);
        QFETCH(bool, camera);
        QFETCH(int, policy);
        QFETCH(bool, ignored);
        QFETCH(QString, room);
        QFETCH(int, action);
        QFETCH(QString, after);
        QFETCH(QStringList, sent);
        QFETCH(QStringList, toasts);
        Cameras c;
        // arrange runs first because it sets its own policy. The row's policy then overrides it,
        // e.g. a viewer made under accept all then faces reject all.
        c.arrange(before);
        // Arrange may already have turned the camera on for "viewer" and "request", so cameraOn
        // runs only when it hasn't.
        if (camera && c.voice->camera() != VoiceController::CameraState::On)
            c.cameraOn();
        c.setPolicy(CameraPolicy(policy));
        if (ignored)
            c.ignoredIds.insert(kAmal);
        c.signal(kAmal, CameraAction(action), room);
        QCOMPARE(c.where(kAmal), after);
        QCOMPARE(c.sent, sent);
        QCOMPARE(c.toastTexts(), toasts);
    }

    void pruning_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("after");
        QTest::newRow("camera off: no more viewers") << "viewer"
                                                     << "camera off"
                                                     << "";
        QTest::newRow("camera off: no more requests") << "request"
                                                      << "camera off"
                                                      << "";
        QTest::newRow("a viewer leaves the room") << "viewer"
                                                  << "Amal leaves"
                                                  << "";
        QTest::newRow("an asker leaves the room") << "request"
                                                  << "Amal leaves"
                                                  << "";
        QTest::newRow("someone else leaving keeps the viewer") << "viewer"
                                                               << "Basel leaves"
                                                               << "viewers";
        QTest::newRow("voice drops: the camera is off") << "viewer"
                                                        << "hub down"
                                                        << "";
        QTest::newRow("the watched camera goes off") << "watching"
                                                     << "Amal's camera off"
                                                     << "";
        QTest::newRow("the awaited camera goes off") << "pending"
                                                     << "Amal's camera off"
                                                     << "";
        QTest::newRow("a camera back needs a new request") << "watching"
                                                           << "Amal's camera off and on"
                                                           << "";
        QTest::newRow("another camera going keeps the watched one") << "watching"
                                                                    << "Basel's camera off"
                                                                    << "watching";
    }
    // Basel's camera exists before arrange, so "Basel's camera off" has something to remove and
    // must leave Amal's state alone.
    void pruning() {
        QFETCH(QString, before);
        QFETCH(QString, event);
        QFETCH(QString, after);
        Cameras c;
        c.engine().addCamera(kBasel);
        c.arrange(before);
        if (event == "camera off") {
            c.cameraOff();
        } else if (event == "Amal leaves" || event == "Basel leaves") {
            const QString gone = event.startsWith("Amal") ? kAmal : kBasel;
            // Leaving the room is shown to the views by a member list without that person.
            c.people.removeIf([&gone](const MemberView& m) { return m.id == gone; });
            c.views->setMembers(c.people);
        } else if (event == "hub down") {
            // The hub going down drops voice, and the row expects viewers to go as they do when
            // the camera goes off.
            c.room.setHubConnected(false);
        } else if (event == "Amal's camera off") {
            c.engine().removeCamera(kAmal);
        } else if (event == "Amal's camera off and on") {
            // Amal's camera returning does not restore watching; the user must ask again.
            c.engine().removeCamera(kAmal);
            c.engine().addCamera(kAmal);
        } else if (event == "Basel's camera off") {
            c.engine().removeCamera(kBasel);
        }
        QCOMPARE(c.where(kAmal), after);
        // Pruning says nothing to anyone, and leaves no question behind.
        QCOMPARE(c.sent, QStringList());
        // Toasts are checked only when Amal ends up nowhere, since a kept viewer has no question
        // anyway.
        if (after.isEmpty())
            QCOMPARE(c.toastTexts(), QStringList());
    }

    void watchingAsksAndRollsBackWhenTheRequestFails() {
        Cameras c;
        c.engine().addCamera(kAmal);
        // Available needs a remote camera; Basel has none yet, so his reads Off.
        QCOMPARE(c.views->memberCamera(kAmal), MemberCamera::Available);
        QCOMPARE(c.views->memberCamera(kBasel), MemberCamera::Off);
        // The request is held pending so the state while it waits, and then its failure, can be
        // checked.
        c.sendNow = false;
        c.views->toggleWatching(kAmal);
        QCOMPARE(c.sent, QStringList{"REQUEST Amal"});
        QCOMPARE(c.views->memberCamera(kAmal), MemberCamera::Pending);
        // A failed send removes the pending entry and raises a toast titled "Couldn't ask to watch
        // the camera" with the error's message as description.
        c.sends.last().settle(
            std::unexpected(AppError::make(ErrorKind::Websocket, "The hub is reconnecting.")));
        QCOMPARE(c.where(kAmal), "");
        QCOMPARE(c.toastTexts(), QStringList{"Couldn't ask to watch the camera | The hub is reconnecting."});

        // An answer that came before the failure is rolled back too: the state now decides.
        c.views->watch(kAmal);
        // sendNow is still false, so this Accept lands while the request is unsettled. The later
        // failure still empties the maps.
        c.signal(kAmal, CameraAction::Accept);
        QCOMPARE(c.where(kAmal), "watching");
        c.sends.last().settle(std::unexpected(AppError::make(ErrorKind::Websocket, "Gone.")));
        QCOMPARE(c.where(kAmal), "");

        // Nothing to ask for: a member without a camera, or the user.
        c.sent.clear();
        // Basel has no camera and kMeId is the user, so neither watch sends anything.
        c.views->watch(kBasel);
        c.views->watch(kMeId);
        QCOMPARE(c.sent, QStringList());
    }

    void stoppingAndTheToggle() {
        Cameras c;
        c.engine().addCamera(kAmal);
        // The second toggle while pending withdraws and sends STOP, so the sequence yields
        // REQUEST, STOP, REQUEST, STOP.
        c.views->toggleWatching(kAmal);
        c.views->toggleWatching(kAmal); // withdraws while waiting
        QCOMPARE(c.where(kAmal), "");
        c.views->toggleWatching(kAmal);
        c.signal(kAmal, CameraAction::Accept);
        QCOMPARE(c.views->memberCamera(kAmal), MemberCamera::Watching);
        c.views->toggleWatching(kAmal);
        QCOMPARE(c.where(kAmal), "");
        QCOMPARE(c.sent, (QStringList{"REQUEST Amal", "STOP Amal", "REQUEST Amal", "STOP Amal"}));
        // A camera that is off toggles nothing.
        c.views->toggleWatching(kBasel);
        // Basel's camera is off, so the toggle sends nothing and the count stays at four.
        QCOMPARE(c.sent.size(), 4);
    }

    void answeringRequests() {
        Cameras c;
        c.arrange("request");
        // The question is the only toast. Its id is "camera-request-" plus the asker's id, it
        // stays until answered, and its action and cancel labels are Accept and Reject.
        const QModelIndex question = c.toasts.index(0);
        QCOMPARE(question.data(ToastQueue::IdRole).toString(), "camera-request-" + kAmal);
        QCOMPARE(question.data(ToastQueue::ActionLabelRole).toString(), "Accept");
        QCOMPARE(question.data(ToastQueue::CancelLabelRole).toString(), "Reject");
        QVERIFY(question.data(ToastQueue::StaysRole).toBool());
        // The question's Accept.
        c.toasts.choose(CameraViews::toastId(kAmal));
        QCOMPARE(c.where(kAmal), "viewers");
        QCOMPARE(c.sent, QStringList{"ACCEPT Amal"});
        QCOMPARE(c.names(*c.views->viewersModel()), QStringList{"Amal"});
        // The viewers model takes rank from the member list, so Amal stays Member.
        QCOMPARE(c.views->viewersModel()->people().first().rank, DisplayRank::Member);
        QCOMPARE(c.views->viewersTitle(), "Watching (1)");

        // Basel's question answered from the panel: the toast goes too.
        c.signal(kBasel, CameraAction::Request);
        QCOMPARE(c.names(*c.views->requestsModel()), QStringList{"Basel"});
        // Rejecting from the panel also removes Basel's question toast.
        c.views->reject(kBasel);
        QCOMPARE(c.where(kBasel), "");
        QCOMPARE(c.sent.last(), "REJECT Basel");
        QCOMPARE(c.toastTexts(), QStringList());

        // Withdrawn before the answer: the answer says nothing.
        c.signal(kBasel, CameraAction::Request);
        // Stop removes the request, so the later accept finds nothing to answer and sends nothing.
        c.signal(kBasel, CameraAction::Stop);
        c.sent.clear();
        c.views->accept(kBasel);
        QCOMPARE(c.sent, QStringList());
        QCOMPARE(c.where(kBasel), "");

        // The question's Reject.
        c.signal(kBasel, CameraAction::Request);
        // Declining the toast runs its cancel action, which sends REJECT.
        c.toasts.decline(CameraViews::toastId(kBasel));
        QCOMPARE(c.sent, QStringList{"REJECT Basel"});
    }

    void kickingAndIgnoring() {
        Cameras c;
        c.arrange("viewer");
        c.views->kick(kAmal);
        QCOMPARE(c.where(kAmal), "");
        QCOMPARE(c.sent, QStringList{"KICK Amal"});

        // Ignoring a viewer kicks it; ignoring an asker rejects it and the question goes.
        c.signal(kAmal, CameraAction::Request);
        c.setPolicy(CameraPolicy::Ask);
        c.signal(kBasel, CameraAction::Request);
        c.sent.clear();
        c.views->ignore(kAmal);
        c.views->ignore(kBasel);
        QCOMPARE(c.sent, (QStringList{"KICK Amal", "REJECT Basel"}));
        QCOMPARE(c.where(kAmal), "");
        QCOMPARE(c.where(kBasel), "");
        QCOMPARE(c.toastTexts(), QStringList());
        // Someone in neither list: nothing to say.
        c.views->ignore(kAmal);
        QCOMPARE(c.sent.size(), 2);
    }

    void theConnectionFollowsTheMaps() {
        Cameras c;
        c.engine().addCamera(kAmal);
        // Both values name the same member and track and differ only in the last flag.
        const ScriptedMediaClient::Subscription on{kAmal, "TR_cam_" + kAmal, true};
        const ScriptedMediaClient::Subscription off{kAmal, "TR_cam_" + kAmal, false};
        c.views->watch(kAmal);
        // Asking alone subscribes to nothing; the subscription waits for Accept.
        QVERIFY(!c.engine().subscriptions.contains(on));
        c.signal(kAmal, CameraAction::Accept);
        QCOMPARE(c.engine().subscriptions.last(), on);
        // Video is marked as arriving before stopping, so the unsubscribe happens while the track
        // is being received.
        c.engine().receiveCamera(kAmal);
        c.views->stopWatching(kAmal);
        QCOMPARE(c.engine().subscriptions.last(), off);
    }

    // The strip lists only watched cameras whose video arrives. Enlarging one marks it with a star
    // and drops the others to low quality; any other state keeps all at high.
    void theStripAndItsQuality() {
        Cameras c;
        c.engine().addCamera(kAmal);
        c.engine().addCamera(kBasel);
        c.views->watch(kAmal);
        c.views->watch(kBasel);
        // Watched under the name the owner's answer gives.
        c.views->receive(
            {.roomId = kRoomId, .fromId = kAmal, .fromName = "Amal R.", .action = CameraAction::Accept});
        c.signal(kBasel, CameraAction::Accept);
        // Only cameras whose video arrives show.
        QCOMPARE(c.names(*c.views->stripModel()), QStringList());
        c.engine().receiveCamera(kAmal);
        c.engine().receiveCamera(kBasel);
        QCOMPARE(c.names(*c.views->stripModel()), (QStringList{"Amal R.", "Basel"}));
        // Basel's Admin rank comes from the member list.
        QCOMPARE(c.views->stripModel()->people().at(1).rank, DisplayRank::Admin);
        QCOMPARE(c.engine().qualities.value(kAmal), media::VideoQuality::High);
        QCOMPARE(c.engine().qualities.value(kBasel), media::VideoQuality::High);

        c.views->toggleEnlarged(kAmal);
        QCOMPARE(c.views->enlarged(), kAmal);
        QCOMPARE(c.names(*c.views->stripModel()), (QStringList{"Amal R.*", "Basel"}));
        QCOMPARE(c.engine().qualities.value(kAmal), media::VideoQuality::High);
        QCOMPARE(c.engine().qualities.value(kBasel), media::VideoQuality::Low);

        // Toggling the enlarged camera again clears enlarged and restores high quality for the
        // rest.
        c.views->toggleEnlarged(kAmal);
        QCOMPARE(c.views->enlarged(), QString());
        QCOMPARE(c.engine().qualities.value(kBasel), media::VideoQuality::High);

        // The large one going leaves none large, and the rest sharp again.
        c.views->toggleEnlarged(kBasel);
        QCOMPARE(c.engine().qualities.value(kAmal), media::VideoQuality::Low);
        // Basel's video stopping while large clears enlarged and removes him from the strip, and
        // Amal returns to high quality.
        c.engine().receiveCamera(kBasel, false);
        QCOMPARE(c.views->enlarged(), QString());
        QCOMPARE(c.names(*c.views->stripModel()), QStringList{"Amal R."});
        QCOMPARE(c.engine().qualities.value(kAmal), media::VideoQuality::High);
    }

    void memberCameraTexts_data() {
        QTest::addColumn<int>("camera");
        QTest::addColumn<bool>("isMe");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("item");
        // The button and the menu item share text except while pending, and except for the user's
        // own camera, whose button reads "Camera".
        QTest::newRow("available") << int(MemberCamera::Available) << false << "Watch camera"
                                   << "Watch camera";
        QTest::newRow("pending") << int(MemberCamera::Pending) << false << "Watch camera"
                                 << "Waiting for approval…";
        QTest::newRow("watching") << int(MemberCamera::Watching) << false << "Stop watching"
                                  << "Stop watching";
        QTest::newRow("the user's own") << int(MemberCamera::Available) << true << "Camera"
                                        << "Watch camera";
    }
    void memberCameraTexts() {
        QFETCH(int, camera);
        QFETCH(bool, isMe);
        QFETCH(QString, button);
        QFETCH(QString, item);
        // The built-in translations in English are used, so the expected texts are the English
        // ones.
        Translator translator{Translations::builtIn()};
        translator.setLanguage(Language::En);
        QCOMPARE(translator.translate(cameraButtonKey(MemberCamera(camera), isMe)), button);
        QCOMPARE(translator.translate(cameraItemKey(MemberCamera(camera))), item);
    }

    void thePolicyIsAPersonalSetting() {
        Cameras c;
        QSignalSpy changed(c.views.get(), &CameraViews::policyChanged);
        // Ask is the policy before any change; its label is "Ask me".
        QCOMPARE(c.views->policyLabel(), "Ask me");
        c.views->setPolicyValue(int(CameraPolicy::AcceptAll));
        QCOMPARE(c.personal.settings().cameraPolicy, CameraPolicy::AcceptAll);
        QCOMPARE(c.views->policyLabel(), "Accept all");
        QVERIFY(!changed.isEmpty());
        // 7 is rejected and leaves the stored policy at accept all.
        c.views->setPolicyValue(7);
        QCOMPARE(c.personal.settings().cameraPolicy, CameraPolicy::AcceptAll);
    }

    void questionsGoWithTheViews() {
        Cameras c;
        c.arrange("request");
        QCOMPARE(c.toasts.count(), 1);
        // Destroying the views also removes the question toast they raised.
        c.views.reset();
        QCOMPARE(c.toasts.count(), 0);
    }
};

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(CameraViewsTest)
#include "tst_camera_views.moc"
