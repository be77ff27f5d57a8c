// SPDX-License-Identifier: MIT
#include "ServiceFixture.h"
#include "TestHttpServer.h"
#include "devservice/core/Time.h"
#include "devservice/demo/DemoAccounts.h"
#include "devservice/demo/LoadGenerator.h"
#include "devservice/demo/ScriptedMembers.h"

#include <QSet>

using namespace tarnwick::devservice;
using namespace tarnwick::devservice::test;
using namespace std::chrono_literals;

namespace {

/// Counts the events the bus carries.
class Tally {
public:
    // The context object ties the connection's life to this Tally: when m_context is destroyed, Qt
    // drops the connection. Without it, a delivery after the Tally is gone would run a lambda
    // whose captured this points at freed counts and lines.
    explicit Tally(EventBus& bus) {
        QObject::connect(&bus, &EventBus::delivered, &m_context,
                         [this](const QList<QUuid>&, const QString& event, const QJsonObject& payload) {
                             // Every delivery is counted by event name, whoever the recipients
                             // are. Only RoomMessage payloads add their text to lines, kept in
                             // delivery order, which is what sameSeedSameShow compares.
                             ++counts[event];
                             if (event == QLatin1String("RoomMessage"))
                                 lines << payload.value(QStringLiteral("text")).toString();
                         });
    }
    // Maps an event name to its number of deliveries. Tests read it with value(), which gives 0
    // for a name never delivered, so a missing event fails a "> 0" check instead of throwing.
    QHash<QString, int> counts;
    QStringList lines;

private:
    // Declared after counts and lines, so it is destroyed first. The connection is therefore cut
    // before the containers the lambda writes to are torn down.
    QObject m_context;
};

// Starts from the fixture's defaults and only sets the seed and turns scripted members on. Two
// fixtures built with the same seed must produce the same run, which sameSeedSameShow checks.
DevServiceOptions scripted(quint64 seed) {
    DevServiceOptions options = ServiceFixture::options();
    options.seed = seed;
    options.scripted = true;
    return options;
}

// Takes the second dot-separated section of the token (the claims part), base64url-decodes it and
// parses it as JSON. The signature is not checked. Input that does not decode to a JSON object
// gives an empty object, so later value() checks fail instead of crashing.
QJsonObject claimsOf(const QString& token) {
    return QJsonDocument::fromJson(
               QByteArray::fromBase64(token.section(u'.', 1, 1).toLatin1(), QByteArray::Base64UrlEncoding))
        .object();
}

// Sorted so comparisons do not depend on the order of the room's participant list.
QStringList namesOfSpeakers(const Room& room) {
    QStringList out;
    for (const Participant& p : room.participants) {
        if (p.speaker)
            out << p.name;
    }
    out.sort();
    return out;
}

// True if any UTF-16 unit falls in the Arabic block U+0600 to U+06FF. A single Arabic letter
// anywhere in a mixed line is enough.
bool hasArabic(const QString& text) {
    return std::ranges::any_of(text, [](QChar c) { return c.unicode() >= 0x0600 && c.unicode() <= 0x06FF; });
}

} // namespace

class DemoTest : public QObject {
    Q_OBJECT

private slots:
    // Checks the seeded directory. Each special room is put in its state: gated lock, on hold,
    // full, no guests. Every room knows every demo account, and the sales room has at least one
    // participant who joined as staff.
    void directoryHasWhatTheClientNeeds() {
        ServiceFixture f;
        const Directory& directory = f.service.core().directory;
        const Room* sales = directory.room(demo::rooms::sales);
        QVERIFY(sales);
        QVERIFY(directory.room(demo::rooms::gate)->lock.gateOn());
        QVERIFY(directory.room(demo::rooms::held)->onHold());
        const Room* full = directory.room(demo::rooms::full);
        // The full room is seeded with exactly as many online participants as its capacity, so it
        // has no free seat.
        QCOMPARE(full->onlineCount(), full->capacity);
        QVERIFY(!directory.room(demo::rooms::noGuests)->allowGuests);
        // Each demo account must be resolvable by username in every room, not only in the room
        // used below.
        for (const auto& room : directory.rooms()) {
            for (const demo::DemoAccount& account : demo::demoAccounts())
                QVERIFY(room->accountNamed(account.username));
        }
        QVERIFY(std::ranges::any_of(sales->participants,
                                    [](const Participant& p) { return p.mode == JoinMode::Staff; }));
    }

