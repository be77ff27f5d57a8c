// SPDX-License-Identifier: MIT
// The room hub's state and events, fed straight to its event handlers, with REST loads answered by
// a scripted server on a hand-driven clock.
#include "../foundation/hub/HubTestSupport.h"
#include "LogCapture.h"
#include "RoomFixture.h"
#include "foundation/query/QueryCache.h"
#include "room/hub/RoomHub.h"
#include "room/records/Avatars.h"
#include "room/session/RoomSessionStore.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonObject>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QTest>

using namespace tarnwick;
using namespace std::chrono_literals;
using test::identity;
using test::kMeId;
using test::kRoomId;
using test::participant;
using test::ScriptedReply;
using test::withRoom;

namespace {

// An id other than kRoomId. It is swapped into payloads to check that events for another room are
// dropped.
const QString kOtherRoom = QStringLiteral("0b9a5c1d-2e3f-4a5b-8c6d-7e8f9a0b1c2d");
// Fixed ids in UUID form. The decoders reject ids that are not UUIDs, as the "joined: bad id" row
// shows, so test people and objects need well-formed ones.
const QString kAmal = QStringLiteral("a1a1a1a1-1111-4111-8111-111111111111");
const QString kBasel = QStringLiteral("b2b2b2b2-2222-4222-9222-222222222222");
const QString kCyrus = QStringLiteral("c3c3c3c3-3333-4333-a333-333333333333");
const QString kMessage = QStringLiteral("d4d4d4d4-4444-4444-b444-444444444444");
const QString kVote = QStringLiteral("e5e5e5e5-5555-4555-8555-555555555555");
const QString kTime = test::kEventTime;

// The clock starts here, so that a time of 0 lies in the past.
constexpr qint64 kNow = 1'000'000;
// The epoch, which lies before kNow, so a mute ending then has already run out.
const QString kPast = QStringLiteral("1970-01-01T00:00:00Z");
const QString kLater = QStringLiteral("1970-01-01T01:00:00Z"); // 3600000 ms

// A chat line in this room from Amal, with a bold red 16-point style. imageId defaults to JSON
// null. It is also the base for the PrivateMessage row and the lenient picture test.
QJsonObject chatLine(const QJsonValue& imageId = QJsonValue::Null) {
    return QJsonObject{{"id", kMessage},
                       {"roomId", kRoomId},
                       {"sender", identity(kAmal, "Amal")},
                       {"text", "hello"},
                       {"style", QJsonObject{{"bold", true}, {"color", "#ff0000"}, {"size", 16}}},
                       {"sentAt", kTime},
                       {"imageId", imageId}};
}

// A vote on Amal's request in this room with two options. The VoteFinished row reuses it with
// startedAt replaced by counts and finishedAt.
QJsonObject voteJson() {
    return withRoom({{"id", kVote},
                     {"requestedBy", identity(kAmal, "Amal")},
                     {"question", "Tea?"},
                     {"options", QJsonArray{"Yes", "No"}},
                     {"adminsOnly", false},
                     {"startedAt", kTime}});
}

// The signal of the hub with that name.
QMetaMethod hubSignal(const QByteArray& name) {
    // Searches only the methods RoomHub declares itself, from methodOffset() on, and matches by
    // name. If nothing matches, an empty QMetaMethod comes back, which makes a QSignalSpy on it
    // invalid.
    const QMetaObject& meta = RoomHub::staticMetaObject;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        if (meta.method(i).methodType() == QMetaMethod::Signal && meta.method(i).name() == name)
            return meta.method(i);
    }
    return {};
}

// One hub over a fake clock and a scripted HTTP server. The clock is moved to kNow and the room
// entered before the hub is built, because the hub takes the session, clock and scheduler from its
// context. A QAbstractItemModelTester watches the participant model for the hub's whole life and
// fails the running test on any breach of the model contract.
struct Hub {
    test::HttpParts parts;
    // Built from parts.time, so it must be declared after parts, since member order is
    // initialisation order.
    RoomSessionStore store{parts.time};
    QueryCache cache{parts.time, parts.time};
    std::unique_ptr<RoomHub> hub;
    std::unique_ptr<QAbstractItemModelTester> tester;

