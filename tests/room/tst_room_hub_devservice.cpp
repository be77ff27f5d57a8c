// SPDX-License-Identifier: MIT
// The room hub against the local service's real hub and REST API, in-process, on the service's
// hand-driven clock.
#include "../foundation/hub/HubTestSupport.h"
#include "DevserviceWindow.h"
#include "ServiceFixture.h"
#include "foundation/http/HttpClient.h"
#include "foundation/i18n/Translator.h"
#include "foundation/query/QueryCache.h"
#include "foundation/storage/SecureStorage.h"
#include "room/hub/RoomHub.h"
#include "room/session/RoomSessionStore.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

using namespace tarnwick;
using namespace tarnwick::test;
using devservice::test::ServiceFixture;
using namespace std::chrono_literals;

namespace {

// A plain style shared by the lines these tests send themselves; no check compares it with what
// comes back, only the echo with the reply.
const ChatTextStyle kStyle{.bold = false, .color = QString(), .size = 14};

} // namespace

// Each test builds a fresh in-process service in init and drops it in cleanup, so joins, sessions,
// hub connections and the hand-driven clock never carry over from one test to the next.
class RoomHubDevserviceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ServiceFixture> f;

    // Paths under the demo room, with rest starting at its slash: "/leave" gives
    // "/rooms/<id>/leave". The id is written without braces, which QUuid::toString would otherwise
    // add.
    QString roomPath(const QString& rest) const {
        return QStringLiteral("/rooms/%1%2")
            .arg(devservice::demo::rooms::riyadh.toString(QUuid::WithoutBraces), rest);
    }
    // Connected, with the list loaded, and the load that follows the connection done too: a load
    // still on its way could bring someone who joins next before their hub event does.
    static bool enter(Window& window) {
        window->start();
        return QTest::qWaitFor(
            [&] {
                // All three must hold at the same poll; lists(meId) shows the loaded list already
                // has the user's own entry.
                return window->status() == RoomHub::Status::Connected && window.lists(window.store.meId()) &&
                       !window->loadingParticipants();
            },
            kHubNetworkWaitMs);
    }