    // Each demo account joins the quiet room with its own credentials. Root accounts join in ROOT
    // mode and must also give the shared demo room password. Others join as MEMBER.
    void everyDemoAccountJoinsWithItsPassword() {
        ServiceFixture f;
        for (const demo::DemoAccount& account : demo::demoAccounts()) {
            QJsonObject body{{"mode", account.rank == Rank::Root ? "ROOT" : "MEMBER"},
                             {"username", account.username},
                             {"password", account.password}};
            if (account.rank == Rank::Root)
                body.insert("roomPassword", demo::demoRoomPassword());
            const Answer answer =
                f.api("POST", QStringLiteral("/rooms/%1/join").arg(idText(demo::rooms::quiet)), body);
            // A locked account is refused with 401 even though its password is correct.
            QCOMPARE(answer.status, account.locked ? 401 : 200);
        }
    }

    // Seed 7 with scripted members. Advancing the fixture's clock by ten minutes drives the
    // scripted activity, and the thresholds only require that every kind of activity shows up.
    void scriptedMembersMakeARoomLookAlive() {
        ServiceFixture f(scripted(7));
        Tally tally(f.service.core().events);
        f.clock.advance(10min);
        QVERIFY(tally.counts.value(QStringLiteral("RoomMessage")) > 20);
        QVERIFY(tally.counts.value(QStringLiteral("ParticipantTyping")) > 20);
        QVERIFY(tally.counts.value(QStringLiteral("RoomJoined")) > 0);
        QVERIFY(tally.counts.value(QStringLiteral("RoomLeft")) > 0);
        QVERIFY(tally.counts.value(QStringLiteral("ParticipantStatusChanged")) > 0);
        QVERIFY(tally.counts.value(QStringLiteral("HandRaised")) > 0);
        QVERIFY(tally.counts.value(QStringLiteral("RoomBroadcast")) > 0);
        // Together with the next check, this requires both Arabic and non-Arabic chat lines, not
        // just one language.
        QVERIFY(std::ranges::any_of(tally.lines, hasArabic));
        QVERIFY(!std::ranges::all_of(tally.lines, hasArabic));
    }

    // Two separate fixtures with seed 99 each run five minutes of script. Their chat lines must
    // match exactly, in order.
    void sameSeedSameShow() {
        QStringList first;
        QStringList second;
        // Loops over the two list pointers so both runs use the same body. Each fixture and its
        // Tally are destroyed at the end of its iteration, before the second run starts.
        for (QStringList* lines : {&first, &second}) {
            ServiceFixture f(scripted(99));
            Tally tally(f.service.core().events);
            f.clock.advance(5min);
            *lines = tally.lines;
        }
        // Guards against two empty lists comparing equal.
        QVERIFY(first.size() > 5);
        QCOMPARE(first, second);
    }

    // Default options leave scripted members off. Even with a guest present and thirty seconds
    // passing, no chat message appears.
    void quietRunsHaveNoScript() {
        ServiceFixture f;
        Tally tally(f.service.core().events);
        f.joinGuest(QStringLiteral("Alone"));
        f.clock.advance(30s);
        QCOMPARE(tally.counts.value(QStringLiteral("RoomMessage")), 0);
    }