    Hub() {
        // Moves the fake clock from zero to kNow, so that times at the epoch lie in the past.
        parts.time.advance(std::chrono::milliseconds(kNow));
        // The session expires one hour after kNow. The 3 reappears as the own row's avatar index
        // in eventsKeepTheParticipantListAndItsModel.
        store.enterRoom(test::joinResponse(kNow + 3'600'000), 3);
        hub = std::make_unique<RoomHub>(RoomHubContext{
            .session = store,
            .http = parts.http,
            .queries = cache,
            .scheduler = parts.time,
            .clock = parts.time,
            .translator = parts.translator,
            .apiBaseUrl = parts.server.baseUrl(),
        });
        // Attached last, once the hub exists.
        tester = std::make_unique<QAbstractItemModelTester>(
            hub->participantModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }

    // The key the scripted server matches requests on. For example, route("GET", "/lock") gives
    // "GET /rooms/" followed by kRoomId and "/lock".
    QString route(const QString& method, const QString& rest) const {
        return method + QStringLiteral(" /rooms/") + kRoomId + rest;
    }
    void answerParticipants(const QJsonArray& list) {
        // Queues one 200 reply for the participants route. aReloadInFlightDoesNotUndoAnEvent
        // queues two and expects the hub's requests to receive them in that order.
        parts.server.enqueue(route("GET", "/participants"), ScriptedReply::json(200, list));
    }
    // Loads the list as the service gives it, and waits for it.
    bool load(const QJsonArray& list) {
        answerParticipants(list);
        // The spy exists before the reload starts, so an emission during the call is not missed.
        // wait() gives false if none comes within 5 s.
        QSignalSpy loaded(hub.get(), &RoomHub::participantsChanged);
        hub->reloadParticipants();
        return loaded.wait(5000);
    }
    void event(const QString& name, const QJsonValue& payload) {
        // Events arrive as a JSON array of arguments, and every event here carries a single
        // payload.
        hub->handleEvent(name, QJsonArray{payload});
    }

    QStringList ids() const {
        QStringList out;
        // participants() is an optional, so an unloaded list yields an empty QStringList here.
        if (hub->participants()) {
            for (const Participant& p : *hub->participants())
                out << p.id;
        }
        return out;
    }
    const Participant* find(const QString& id) const {
        // Unlike ids(), this needs the list to be loaded: value() on an empty optional throws. The
        // returned pointer points into the hub's list.
        for (const Participant& p : hub->participants().value())
            if (p.id == id)
                return &p;
        return nullptr;
    }
    // The model's ids in row order.
    QStringList rows() const {
        QStringList out;
        const auto* model = hub->participantModel();
        // Reads IdRole through the model, so this is the displayed order, which the tests expect
        // to be by rank and then name.
        for (int row = 0; row < model->rowCount(); ++row)
            out << model->data(model->index(row), ParticipantListModel::IdRole).toString();
        return out;
    }
};

} // namespace

// Each test builds one or two Hub fixtures, feeds events straight to handleEvent, and answers REST
// loads from the scripted server. Time moves only when a test advances parts.time. That lets
// typing marks and timed mutes be checked to the millisecond, and lets teardown be checked for
// leaving no timer pending.
class RoomHubTest : public QObject {
    Q_OBJECT

private slots:
    void theAddressIsTheOriginOfTheApi_data() {
        QTest::addColumn<QUrl>("base");
        QTest::addColumn<QUrl>("hub");
        QTest::newRow("path dropped")
            << QUrl("https://api.example.com/api/v1") << QUrl("https://api.example.com/hub/rooms");
        QTest::newRow("port kept") << QUrl("http://127.0.0.1:5080/api/v1/")
                                   << QUrl("http://127.0.0.1:5080/hub/rooms");
        QTest::newRow("query dropped")
            << QUrl("https://h.example:8443/x?y=1") << QUrl("https://h.example:8443/hub/rooms");
    }
    void theAddressIsTheOriginOfTheApi() {
        QFETCH(QUrl, base);
        QFETCH(QUrl, hub);
        QCOMPARE(RoomHub::hubAddress(base), hub);
    }