private slots:
    void init() { f = std::make_unique<ServiceFixture>(); }
    // Resetting here tears the service and its hub down before the next init, rather than leaving
    // it alive until init replaces it.
    void cleanup() { f.reset(); }

    void connectsLoadsAndFollowsOthers() {
        Window alpha(*f, f->joinGuest(QStringLiteral("Alpha")));
        // The spy exists before enter, so it counts every status change from the start; the check
        // below expects exactly one, the move to Connected.
        QSignalSpy statuses(alpha.hub.get(), &RoomHub::statusChanged);
        QVERIFY(enter(alpha));
        // These three come separately after the connection, so they are polled rather than checked
        // once.
        QTRY_VERIFY_WITH_TIMEOUT(alpha->voiceSettings() && alpha->lockStatus() && alpha->roomSettings(),
                                 kHubNetworkWaitMs);
        QCOMPARE(statuses.size(), 1);
        QVERIFY(!alpha->hasEnded());

        // Someone else joins by REST, then connects.
        std::vector<std::pair<QString, bool>> joined;
        // The hub as context ties the connection to the hub's lifetime; the lambda fills a local
        // that lives as long as the window.
        QObject::connect(alpha.hub.get(), &RoomHub::hubRoomJoined, alpha.hub.get(),
                         [&](const Participant& p, bool newcomer) { joined.emplace_back(p.id, newcomer); });
        const QJsonObject bravoJoin = f->joinGuest(QStringLiteral("Bravo"));
        const QString bravoId = ServiceFixture::idOf(bravoJoin);
        // Bravo has only joined by REST, not connected to the hub, yet the event already reaches
        // Alpha.
        QTRY_COMPARE_WITH_TIMEOUT(joined.size(), 1u, kHubNetworkWaitMs);
        QCOMPARE(joined.front().first, bravoId);
        QVERIFY(joined.front().second); // a newcomer
        QVERIFY(alpha.lists(bravoId));
        // Bravo uses a bare HubClient on WebSockets only and on the fixture's clock, pointed at
        // the same hub address Alpha derives from the service base.
        HubClient bravo(hubOptions(alpha->hubAddress(QUrl(f->base())), ServiceFixture::tokenOf(bravoJoin),
                                   {HubTransportType::WebSockets}),
                        f->clock);
        QVERIFY(settled(bravo->start())->has_value());

        // Their line reaches this window.
        std::vector<ChatMessage> lines;
        QObject::connect(alpha.hub.get(), &RoomHub::hubRoomMessage, alpha.hub.get(),
                         [&](const ChatMessage& m) { lines.push_back(m); });
        // A style unlike kStyle, so the comparison below shows the sent style arrives rather than
        // some default.
        const QJsonObject line{{"text", "Hello from Bravo"},
                               {"style", QJsonObject{{"bold", true}, {"color", "#00ff00"}, {"size", 18}}}};
        QVERIFY(settled(bravo->invoke(QStringLiteral("SendMessage"), {line}))->has_value());
        QTRY_COMPARE_WITH_TIMEOUT(lines.size(), 1u, kHubNetworkWaitMs);
        const ChatMessage heard = lines.front();
        QCOMPARE(heard.sender.id, bravoId);
        QCOMPARE(heard.style, (ChatTextStyle{.bold = true, .color = "#00ff00", .size = 18}));

        // They leave.
        std::vector<std::pair<QString, std::optional<Participant>>> left;
        QObject::connect(alpha.hub.get(), &RoomHub::hubRoomLeft, alpha.hub.get(),
                         [&](const QString& id, const std::optional<Participant>& listed) {
                             left.emplace_back(id, listed);
                         });
        // Dividing by 100 accepts any 2xx reply.
        QCOMPARE(f->api("POST", roomPath("/leave"), {}, ServiceFixture::tokenOf(bravoJoin)).status / 100, 2);
        QTRY_COMPARE_WITH_TIMEOUT(left.size(), 1u, kHubNetworkWaitMs);
        QCOMPARE(left.front().first, bravoId);
        // The event carries the participant as the list had them before removal, so the name is
        // still known even though the list no longer holds them.
        QVERIFY(left.front().second.has_value());
        QCOMPARE(left.front().second->name, QStringLiteral("Bravo"));
        QVERIFY(!alpha.lists(bravoId));
        // Stopped here, while the fixture's service is still alive.
        bravo->stop();
    }

    void chatRoundTrip() {
        Window alpha(*f, f->joinGuest(QStringLiteral("Alpha")));
        QVERIFY(enter(alpha));
        std::vector<ChatMessage> lines;
        QObject::connect(alpha.hub.get(), &RoomHub::hubRoomMessage, alpha.hub.get(),
                         [&](const ChatMessage& m) { lines.push_back(m); });
        // Non-Latin text, so the round trip also covers characters outside ASCII.
        const auto reply = settled(alpha->sendMessage(QStringLiteral("مرحبا"), kStyle));
        QVERIFY(reply && reply->has_value());
        const ChatMessage& sent = **reply;
        QCOMPARE(sent.text, QStringLiteral("مرحبا"));
        QCOMPARE(sent.sender.id, alpha.store.meId());
        // Compared lower-cased, so a difference only in letter case between the two forms of the
        // room id does not fail it.
        QCOMPARE(sent.roomId.toLower(), alpha->roomId().toLower());
        QTRY_COMPARE_WITH_TIMEOUT(lines.size(), 1u, kHubNetworkWaitMs);
        // The echo that reaches the sender equals the reply to the send, field for field.
        QCOMPARE(lines.front(), sent);

        // A refusal carries the service's code and its message.
        const auto refused = settled(alpha->sendPrivate(alpha.store.meId(), QString(), kStyle));
        QVERIFY(refused && !refused->has_value());
        // Not the code the hub uses for a lost connection, so the error came from the service
        // itself.
        QVERIFY(refused->error().codeText() != QStringLiteral("CONNECTION_LOST"));
        QVERIFY(!refused->error().message.isEmpty());
        QCOMPARE(alpha->status(), RoomHub::Status::Connected);
    }

    void aKickEndsTheSessionOnce() {
        Window alpha(*f, f->joinGuest(QStringLiteral("Alpha")));
        QVERIFY(enter(alpha));
        const QJsonObject root{
            {"mode", "ROOT"}, {"username", "root"}, {"password", "rootpass1"}, {"roomPassword", "roompass1"}};
        // Joining with ROOT credentials gives a token allowed to kick.
        const QString rootToken = ServiceFixture::tokenOf(f->joinAs(root));
        QVERIFY(!rootToken.isEmpty());

        QSignalSpy ended(alpha.hub.get(), &RoomHub::ended);
        const auto kicked =
            f->api("POST", roomPath("/participants/" + alpha.store.meId() + "/kick"), {}, rootToken);
        QCOMPARE(kicked.status / 100, 2);
        // Closed is reached without passing through reconnecting attempts the test would have to
        // drive.
        QTRY_COMPARE_WITH_TIMEOUT(alpha->status(), RoomHub::Status::Closed, kHubNetworkWaitMs);
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended.front().front().toString(), QStringLiteral("KICKED"));
        // Nothing more, however long one waits.
        f->clock.advance(120s);
        QTest::qWait(50);
        QCOMPARE(ended.size(), 1);
    }

    void aDropReconnectsAndSendsPresenceAgain() {
        Window alpha(*f, f->joinGuest(QStringLiteral("Alpha")));
        QVERIFY(enter(alpha));
        const QString me = alpha.store.meId();
        int statusEchoes = 0;
        int speakerEchoes = 0;
        // Each counter counts only the user's own echo with the exact value set, so it rises once
        // for every time that presence is sent.
        QObject::connect(alpha.hub.get(), &RoomHub::hubParticipantStatusChanged, alpha.hub.get(),
                         [&](const ParticipantStatusChangedEvent& e) {
                             if (e.participantId == me && e.status == PresenceStatus::Away)
                                 ++statusEchoes;
                         });
        QObject::connect(alpha.hub.get(), &RoomHub::hubParticipantSpeakerMuted, alpha.hub.get(),
                         [&](const ParticipantSpeakerMutedEvent& e) {
                             if (e.participantId == me && e.muted)
                                 ++speakerEchoes;
                         });

        // While connected a change goes out at once, and the own entry follows without waiting.
        alpha.store.setStatus(PresenceStatus::Away);
        QCOMPARE(alpha.me()->status, PresenceStatus::Away);
        alpha.store.setSpeakerMuted(true);
        QVERIFY(alpha.me()->isSpeakerMuted);
        QTRY_VERIFY_WITH_TIMEOUT(statusEchoes == 1 && speakerEchoes == 1, kHubNetworkWaitMs);

        // Created before the drop, so the reload that follows the reconnection is counted.
        QSignalSpy reloads(alpha.hub->participantModel(), &QAbstractItemModel::modelReset);
        // The service closes the user's hub connections and reports how many it closed; one means
        // Alpha held exactly one.
        QCOMPARE(f->service.hub().drop(QUuid(me)), 1);
        QTRY_COMPARE_WITH_TIMEOUT(alpha->status(), RoomHub::Status::Reconnecting, kHubNetworkWaitMs);

        // Nothing is sent while reconnecting.
        const Watched<ChatMessage> refused(alpha->sendMessage(QStringLiteral("lost"), kStyle));
        // Already done before any clock advance or wait: the refusal comes from the hub without
        // touching the network.
        QVERIFY(refused.done());
        QCOMPARE(refused.outcome().error().codeText(), QStringLiteral("CONNECTION_LOST"));
        QCOMPARE(refused.outcome().error().message,
                 QStringLiteral("Lost the connection to the room. Join again."));

        // The first attempt waits 0 ms.
        f->clock.advance(0ms);
        QTRY_COMPARE_WITH_TIMEOUT(alpha->status(), RoomHub::Status::Connected, kHubNetworkWaitMs);
        // Both counts reaching 2 shows presence went out again after reconnecting, with the values
        // still held by the session store.
        QTRY_VERIFY_WITH_TIMEOUT(statusEchoes == 2 && speakerEchoes == 2, kHubNetworkWaitMs);
        // One model reset: the participant list is reloaded once after the reconnection.
        QTRY_COMPARE_WITH_TIMEOUT(reloads.size(), 1, kHubNetworkWaitMs);
        QCOMPARE(alpha.me()->status, PresenceStatus::Away);
        QVERIFY(alpha.me()->isSpeakerMuted);
        QVERIFY(!alpha->hasEnded());
        const auto reply = settled(alpha->sendMessage(QStringLiteral("back"), kStyle));
        // A send succeeds again once connected.
        QVERIFY(reply && reply->has_value());
    }

    void reconnectionThatRunsOutEndsTheSession() {
        const QJsonObject joined = f->joinGuest(QStringLiteral("Alpha"));
        Window alpha(*f, joined);
        QVERIFY(enter(alpha));
        QSignalSpy ended(alpha.hub.get(), &RoomHub::ended);
        // Dropping alone would let the next attempt succeed; the leave below is what makes every
        // later attempt fail.
        QCOMPARE(f->service.hub().drop(QUuid(alpha.store.meId())), 1);
        QTRY_COMPARE_WITH_TIMEOUT(alpha->status(), RoomHub::Status::Reconnecting, kHubNetworkWaitMs);
        // The session is gone on the service's side, so every attempt is refused.
        QCOMPARE(f->api("POST", roomPath("/leave"), {}, ServiceFixture::tokenOf(joined)).status / 100, 2);
        // Six attempts over 62 s of waits; each refusal needs the network to arrive.
        for (int second = 0; second < 120 && ended.isEmpty(); ++second) {
            // One second at a time, up to 120, well past the waits the attempts need; after each
            // step up to 40 ms of real time lets a refusal arrive, and the loop stops as soon as
            // ended fires.
            f->clock.advance(1s);
            (void)QTest::qWaitFor([&] { return !ended.isEmpty(); }, 40);
        }
        // The session ends once, after the attempts run out, with the lost-connection reason.
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended.front().front().toString(), QStringLiteral("CONNECTION_LOST"));
        QCOMPARE(alpha->status(), RoomHub::Status::Closed);
    }

    void aStartThatFailsEndsTheSession() {
        // The join itself is real; only the token given to the window is replaced, so the hub's
        // start is refused.
        QJsonObject joined = f->joinGuest(QStringLiteral("Alpha"));
        joined.insert("sessionToken", "not-a-session");
        Window alpha(*f, joined);
        QSignalSpy ended(alpha.hub.get(), &RoomHub::ended);
        // start is called directly, since enter would wait for a Connected that never comes.
        alpha->start();
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, kHubNetworkWaitMs);
        QCOMPARE(ended.front().front().toString(), QStringLiteral("CONNECTION_LOST"));
        QCOMPARE(alpha->status(), RoomHub::Status::Closed);
        // A failed start ends the session at once, with no reconnecting.
        QVERIFY(alpha->hasEnded());
    }
};

QTEST_GUILESS_MAIN(RoomHubDevserviceTest)
#include "tst_room_hub_devservice.moc"