    // Voice needs a configured media server. The test server answers participant updates and
    // removals with 404 not_found.
    void voicedResidentsSpeakWhenVoiceRuns() {
        // The media server's API answers as for someone not in the media room.
        tarnwick::test::TestHttpServer media;
        // Only these two media API calls are scripted.
        media.answer(QStringLiteral("POST /twirp/livekit.RoomService/UpdateParticipant"),
                     tarnwick::test::ScriptedReply::json(404, QJsonObject{{"code", "not_found"}}));
        media.answer(QStringLiteral("POST /twirp/livekit.RoomService/RemoveParticipant"),
                     tarnwick::test::ScriptedReply::json(404, QJsonObject{{"code", "not_found"}}));
        // Clients are given a ws URL. The scheme is switched on the test server's base URL so it
        // can be compared with the url field the service returns.
        QUrl mediaUrl = media.baseUrl();
        mediaUrl.setScheme(QStringLiteral("ws"));
        DevServiceOptions options = scripted(7);
        // Key and secret the service signs speaker tokens with. The test decodes only the claims
        // and never checks the signature.
        options.service.media = MediaServer{mediaUrl.toString(), QStringLiteral("key"),
                                            QStringLiteral("secret-0123456789abcdef0123456789")};
        ServiceFixture f(options);
        const Room& riyadh = *f.service.core().directory.room(demo::rooms::riyadh);
        // Right after start, before any clock advance, the riyadh room already has exactly these
        // two scripted speakers.
        QCOMPARE(namesOfSpeakers(riyadh), (QStringList{QStringLiteral("Sara"), QStringLiteral("أبو فهد")}));

        // Re-queries the dev speakers endpoint on each call, so later calls reflect the room after
        // the script has run.
        const auto listed = [&f] {
            return f
                .request("GET", QStringLiteral("/_dev/voice/speakers?roomId=") + idText(demo::rooms::riyadh))
                .json()
                .toObject();
        };
        QJsonObject answer = listed();
        QCOMPARE(answer.value("url").toString(), mediaUrl.toString());
        QJsonArray speakers = answer.value("speakers").toArray();
        QCOMPARE(speakers.size(), 2);
        // Each listed speaker must be a scripted speaker in riyadh. Its token's sub is the
        // participant id, its video room is riyadh's id, and it may publish only the microphone.
        for (const QJsonValue& value : speakers) {
            const QJsonObject speaker = value.toObject();
            const Participant* p = riyadh.participant(QUuid(speaker.value("identity").toString()));
            QVERIFY(p && p->scripted && p->speaker);
            QCOMPARE(speaker.value("name").toString(), p->name);
            QCOMPARE(speaker.value("language").toString(), QStringLiteral("ar"));
            const QJsonObject claims = claimsOf(speaker.value("token").toString());
            QCOMPARE(claims.value("sub").toString(), idText(p->id));
            QCOMPARE(claims.value("video").toObject().value("room").toString(), idText(riyadh.id));
            QCOMPARE(claims.value("video").toObject().value("canPublishSources").toArray(),
                     QJsonArray{QStringLiteral("microphone")});
        }

        // The script goes on around them: they keep their seats and places, and whoever else
        // gets a place is listed too.
        f.clock.advance(10min);
        // After ten more minutes the two original speakers still hold their places.
        QVERIFY(namesOfSpeakers(riyadh).contains(QStringLiteral("أبو فهد")));
        QVERIFY(namesOfSpeakers(riyadh).contains(QStringLiteral("Sara")));
        // The endpoint's list, sorted by name, must equal the room's current speakers, including
        // anyone who gained a place during the script.
        speakers = listed().value("speakers").toArray();
        QStringList names;
        for (const QJsonValue& value : speakers)
            names << value.toObject().value("name").toString();
        names.sort();
        QCOMPARE(names, namesOfSpeakers(riyadh));
        // Without roomId, the endpoint lists speakers from every room. The test needs at least six
        // of them and at least one English speaker.
        const QJsonArray everywhere = f.request("GET", QStringLiteral("/_dev/voice/speakers"))
                                          .json()
                                          .toObject()
                                          .value("speakers")
                                          .toArray();
        QVERIFY(everywhere.size() >= 6);
        QVERIFY(std::ranges::any_of(everywhere, [](const QJsonValue& v) {
            return v.toObject().value("language").toString() == QLatin1String("en");
        }));
    }