    // One row per event with a valid payload and the RoomHub signal it should raise. There are 28
    // rows, matching the size check in the test, so every name the hub listens for is covered.
    void everyEventReachesTheScreenOnlyForItsRoom_data() {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QJsonObject>("payload");
        QTest::addColumn<QByteArray>("signal");
        const QJsonObject person{{"participantId", kAmal}};
        const auto row = [](const QString& event, const QJsonObject& payload, const QByteArray& signal) {
            // The event name doubles as the row name.
            QTest::newRow(qPrintable(event)) << event << payload << signal;
        };
        row("RoomJoined", withRoom({{"participant", participant(kAmal, "Amal")}}), "hubRoomJoined");
        row("RoomLeft", withRoom(person), "hubRoomLeft");
        row("RoomMessage", chatLine(), "hubRoomMessage");
        row("RoomBroadcast",
            withRoom({{"id", kMessage},
                      {"sender", identity(kAmal, "Amal")},
                      {"message", "Hi"},
                      {"sentAt", kTime}}),
            "hubRoomBroadcast");
        row("ParticipantMuted", withRoom({{"participantId", kAmal}, {"until", QJsonValue::Null}}),
            "hubParticipantMuted");
        row("ParticipantUnmuted", withRoom(person), "hubParticipantUnmuted");
        row("RoomLockChanged", withRoom({{"locked", true}}), "hubRoomLockChanged");
        row("EntryKnocksChanged", withRoom({{"count", 2}}), "hubEntryKnocksChanged");
        row("VoiceSettingsChanged",
            withRoom({{"maxSpeakers", 3}, {"micMode", "HAND_RAISE"}, {"maxCameras", QJsonValue::Null}}),
            "hubVoiceSettingsChanged");
        row("HandRaised", withRoom({{"participantId", kAmal}, {"raisedAt", kTime}}), "hubHandRaised");
        row("HandLowered", withRoom(person), "hubHandLowered");
        row("SpeakersChanged", withRoom({{"speakers", QJsonArray{kAmal}}}), "hubSpeakersChanged");
        row("MicGranted", withRoom(person), "hubMicGranted");
        row("MicRevoked", withRoom(person), "hubMicRevoked");
        row("ParticipantStatusChanged", withRoom({{"participantId", kAmal}, {"status", "BUSY"}}),
            "hubParticipantStatusChanged");
        row("RoomSettingsChanged", withRoom({{"changedBy", QJsonValue::Null}}), "hubRoomSettingsChanged");
        row("ChatCleared", withRoom({{"by", "Amal"}}), "hubChatCleared");
        row("MessageDeleted", withRoom({{"messageId", kMessage}}), "hubMessageDeleted");
        row("ParticipantSpeakerMuted", withRoom({{"participantId", kAmal}, {"muted", true}}),
            "hubParticipantSpeakerMuted");
        row("ParticipantTyping", withRoom({{"participantId", kAmal}, {"typing", true}}),
            "hubParticipantTyping");
        QJsonObject privateLine = chatLine();
        privateLine.insert("toId", kMeId);
        // A chat line addressed to me through toId.
        row("PrivateMessage", privateLine, "hubPrivateMessage");
        row("CameraViewSignal", withRoom({{"fromId", kAmal}, {"fromName", "Amal"}, {"action", "REQUEST"}}),
            "hubCameraViewSignal");
        row("VoteStarted", voteJson(), "hubVoteStarted");
        row("VoteTallied", withRoom({{"voteId", kVote}, {"counts", QJsonArray{1, 0}}}), "hubVoteTallied");
        QJsonObject finished = voteJson();
        finished.remove("startedAt");
        finished.insert("counts", QJsonArray{2, 1});
        finished.insert("finishedAt", kTime);
        row("VoteFinished", finished, "hubVoteFinished");
        row("VoteCancelled", withRoom({{"voteId", kVote}}), "hubVoteCancelled");
        row("WarningReceived", withRoom({{"by", "Amal"}, {"message", "Calm down"}, {"sentAt", kTime}}),
            "hubWarningReceived");
        // Error is the only payload without a roomId, so the copy for the other room passes it
        // through unchanged.
        row("Error", QJsonObject{{"code", "KICKED"}, {"message", "Kicked"}}, "hubError");
    }
    void everyEventReachesTheScreenOnlyForItsRoom() {
        QFETCH(QString, event);
        QFETCH(QJsonObject, payload);
        QFETCH(QByteArray, signal);
        QCOMPARE(RoomHub::eventNames().size(), 28);
        QVERIFY(RoomHub::eventNames().contains(event));
        // Started before either hub, so it catches records from both.
        test::LogCapture log;

        // Another room's event is dropped; an Error names no room and always counts.
        Hub other;
        QSignalSpy otherSpy(other.hub.get(), hubSignal(signal));
        QJsonObject elsewhere = payload;
        if (elsewhere.contains("roomId"))
            elsewhere.insert("roomId", kOtherRoom);
        other.event(event, elsewhere);
        // 1 for Error, which names no room, and 0 for every room-bound event.
        QCOMPARE(otherSpy.size(), event == u"Error" ? 1 : 0);

        Hub h;
        QSignalSpy spy(h.hub.get(), hubSignal(signal));
        QVERIFY(spy.isValid());
        h.event(event, payload);
        QCOMPARE(spy.size(), 1);
        // A valid payload must decode and be handled without any log record.
        QVERIFY2(log.records().empty(), qPrintable(log.lines().join('\n')));
    }

    // Each row breaks one field and names the path the decoder must report. For example, a tally
    // of -1 is reported at counts.0, the first array element. A missing roomId is reported as
    // roomId, and a payload that is not an object as "_".
    void malformedPayloadsAreLoggedAndDropped_data() {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QJsonValue>("payload");
        QTest::addColumn<QString>("path");
        QTest::newRow("joined: bad id")
            << "RoomJoined" << QJsonValue(withRoom({{"participant", participant("nope", "Amal")}}))
            << "participant.id";
        QJsonObject noSender = chatLine();
        noSender.remove("sender");
        QTest::newRow("message: no sender") << "RoomMessage" << QJsonValue(noSender) << "sender";
        QTest::newRow("muted: no until")
            << "ParticipantMuted" << QJsonValue(withRoom({{"participantId", kAmal}})) << "until";
        QTest::newRow("speakers: not a list")
            << "SpeakersChanged" << QJsonValue(withRoom({{"speakers", kAmal}})) << "speakers";
        QTest::newRow("tally: negative")
            << "VoteTallied" << QJsonValue(withRoom({{"voteId", kVote}, {"counts", QJsonArray{-1}}}))
            << "counts.0";
        QTest::newRow("voice: unknown mode")
            << "VoiceSettingsChanged"
            << QJsonValue(withRoom({{"maxSpeakers", 1}, {"micMode", "LOUD"}, {"maxCameras", 1}}))
            << "micMode";
        QTest::newRow("error: not an object") << "Error" << QJsonValue("KICKED") << "_";
        QTest::newRow("left: no room")
            << "RoomLeft" << QJsonValue(QJsonObject{{"participantId", kAmal}}) << "roomId";
    }
    void malformedPayloadsAreLoggedAndDropped() {
        QFETCH(QString, event);
        QFETCH(QJsonValue, payload);
        QFETCH(QString, path);
        Hub h;
        // A loaded list lets each row show that a dropped event leaves it exactly as it was.
        QVERIFY(h.load({participant(kAmal, "Amal")}));
        test::LogCapture log;
        QSignalSpy participants(h.hub.get(), &RoomHub::participantsChanged);
        QSignalSpy ended(h.hub.get(), &RoomHub::ended);
        h.event(event, payload);
        QCOMPARE(participants.size(), 0);
        QCOMPARE(ended.size(), 0);
        QCOMPARE(h.ids(), QStringList{kAmal});
        // Exactly one error record per dropped event, in the room-hub scope. Its context is an
        // array of problems, each with a path.
        QCOMPARE(log.records().size(), 1u);
        const LogRecord& line = log.records().front();
        QCOMPARE(line.level, LogLevel::Error);
        QCOMPARE(line.scope, QStringLiteral("room-hub"));
        QCOMPARE(line.message, QStringLiteral("Ignoring malformed %1 event").arg(event));
        QVERIFY(line.context.has_value());
        QStringList paths;
        for (const QJsonValue& problem : line.context->toArray())
            paths << problem.toObject().value("path").toString();
        QVERIFY2(paths.contains(path), qPrintable(paths.join(", ")));
    }

    void eventsKeepTheParticipantListAndItsModel() {
        Hub h;
        // Before the list is loaded, a join is announced but not listed.
        QSignalSpy joined(h.hub.get(), &RoomHub::hubRoomJoined);
        h.event("RoomJoined", withRoom({{"participant", participant(kCyrus, "Cyrus")}}));
        QVERIFY(!h.hub->participantsLoaded());
        // The second argument of hubRoomJoined tells whether the person is new. Before the list is
        // loaded, a join counts as new.
        QCOMPARE(joined.takeFirst().at(1).toBool(), true);

        // Layla is me, a master flagged as master girl, so she sorts above the admin.
        QVERIFY(h.load({participant(kBasel, "basel"), participant(kAmal, "Amal", "ADMIN"),
                        participant(kMeId, "Layla", "MASTER", {{"isMasterGirl", true}})}));
        // Rank order first (master girl, admin, guest), then the name.
        QCOMPARE(h.rows(), (QStringList{kMeId, kAmal, kBasel}));
        // From here on the model must change row by row. The final check expects exactly one
        // reset, from the last reload.
        QSignalSpy reset(h.hub->participantModel(), &QAbstractItemModel::modelReset);

        // A join of someone listed changes nothing and is no newcomer.
        QSignalSpy changed(h.hub.get(), &RoomHub::participantsChanged);
        h.event("RoomJoined", withRoom({{"participant", participant(kAmal, "Amal (again)", "ADMIN")}}));
        QCOMPARE(joined.takeFirst().at(1).toBool(), false);
        QCOMPARE(changed.size(), 0);
        // The listed entry is kept as it was, and the duplicate join's new name is ignored.
        QCOMPARE(h.find(kAmal)->name, QStringLiteral("Amal"));

        h.event("RoomJoined", withRoom({{"participant", participant(kCyrus, "Cyrus")}}));
        QCOMPARE(joined.takeFirst().at(1).toBool(), true);
        // "basel" sorts before "Cyrus", so names compare without regard to case; in plain
        // code-point order, 'C' would come first.
        QCOMPARE(h.rows(), (QStringList{kMeId, kAmal, kBasel, kCyrus}));

        // A leave of someone unlisted removes nothing and names nobody.
        std::vector<std::optional<Participant>> left;
        // The hub is the connection's context, so the lambda is disconnected when the hub is
        // destroyed. It records the listed participant each leave carries.
        QObject::connect(
            h.hub.get(), &RoomHub::hubRoomLeft, h.hub.get(),
            [&](const QString&, const std::optional<Participant>& listed) { left.push_back(listed); });
        // kVote is used as a participant id that nobody has.
        h.event("RoomLeft", withRoom({{"participantId", kVote}}));
        QCOMPARE(left.size(), 1u);
        QVERIFY(!left.back().has_value());
        QCOMPARE(h.ids().size(), 4);
        h.event("RoomLeft", withRoom({{"participantId", kBasel}}));
        QCOMPARE(left.size(), 2u);
        QVERIFY(left.back().has_value());
        QCOMPARE(left.back()->name, QStringLiteral("basel"));
        QCOMPARE(h.rows(), (QStringList{kMeId, kAmal, kCyrus}));

        h.event("HandRaised", withRoom({{"participantId", kCyrus}, {"raisedAt", kTime}}));
        QCOMPARE(h.find(kCyrus)->handRaisedAt, parseTimestamp(kTime));
        const auto* model = h.hub->participantModel();
        // With Basel gone, Cyrus is row 2.
        QCOMPARE(model->data(model->index(2), ParticipantListModel::HandRaisedRole).toBool(), true);
        h.event("HandLowered", withRoom({{"participantId", kCyrus}}));
        QVERIFY(!h.find(kCyrus)->handRaisedAt);

        h.event("SpeakersChanged", withRoom({{"speakers", QJsonArray{kAmal, kCyrus}}}));
        QVERIFY(h.find(kAmal)->isSpeaker && h.find(kCyrus)->isSpeaker && !h.find(kMeId)->isSpeaker);
        // The speaker list is replaced whole, not merged, so Amal loses the flag.
        h.event("SpeakersChanged", withRoom({{"speakers", QJsonArray{kCyrus}}}));
        QVERIFY(!h.find(kAmal)->isSpeaker && h.find(kCyrus)->isSpeaker);

        // An unknown status reads as available.
        h.event("ParticipantStatusChanged", withRoom({{"participantId", kAmal}, {"status", "BUSY"}}));
        QCOMPARE(h.find(kAmal)->status, PresenceStatus::Busy);
        h.event("ParticipantStatusChanged", withRoom({{"participantId", kAmal}, {"status", "DANCING"}}));
        QCOMPARE(h.find(kAmal)->status, PresenceStatus::Available);

        h.event("ParticipantSpeakerMuted", withRoom({{"participantId", kCyrus}, {"muted", true}}));
        QVERIFY(h.find(kCyrus)->isSpeakerMuted);

        // Row by row, never a reset; the model holds what the list holds.
        QCOMPARE(reset.size(), 0);
        // The model's row equals the list's entry field for field, so every change above reached
        // the model.
        QCOMPARE(model->at(2), *h.find(kCyrus));
        QCOMPARE(model->data(model->index(0), ParticipantListModel::IsMeRole).toBool(), true);
        // The avatar index given when the room was entered.
        QCOMPARE(model->data(model->index(0), ParticipantListModel::AvatarIndexRole).toInt(), 3);
        QCOMPARE(model->data(model->index(0), ParticipantListModel::RankLabelRole).toString(),
                 QStringLiteral("Master girl"));
        // Other people's avatar index is derived from their id.
        QCOMPARE(model->data(model->index(1), ParticipantListModel::AvatarIndexRole).toInt(),
                 avatarIndexForId(kAmal));

        // A reload replaces the list whole.
        QVERIFY(h.load({participant(kAmal, "Amal", "ADMIN")}));
        // The reload is the one change applied as a reset, not row by row.
        QCOMPARE(reset.size(), 1);
        QCOMPARE(h.rows(), QStringList{kAmal});
    }