    // Same media setup as the voice test. Checks that the English room's single scripted camera
    // member is listed with camera and microphone, and that scripted members answer camera-view
    // requests.
    void demoCameraIsWatchableByAnyone() {
        tarnwick::test::TestHttpServer media;
        media.answer(QStringLiteral("POST /twirp/livekit.RoomService/UpdateParticipant"),
                     tarnwick::test::ScriptedReply::json(404, QJsonObject{{"code", "not_found"}}));
        media.answer(QStringLiteral("POST /twirp/livekit.RoomService/RemoveParticipant"),
                     tarnwick::test::ScriptedReply::json(404, QJsonObject{{"code", "not_found"}}));
        QUrl mediaUrl = media.baseUrl();
        mediaUrl.setScheme(QStringLiteral("ws"));
        DevServiceOptions options = scripted(7);
        options.service.media = MediaServer{mediaUrl.toString(), QStringLiteral("key"),
                                            QStringLiteral("secret-0123456789abcdef0123456789")};
        ServiceFixture f(options);
        const Room& english = *f.service.core().directory.room(demo::rooms::english);
        // Finds the scripted member with the camera by name among the room's participants.
        const auto emma = std::ranges::find_if(english.participants, [](const Participant& p) {
            return p.scripted && p.name == QLatin1String("Emma");
        });
        QVERIFY(emma != english.participants.end());
        QVERIFY(emma->cameraOn && emma->speaker);
        // The iterator may no longer be valid once more participants join below, so only the
        // copied id is used after this point.
        const QUuid emmaId = emma->id; // the list changes as people join
        // Her token lets the speakers program publish both.
        const QJsonArray listed =
            f.request("GET", QStringLiteral("/_dev/voice/speakers?roomId=") + idText(english.id))
                .json()
                .toObject()
                .value("speakers")
                .toArray();
        // Only one speaker is expected in the English room.
        QCOMPARE(listed.size(), 1);
        const QJsonObject speaker = listed.first().toObject();
        QCOMPARE(speaker.value("identity").toString(), idText(emmaId));
        QCOMPARE(speaker.value("camera").toBool(), true);
        QCOMPARE(speaker.value("microphone").toBool(), true);
        // A camera speaker's token allows publishing both sources, microphone first.
        QCOMPARE(
            claimsOf(speaker.value("token").toString()).value("video").toObject().value("canPublishSources"),
            QJsonValue(QJsonArray{QStringLiteral("microphone"), QStringLiteral("camera")}));
        // Only she has a camera in the demo's rooms.
        int cameras = 0;
        // Counts cameraOn participants across every room. The expected total of 1 means the
        // watcher and the injected person must not turn cameras on.
        for (const auto& room : f.service.core().directory.rooms())
            cameras += int(
                std::ranges::count_if(room->participants, [](const Participant& p) { return p.cameraOn; }));
        QCOMPARE(cameras, 1);

        // A scripted member answers a request itself: yes with a camera on, no without; other
        // signals get no answer.
        const QUuid quietId = QUuid::createUuid();
        // Seats a person with no client in the English room through the dev endpoint, as a guest
        // with a null rank. Having no camera, it should reject view requests.
        QCOMPARE(f.request("POST", QStringLiteral("/_dev/rooms/people?roomId=") + idText(english.id),
                           QJsonDocument(QJsonObject{{"id", idText(quietId)},
                                                     {"name", "Quiet"},
                                                     {"mode", "GUEST"},
                                                     {"rank", QJsonValue()}})
                               .toJson())
                     .status,
                 200);
        // A guest joined to the English room opens a hub connection to send the signals.
        HubSocket watcher(f);
        QVERIFY(watcher.start(ServiceFixture::tokenOf(f.joinGuest(QStringLiteral("Watcher"), english.id))));
        // Sends one SendCameraViewSignal invocation. The given invocation id keeps each request
        // distinct.
        const auto ask = [&](const QString& id, const QUuid& to, const QString& action) {
            watcher.invoke(id, QStringLiteral("SendCameraViewSignal"),
                           QJsonArray{QJsonObject{{"toId", idText(to)}, {"action", action}}});
        };
        // Waits for the next CameraViewSignal and checks who sent it and what it says. QVERIFY and
        // QCOMPARE inside a lambda return only from the lambda, but the failure is still recorded
        // for the test.
        const auto answered = [&](const QUuid& from, const QString& name, const QString& action) {
            const auto event = watcher.nextEvent(QStringLiteral("CameraViewSignal"));
            QVERIFY(event.has_value());
            QCOMPARE(event->value("roomId").toString(), idText(english.id));
            QCOMPARE(event->value("fromId").toString(), idText(from));
            QCOMPARE(event->value("fromName").toString(), name);
            QCOMPARE(event->value("action").toString(), action);
        };
        // A camera-on member accepts a view request.
        ask(QStringLiteral("1"), emmaId, QStringLiteral("REQUEST"));
        answered(emmaId, QStringLiteral("Emma"), QStringLiteral("ACCEPT"));
        // STOP and a repeated REQUEST: only the request is answered (the next answer is the one
        // to the request that follows, not one to the STOP).
        ask(QStringLiteral("2"), emmaId, QStringLiteral("STOP"));
        // If the STOP had been answered, that answer would arrive here instead of the rejection
        // from the camera-less person.
        ask(QStringLiteral("3"), quietId, QStringLiteral("REQUEST"));
        answered(quietId, QStringLiteral("Quiet"), QStringLiteral("REJECT"));
        // A repeated request after STOP is accepted again.
        ask(QStringLiteral("4"), emmaId, QStringLiteral("REQUEST"));
        answered(emmaId, QStringLiteral("Emma"), QStringLiteral("ACCEPT"));
    }

    // With scripted members but no media server, nobody is made a speaker and the speakers
    // endpoint reports VOICE_UNAVAILABLE.
    void withoutVoiceNobodyHoldsAPlace() {
        ServiceFixture f(scripted(7));
        QVERIFY(namesOfSpeakers(*f.service.core().directory.room(demo::rooms::riyadh)).isEmpty());
        const Answer answer = f.request("GET", QStringLiteral("/_dev/voice/speakers"));
        QCOMPARE(answer.code(), QStringLiteral("VOICE_UNAVAILABLE"));
    }

    // Load generation with 25 members at 200 lines a second into the English room.
    void loadSendsAtTheAskedRate() {
        DevServiceOptions options = ServiceFixture::options();
        options.load = LoadOptions{25, 200.0, demo::rooms::english};
        ServiceFixture f(options);
        // Uses ">= 25" because the room may already hold other participants besides the generated
        // ones.
        QCOMPARE(f.service.core().directory.room(demo::rooms::english)->onlineCount() >= 25, true);
        f.clock.advance(2s);
        // 200 a second for two seconds, counting the one sent at the start.
        QCOMPARE(f.service.loadLinesSent(), quint64{401});
    }
};

QTEST_GUILESS_MAIN(DemoTest)
#include "tst_demo.moc"