    // The reload's reply is held at the server. Cyrus joins while it waits, and that join sets off
    // a second request, also held. After release, the list still has Cyrus, even though the first
    // queued answer lacks him. In all, three requests reach the route: the first load, the held
    // reload and the one the join caused.
    void aReloadInFlightDoesNotUndoAnEvent() {
        Hub h;
        QVERIFY(h.load({participant(kAmal, "Amal")}));
        const QString route = h.route("GET", "/participants");
        h.parts.server.hold(route);
        // The answer already on its way was made before Cyrus came; the next one knows him.
        h.answerParticipants({participant(kAmal, "Amal")});
        h.answerParticipants({participant(kAmal, "Amal"), participant(kCyrus, "Cyrus")});
        h.hub->reloadParticipants();
        // Waits until the reload's request reaches the server and is held there.
        QTRY_COMPARE_WITH_TIMEOUT(h.parts.server.heldCount(), 1, 5000);
        h.event("RoomJoined", withRoom({{"participant", participant(kCyrus, "Cyrus")}}));
        QCOMPARE(h.ids(), (QStringList{kAmal, kCyrus}));
        // The join itself makes the hub ask for the list again. That request is the second one
        // held.
        QTRY_COMPARE_WITH_TIMEOUT(h.parts.server.heldCount(), 2, 5000);
        QSignalSpy reloaded(h.hub->participantModel(), &QAbstractItemModel::modelReset);
        h.parts.server.release();
        QVERIFY(reloaded.wait(5000));
        QCOMPARE(h.ids(), (QStringList{kAmal, kCyrus}));
        QCOMPARE(reloaded.size(), 1);
        QCOMPARE(h.parts.server.count(route), 3);
    }

    // Each row starts from the same three guests, applies update(), and gives the expected order
    // afterwards, by rank and then name.
    void theModelMovesRowsInsteadOfResetting_data() {
        QTest::addColumn<QJsonArray>("before");
        QTest::addColumn<QJsonArray>("after");
        QTest::addColumn<QStringList>("rows");
        const QJsonArray three{participant(kAmal, "Amal"), participant(kBasel, "Basel"),
                               participant(kCyrus, "Cyrus")};
        // Cyrus becomes root and moves to the top.
        QTest::newRow("promoted to the top")
            << three
            << QJsonArray{participant(kAmal, "Amal"), participant(kBasel, "Basel"),
                          participant(kCyrus, "Cyrus", "ROOT")}
            << QStringList{kCyrus, kAmal, kBasel};
        // Amal, renamed Zaid, moves to the end.
        QTest::newRow("renamed to the end")
            << three
            << QJsonArray{participant(kAmal, "Zaid"), participant(kBasel, "Basel"),
                          participant(kCyrus, "Cyrus")}
            << QStringList{kBasel, kCyrus, kAmal};
        // Cyrus, renamed Aaron, becomes admin and Amal a member, so they trade places. Basel
        // leaves and a guest named Layla joins last.
        QTest::newRow("two swap, one goes, one comes")
            << three
            << QJsonArray{participant(kAmal, "Amal", "MEMBER"), participant(kCyrus, "Aaron", "ADMIN"),
                          participant(kMeId, "Layla")}
            << QStringList{kCyrus, kAmal, kMeId};
        // Zaid, an admin, goes first. "bushra" lands between Basel and Cyrus, and "zed" after
        // Cyrus, since case is ignored.
        QTest::newRow("newcomers land in their places")
            << three << QJsonArray{participant(kAmal, "Amal"),          participant(kBasel, "Basel"),
                                   participant(kCyrus, "Cyrus"),        participant(kMeId, "bushra"),
                                   participant(kVote, "Zaid", "ADMIN"), participant(kMessage, "zed")}
            << QStringList{kVote, kAmal, kBasel, kMeId, kCyrus, kMessage};
        // A status change alone keeps every row in place.
        QTest::newRow("a change that keeps the place")
            << three
            << QJsonArray{participant(kAmal, "Amal"), participant(kBasel, "Basel", {}, {{"status", "BUSY"}}),
                          participant(kCyrus, "Cyrus")}
            << QStringList{kAmal, kBasel, kCyrus};
        // All rows are removed.
        QTest::newRow("emptied") << three << QJsonArray{} << QStringList{};
    }
    // Exercises the model alone, without a hub. The tester checks that each insert, remove and
    // move signal from update() is consistent, and no modelReset is allowed.
    void theModelMovesRowsInsteadOfResetting() {
        QFETCH(QJsonArray, before);
        QFETCH(QJsonArray, after);
        QFETCH(QStringList, rows);
        test::HttpParts parts;
        ParticipantListModel model(parts.translator);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.reset(*decodeParticipants(before));
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.update(*decodeParticipants(after));
        QCOMPARE(reset.size(), 0);
        QStringList ids;
        for (int row = 0; row < model.rowCount(); ++row)
            ids << model.at(row).id;
        QCOMPARE(ids, rows);
        QCOMPARE(model.count(), rows.size());
        for (int row = 0; row < model.rowCount(); ++row) {
            const Participant& p = model.at(row);
            QCOMPARE(model.data(model.index(row), ParticipantListModel::NameRole).toString(), p.name);
            QCOMPARE(model.data(model.index(row), ParticipantListModel::DisplayRankRole).toInt(),
                     static_cast<int>(p.displayRank()));
        }
    }

    // Combines the list's mute fields with live events. A list mute that ended at the epoch
    // already lies before kNow and reads as not muted. An event ending at kLater, one hour after
    // the epoch, still holds at kNow.
    void liveMutesWinOverTheList_data() {
        QTest::addColumn<QJsonObject>("listed"); // Amal's mute fields in the list
        QTest::addColumn<QString>("event");      // "", "ParticipantMuted" or "ParticipantUnmuted"
        QTest::addColumn<QJsonValue>("until");   // the event's until
        QTest::addColumn<bool>("reloadAfter");   // the list is loaded again after the event, unchanged
        QTest::addColumn<bool>("muted");
        const QJsonObject notMuted{{"isMuted", false}};
        const QJsonObject mutedForGood{{"isMuted", true}, {"mutedUntil", QJsonValue::Null}};
        QTest::newRow("list: muted, no end") << mutedForGood << "" << QJsonValue() << false << true;
        QTest::newRow("list: muted, ended")
            << QJsonObject{{"isMuted", true}, {"mutedUntil", kPast}} << "" << QJsonValue() << false << false;
        QTest::newRow("event: until null")
            << notMuted << "ParticipantMuted" << QJsonValue(QJsonValue::Null) << false << true;
        QTest::newRow("event: past until")
            << notMuted << "ParticipantMuted" << QJsonValue(kPast) << false << false;
        QTest::newRow("event: later until")
            << notMuted << "ParticipantMuted" << QJsonValue(kLater) << false << true;
        // The same list is loaded again after the event, and the event's result must survive that
        // reload.
        QTest::newRow("unmute beats a stale reload")
            << mutedForGood << "ParticipantUnmuted" << QJsonValue() << true << false;
        QTest::newRow("mute beats a stale reload")
            << notMuted << "ParticipantMuted" << QJsonValue(QJsonValue::Null) << true << true;
    }
    void liveMutesWinOverTheList() {
        QFETCH(QJsonObject, listed);
        QFETCH(QString, event);
        QFETCH(QJsonValue, until);
        QFETCH(bool, reloadAfter);
        QFETCH(bool, muted);
        Hub h;
        const QJsonArray list{participant(kAmal, "Amal", {}, listed), participant(kBasel, "Basel")};
        QVERIFY(h.load(list));
        QJsonObject payload = withRoom({{"participantId", kAmal}});
        // until is only sent with a mute, while an unmute payload has just the id.
        if (event == u"ParticipantMuted")
            payload.insert("until", until);
        if (!event.isEmpty())
            h.event(event, payload);
        if (reloadAfter)
            QVERIFY(h.load(list));
        // isMuted reads the current clock, while muted() takes the time explicitly; the clock
        // stands at kNow here, so both must agree.
        QCOMPARE(h.hub->isMuted(kAmal), muted);
        QCOMPARE(h.hub->muted(kAmal, kNow), muted);
        QVERIFY(!h.hub->isMuted(kBasel));
        const auto* model = h.hub->participantModel();
        // Amal sorts before Basel, so row 0 is Amal.
        QCOMPARE(model->data(model->index(0), ParticipantListModel::MutedRole).toBool(), muted);
    }

    void aTimedMuteRunsOutOnTheClock() {
        Hub h;
        QVERIFY(h.load({participant(kAmal, "Amal")}));
        h.event("ParticipantMuted", withRoom({{"participantId", kAmal}, {"until", kLater}}));
        const auto* model = h.hub->participantModel();
        QCOMPARE(model->data(model->index(0), ParticipantListModel::MutedRole).toBool(), true);
        // mutes() maps an id to its end time in ms since the epoch, or nullopt for an open-ended
        // mute.
        QCOMPARE(h.hub->mutes().value(kAmal), std::optional<qint64>(3'600'000));
        // The clock stands at 1 000 000 ms, so 2 600 000 ms more reaches the end at 3 600 000
        // exactly. From there on, the mute no longer holds and the model row updates without any
        // further event.
        h.parts.time.advance(std::chrono::milliseconds(3'600'000 - kNow));
        QVERIFY(!h.hub->isMuted(kAmal));
        QCOMPARE(model->data(model->index(0), ParticipantListModel::MutedRole).toBool(), false);
    }

    // A typing mark lasts 6000 ms from the latest typing event for that person. Turning typing
    // off, or leaving the room, removes the mark at once. Once every mark is gone, no timer is
    // left on the fake scheduler.
    void typingMarksLastSixSeconds() {
        Hub h;
        const auto typing = [&](const QString& id, bool on) {
            h.event("ParticipantTyping", withRoom({{"participantId", id}, {"typing", on}}));
        };
        typing(kAmal, true);
        typing(kMeId, true); // one's own mark is not shown
        QCOMPARE(h.hub->typingIds(), QStringList{kAmal});
        h.parts.time.advance(4000ms);
        typing(kAmal, true); // restarts the 6000 ms
        // 5999 ms after the restart: one short of the 6000 ms.
        h.parts.time.advance(5999ms);
        QCOMPARE(h.hub->typingIds(), QStringList{kAmal});
        h.parts.time.advance(1ms);
        QVERIFY(h.hub->typingIds().isEmpty());

        typing(kAmal, true);
        typing(kBasel, true);
        // typing false clears Amal's mark at once.
        typing(kAmal, false);
        QCOMPARE(h.hub->typingIds(), QStringList{kBasel});
        // Leaving the room clears Basel's mark too.
        h.event("RoomLeft", withRoom({{"participantId", kBasel}}));
        QVERIFY(h.hub->typingIds().isEmpty());
        QCOMPARE(h.parts.time.pending(), 0u);
    }

    // The first loads give an unlocked room and voice settings with HIGH image quality. Then every
    // route is held. The events apply their own fields at once, while fields they lack keep their
    // loaded values. Each event also sets off a reload, whose whole record replaces the state once
    // released.
    void lockAndVoiceTakeTheEventThenReload() {
        Hub h;
        const QString lock = h.route("GET", "/lock");
        const QString voice = h.route("GET", "/voice/settings");
        h.parts.server.enqueue(lock, ScriptedReply::json(200, QJsonObject{{"locked", false}}));
        h.parts.server.enqueue(voice, ScriptedReply::json(200, QJsonObject{{"maxSpeakers", 2},
                                                                           {"micMode", "FREE"},
                                                                           {"maxCameras", 4},
                                                                           {"imageQuality", "HIGH"}}));
        h.hub->reloadLock();
        h.hub->reloadVoiceSettings();
        QTRY_VERIFY_WITH_TIMEOUT(h.hub->lockStatus() && h.hub->voiceSettings(), 5000);
        QVERIFY(!h.hub->isLocked());

        // "*" holds every route, so both reloads stay pending until release().
        h.parts.server.hold("*");
        h.parts.server.enqueue(
            lock, ScriptedReply::json(200, QJsonObject{{"locked", true}, {"entryGatewayEnabled", true}}));
        h.parts.server.enqueue(voice,
                               ScriptedReply::json(200, QJsonObject{{"maxSpeakers", 5},
                                                                    {"micMode", "HAND_RAISE"},
                                                                    {"maxCameras", QJsonValue::Null}}));
        h.event("RoomLockChanged", withRoom({{"locked", true}}));
        // The event's null maxSpeakers clears the limit, and its micMode and maxCameras replace
        // the loaded values.
        h.event("VoiceSettingsChanged",
                withRoom({{"maxSpeakers", QJsonValue::Null}, {"micMode", "HAND_RAISE"}, {"maxCameras", 1}}));
        // At once: the event's fields, the rest as held.
        QVERIFY(h.hub->isLocked());
        QVERIFY(!h.hub->gateOn());
        QVERIFY(!h.hub->voiceSettings()->maxSpeakers);
        QCOMPARE(h.hub->voiceSettings()->micMode, MicMode::HandRaise);
        QCOMPARE(h.hub->voiceSettings()->maxCameras, std::optional<int>(1));
        QCOMPARE(h.hub->voiceSettings()->imageQuality, ImageQuality::High);
        // Then the service's whole records.
        QTRY_COMPARE_WITH_TIMEOUT(h.parts.server.heldCount(), 2, 5000);
        h.parts.server.release();
        QTRY_VERIFY_WITH_TIMEOUT(h.hub->gateOn(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(h.hub->voiceSettings()->maxSpeakers, std::optional<int>(5), 5000);
        // The second voice reply has no imageQuality, and the whole record replaced the
        // event-patched one, so Medium is what an absent quality reads as.
        QCOMPARE(h.hub->voiceSettings()->imageQuality, ImageQuality::Medium);
    }

    // Teardown clears participants, model rows, typing marks and pending timers without emitting
    // ended.
    void teardownEndsSilentlyAndDropsTheState() {
        Hub h;
        QVERIFY(h.load({participant(kAmal, "Amal")}));
        h.event("ParticipantTyping", withRoom({{"participantId", kAmal}, {"typing", true}}));
        QSignalSpy ended(h.hub.get(), &RoomHub::ended);
        h.hub->teardown();
        QVERIFY(h.hub->hasEnded());
        QVERIFY(!h.hub->participantsLoaded());
        QCOMPARE(h.hub->participantModel()->rowCount(), 0);
        QVERIFY(h.hub->typingIds().isEmpty());
        QCOMPARE(h.parts.time.pending(), 0u);
        // An Error afterwards is heard but ends nothing more.
        h.event("Error", QJsonObject{{"code", "KICKED"}, {"message", ""}});
        QCOMPARE(ended.size(), 0);
    }

    // Only the first Error ends the session, and ended carries that error's code.
    void anErrorEndsTheSessionOnce() {
        Hub h;
        QSignalSpy ended(h.hub.get(), &RoomHub::ended);
        h.event("Error", QJsonObject{{"code", "SIGNED_IN_ELSEWHERE"}, {"message", "Elsewhere"}});
        h.event("Error", QJsonObject{{"code", "KICKED"}, {"message", "Kicked"}});
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended.front().front().toString(), QStringLiteral("SIGNED_IN_ELSEWHERE"));
        QVERIFY(h.hub->hasEnded());
    }

    // With no connection, each send returns a result that is already finished and holds a
    // CONNECTION_LOST websocket error with a fixed message.
    void sendingWithoutAConnectionFailsAtOnce() {
        Hub h;
        const auto failed = [](const auto& outcome) {
            QVERIFY(!outcome.has_value());
            QCOMPARE(outcome.error().codeText(), QStringLiteral("CONNECTION_LOST"));
            QCOMPARE(outcome.error().kind, ErrorKind::Websocket);
            QCOMPARE(outcome.error().message, QStringLiteral("Lost the connection to the room. Join again."));
        };
        // Each completes before anything could be sent.
        const test::Watched line(h.hub->sendMessage("hi", {}));
        QVERIFY(line.done());
        failed(line.outcome());
        const test::Watched privateLine(h.hub->sendPrivate(kAmal, "hi", {}));
        QVERIFY(privateLine.done());
        failed(privateLine.outcome());
        const test::Watched camera(h.hub->sendCameraSignal(kAmal, CameraAction::Request));
        QVERIFY(camera.done());
        failed(camera.outcome());
        // setTyping gives nothing back to inspect, so the check is that no request went to the
        // scripted REST server.
        h.hub->setTyping(true);
        QCOMPARE(h.parts.server.requests().size(), 0u);
    }

    // A picture id is kept only when it is a UUID string. Null, absent, a non-UUID string and a
    // number all read as no picture, while the rest of the line still decodes.
    void chatLinesReadTheirPictureLeniently_data() {
        QTest::addColumn<QJsonValue>("imageId");
        QTest::addColumn<QString>("read");
        QTest::newRow("uuid") << QJsonValue(kVote) << kVote;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << QString();
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << QString();
        QTest::newRow("not a uuid") << QJsonValue("picture-1") << QString();
        QTest::newRow("a number") << QJsonValue(7) << QString();
    }
    void chatLinesReadTheirPictureLeniently() {
        QFETCH(QJsonValue, imageId);
        QFETCH(QString, read);
        QJsonObject line = chatLine(imageId);
        // The "absent" row drops the key altogether instead of storing an undefined value.
        if (imageId.isUndefined())
            line.remove("imageId");
        const Decoded<ChatMessage> message = ChatMessage::decode(line);
        QVERIFY(message);
        QCOMPARE(message->imageId.value_or(QString()), read);
        // The style and time come through unchanged whatever imageId holds.
        QCOMPARE(message->style, (ChatTextStyle{.bold = true, .color = "#ff0000", .size = 16}));
        QCOMPARE(message->sentAt, *parseTimestamp(kTime));
    }
};

// QTEST_GUILESS_MAIN creates only a core application, which the hub and its model need.
QTEST_GUILESS_MAIN(RoomHubTest)
#include "tst_room_hub.moc"
