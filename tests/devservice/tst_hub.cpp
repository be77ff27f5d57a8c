// SPDX-License-Identifier: MIT
#include "ServiceFixture.h"
#include "devservice/hub/EndingMessages.h"

using namespace tarnwick::devservice;
using namespace tarnwick::devservice::test;
namespace signalr = tarnwick::signalr;
using namespace std::chrono_literals;

namespace {

// A style SendMessage accepts: not bold, empty colour, size 14. The invalid-style rows change one
// field at a time from this.
const QJsonObject kStyle{{"bold", false}, {"color", ""}, {"size", 14}};

// Builds the argument list for SendMessage: one message object with the given text and kStyle.
QJsonArray line(const QString& text) {
    return QJsonArray{QJsonObject{{"text", text}, {"style", kStyle}}};
}

// Hub JSON frames each record with the record separator. Without it the server keeps waiting for
// the rest of the handshake.
QByteArray handshake(const QByteArray& text) {
    return text + signalr::kRecordSeparator;
}

} // namespace

// Tests hub negotiation, the handshake, invocations, pings, session endings and the long-polling
// transport against a fresh fixture.
class HubTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ServiceFixture> f;

private slots:
    // A new fixture for every test function and every data row, so joins, sessions and clock time
    // never carry over.
    void init() { f = std::make_unique<ServiceFixture>(); }
    void cleanup() { f.reset(); }

    // The token "live" is replaced by a freshly joined guest's token. Version 0 omits
    // connectionToken and reports negotiateVersion 0. No token gives ROOM_SESSION_REQUIRED. An
    // unknown token gives SESSION_ENDED.
    void negotiate_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("token");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("connectionToken");
        QTest::newRow("version 1") << "?negotiateVersion=1"
                                   << "live" << 200 << "" << true;
        QTest::newRow("version 0") << ""
                                   << "live" << 200 << "" << false;
        QTest::newRow("no token") << "?negotiateVersion=1"
                                  << "" << 401 << "ROOM_SESSION_REQUIRED" << false;
        QTest::newRow("made-up token") << "?negotiateVersion=1"
                                       << "nope" << 401 << "SESSION_ENDED" << false;
    }
    void negotiate() {
        QFETCH(QString, query);
        QFETCH(QString, token);
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(bool, connectionToken);
        if (token == QLatin1String("live"))
            token = ServiceFixture::tokenOf(f->joinGuest(QStringLiteral("Ali")));
        const Answer answer = f->request("POST", QStringLiteral("/hub/rooms/negotiate") + query, {}, token);
        QCOMPARE(answer.status, status);
        if (status != 200) {
            QCOMPARE(answer.code(), code);
            return;
        }
        const QJsonObject body = answer.json().toObject();
        QVERIFY(!body.value(QStringLiteral("connectionId")).toString().isEmpty());
        QCOMPARE(body.contains(QStringLiteral("connectionToken")), connectionToken);
        // negotiateVersion is 1 exactly when a connectionToken is returned.
        QCOMPARE(body.value(QStringLiteral("negotiateVersion")).toInt(), connectionToken ? 1 : 0);
        const QJsonArray transports = body.value(QStringLiteral("availableTransports")).toArray();
        // Exactly two transports, with WebSockets listed before LongPolling.
        QCOMPARE(transports.size(), 2);
        QCOMPARE(transports[0].toObject().value(QStringLiteral("transport")).toString(),
                 QStringLiteral("WebSockets"));
        QCOMPARE(transports[1].toObject().value(QStringLiteral("transport")).toString(),
                 QStringLiteral("LongPolling"));
    }

    // Alpha's invocation must get a completion with the stored message. Bravo, in the same room,
    // must get the RoomMessage event with the same id.
    void sendMessageIsAnsweredAndBroadcast() {
        HubSocket a(*f);
        HubSocket b(*f);
        QVERIFY(a.start(ServiceFixture::tokenOf(f->joinGuest(QStringLiteral("Alpha")))));
        QVERIFY(b.start(ServiceFixture::tokenOf(f->joinGuest(QStringLiteral("Bravo")))));
        a.invoke(QStringLiteral("7"), QStringLiteral("SendMessage"), line(QStringLiteral("أهلا بالجميع")));
        std::optional<QJsonObject> reply;
        // Type 3 is a completion. Other records, such as Alpha's own copy of the RoomMessage, are
        // skipped. A timeout yields no value and ends the loop, which the QVERIFY below catches.
        while ((reply = a.nextNonPing()) && reply->value(QStringLiteral("type")).toInt() != 3) {
        }
        QVERIFY(reply.has_value());
        QCOMPARE(reply->value(QStringLiteral("invocationId")).toString(), QStringLiteral("7"));
        const QJsonObject result = reply->value(QStringLiteral("result")).toObject();
        QCOMPARE(result.value(QStringLiteral("text")).toString(), QStringLiteral("أهلا بالجميع"));
        QCOMPARE(result.value(QStringLiteral("sender")).toObject().value(QStringLiteral("name")).toString(),
                 QStringLiteral("Alpha"));
        // A text-only message carries a null imageId, not a missing one.
        QVERIFY(result.value(QStringLiteral("imageId")).isNull());
        const auto event = b.nextEvent(QStringLiteral("RoomMessage"));
        QVERIFY(event.has_value());
        QCOMPARE(event->value(QStringLiteral("id")), result.value(QStringLiteral("id")));
        // Guests joined without a room name are in riyadh, as this check requires.
        QCOMPARE(event->value(QStringLiteral("roomId")).toString(),
                 demo::rooms::riyadh.toString(QUuid::WithoutBraces));
    }

    // The server's error must start with the expected text. Each of these errors closes the
    // connection.
    void handshakeErrors_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QString>("error");
        QTest::newRow("other protocol") << QByteArray("{\"protocol\":\"messagepack\",\"version\":1}")
                                        << "The protocol 'messagepack' is not supported.";
        QTest::newRow("other version") << QByteArray("{\"protocol\":\"json\",\"version\":2}")
                                       << "The server does not support version 2 of the 'json' protocol.";
        QTest::newRow("not json") << QByteArray("hello") << "Handshake request could not be read";
        QTest::newRow("no version") << QByteArray("{\"protocol\":\"json\"}")
                                    << "Handshake request must name a protocol and a version.";
    }
    void handshakeErrors() {
        QFETCH(QByteArray, request);
        QFETCH(QString, error);
        HubSocket socket(*f);
        // open connects without sending a handshake, so the test can send a malformed one itself.
        QVERIFY(socket.open(ServiceFixture::tokenOf(f->joinGuest(QStringLiteral("Ali")))));
        socket.sendText(handshake(request));
        const auto answer = socket.nextMessage();
        QVERIFY(answer.has_value());
        QVERIFY2(answer->value(QStringLiteral("error")).toString().startsWith(error),
                 qPrintable(answer->value(QStringLiteral("error")).toString()));
        QVERIFY(socket.waitClosed());
    }

    // One text frame holds both the handshake and the first record. The server must answer the
    // handshake and then process the rest of the same frame.
    void handshakeAndFirstInvocationInOneFrame() {
        HubSocket a(*f);
        QVERIFY(a.open(ServiceFixture::tokenOf(f->joinGuest(QStringLiteral("Alpha")))));
        const QJsonObject invocation{
            {"type", 1}, {"invocationId", "1"}, {"target", "SetTyping"}, {"arguments", QJsonArray{true}}};
        a.sendText(handshake("{\"protocol\":\"json\",\"version\":1}") + signalr::encodeRecord(invocation));
        // The first reply is the empty handshake response object.
        QCOMPARE(*a.next(), QByteArray("{}"));
        const auto completion = a.nextNonPing();
        QVERIFY(completion.has_value());
        QCOMPARE(completion->value(QStringLiteral("type")).toInt(), 3);
        QVERIFY(!completion->contains(QStringLiteral("error")));
    }

    // The record is split at byte 10 across two WebSocket messages. The server must buffer the
    // first part until the separator arrives.
    void recordSplitAcrossMessages() {
        HubSocket a(*f);
        QVERIFY(a.start(ServiceFixture::tokenOf(f->joinGuest(QStringLiteral("Alpha")))));
        const QByteArray whole =
            signalr::encodeRecord(QJsonObject{{"type", 1},
                                              {"invocationId", "9"},
                                              {"target", "SendMessage"},
                                              {"arguments", line(QStringLiteral("split"))}});
        a.sendText(whole.left(10));
        a.sendText(whole.mid(10));
        std::optional<QJsonObject> reply;
        while ((reply = a.nextNonPing()) && reply->value(QStringLiteral("type")).toInt() != 3) {
        }
        QVERIFY(reply.has_value());
        QCOMPARE(reply->value(QStringLiteral("result")).toObject().value(QStringLiteral("text")).toString(),
                 QStringLiteral("split"));
    }

    // An unknown method gets a bare message. Failures inside a known method get the HubException
    // prefix plus a code. A lower-case target still resolves to SendMessage, fails on the missing
    // argument, and the error names the method's proper case.
    void invocationErrors_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QJsonArray>("arguments");
        QTest::addColumn<QString>("error");
        const QString prefix =
            QStringLiteral("An unexpected error occurred invoking '%1' on the server. HubException: ");
        QTest::newRow("unknown method") << "Nope" << QJsonArray{} << "Unknown hub method 'Nope'";
        QTest::newRow("no argument") << "SendMessage" << QJsonArray{}
                                     << prefix.arg("SendMessage") + "VALIDATION_FAILED";
        QTest::newRow("blank text") << "SendMessage" << line(QStringLiteral("   "))
                                    << prefix.arg("SendMessage") + "VALIDATION_FAILED";
        // 501 characters is over the text length limit.
        QTest::newRow("text too long")
            << "SendMessage" << line(QString(501, u'x')) << prefix.arg("SendMessage") + "VALIDATION_FAILED";
        QTest::newRow("size out of range")
            << "SendMessage"
            << QJsonArray{QJsonObject{{"text", "hi"},
                                      {"style", QJsonObject{{"bold", true}, {"color", ""}, {"size", 40}}}}}
            << prefix.arg("SendMessage") + "VALIDATION_FAILED";
        // A colour name is refused. Only the empty colour is shown being accepted.
        QTest::newRow("colour name")
            << "SendMessage"
            << QJsonArray{QJsonObject{{"text", "hi"},
                                      {"style", QJsonObject{{"bold", true}, {"color", "red"}, {"size", 14}}}}}
            << prefix.arg("SendMessage") + "VALIDATION_FAILED";
        // A well-formed participant id that nobody in the room holds gives RECIPIENT_NOT_IN_ROOM
        // for both private messages and camera signals.
        QTest::newRow("private to nobody")
            << "SendPrivateMessage"
            << QJsonArray{QJsonObject{
                   {"toId", "00000000-0000-4000-8000-000000000001"}, {"text", "hi"}, {"style", kStyle}}}
            << prefix.arg("SendPrivateMessage") + "RECIPIENT_NOT_IN_ROOM";
        QTest::newRow("camera signal to nobody")
            << "SendCameraViewSignal"
            << QJsonArray{QJsonObject{{"toId", "00000000-0000-4000-8000-000000000001"},
                                      {"action", "REQUEST"}}}
            << prefix.arg("SendCameraViewSignal") + "RECIPIENT_NOT_IN_ROOM";
        QTest::newRow("typing without a flag") << "SetTyping" << QJsonArray{QStringLiteral("yes")}
                                               << prefix.arg("SetTyping") + "VALIDATION_FAILED";
        QTest::newRow("name in lower case")
            << "sendmessage" << QJsonArray{} << prefix.arg("SendMessage") + "VALIDATION_FAILED";
    }
    // A failed invocation must complete with an error and no result field.
    void invocationErrors() {
        QFETCH(QString, target);
        QFETCH(QJsonArray, arguments);
        QFETCH(QString, error);
        HubSocket a(*f);
        QVERIFY(a.start(ServiceFixture::tokenOf(f->joinGuest(QStringLiteral("Alpha")))));
        a.invoke(QStringLiteral("e1"), target, arguments);
        const auto reply = a.nextNonPing();
        QVERIFY(reply.has_value());
        QCOMPARE(reply->value(QStringLiteral("type")).toInt(), 3);
        QCOMPARE(reply->value(QStringLiteral("error")).toString(), error);
        QVERIFY(!reply->contains(QStringLiteral("result")));
        // A refused invocation leaves the connection usable.
        a.invoke(QStringLiteral("e2"), QStringLiteral("SetTyping"), QJsonArray{false});
        // The follow-up completion must be for e2, proving the refused call neither closed the
        // connection nor queued a second reply.
        QCOMPARE(a.nextNonPing()->value(QStringLiteral("invocationId")).toString(), QStringLiteral("e2"));
    }

    // Ten messages in a row are accepted and the eleventh is RATE_LIMITED. After ten seconds on
    // the fixture's clock, sending works again.
    void fastSendersAreHeldBack() {
        HubSocket a(*f);
        QVERIFY(a.start(ServiceFixture::tokenOf(f->joinGuest(QStringLiteral("Quick")))));
        const auto send = [&](int n) {
            a.invoke(QString::number(n), QStringLiteral("SendMessage"),
                     line(QStringLiteral("line %1").arg(n)));
            std::optional<QJsonObject> reply;
            while ((reply = a.nextNonPing()) && reply->value(QStringLiteral("type")).toInt() != 3) {
            }
            // Returns the completion's error text, which is empty on success, or "no reply" if
            // nothing arrived.
            return reply ? reply->value(QStringLiteral("error")).toString() : QStringLiteral("no reply");
        };
        for (int n = 0; n < 10; ++n)
            QCOMPARE(send(n), QString());
        QVERIFY(send(10).endsWith(QStringLiteral("HubException: RATE_LIMITED")));
        f->clock.advance(10s);
        // Type 6 is a ping.
        a.send(QJsonObject{{"type", 6}});
        QCOMPARE(send(11), QString());
    }

    // After a good handshake, a record that is not valid JSON gets a close message (type 7) naming
    // InvalidDataException, and then the socket closes.
    void invalidJsonClosesWithAnError() {
        HubSocket a(*f);
        QVERIFY(a.start(ServiceFixture::tokenOf(f->joinGuest(QStringLiteral("Alpha")))));
        a.sendText(handshake("{not json"));
        const auto close = a.nextNonPing();
        QVERIFY(close.has_value());
        QCOMPARE(close->value(QStringLiteral("type")).toInt(), 7);
        QVERIFY(close->value(QStringLiteral("error"))
                    .toString()
                    .contains(QStringLiteral("InvalidDataException")));
        QVERIFY(a.waitClosed());
    }

    // Server pings come every 15 s. At 14 s nothing arrives within 200 ms. At 15 s a ping arrives.
    // After 30 s with no client traffic, the connection is closed.
    void pingsEveryFifteenSecondsAndDropsSilentClients() {
        HubSocket a(*f);
        QVERIFY(a.start(ServiceFixture::tokenOf(f->joinGuest(QStringLiteral("Alpha")))));
        f->clock.advance(14s);
        QVERIFY(!a.next(200).has_value());
        f->clock.advance(1s);
        const auto ping = a.nextMessage();
        QVERIFY(ping.has_value());
        QCOMPARE(ping->value(QStringLiteral("type")).toInt(), 6);
        QCOMPARE(a.socket.state(), QAbstractSocket::ConnectedState);
        f->clock.advance(15s);
        QVERIFY(a.waitClosed());
    }

    // Six client pings, ten seconds apart, cover 60 s. The server pings at 15, 30, 45 and 60 s,
    // giving 4 pings of type 6. The connection stays open because the client is never silent for
    // long.
    void clientPingsKeepTheConnection() {
        HubSocket a(*f);
        QVERIFY(a.start(ServiceFixture::tokenOf(f->joinGuest(QStringLiteral("Alpha")))));
        QHash<int, int> seen;
        for (int i = 0; i < 6; ++i) {
            a.send(QJsonObject{{"type", 6}});
            // sync gathers the records received so far into seen, counted by message type.
            QVERIFY(a.sync(&seen));
            f->clock.advance(10s);
        }
        QVERIFY(a.sync(&seen));
        QCOMPARE(a.socket.state(), QAbstractSocket::ConnectedState);
        QCOMPARE(seen.value(6), 4);
    }

    // Joining again with the same member account ends the first session. The old hub gets
    // SIGNED_IN_ELSEWHERE, then a close without allowReconnect, and the old token now negotiates
    // to NOT_IN_ROOM.
    void secondJoinEndsTheFirstHubConnection() {
        const QJsonObject member{{"mode", "MEMBER"}, {"username", "member"}, {"password", "memberpass1"}};
        const QString first = ServiceFixture::tokenOf(f->joinAs(member));
        HubSocket a(*f);
        QVERIFY(a.start(first));
        QVERIFY(!ServiceFixture::tokenOf(f->joinAs(member)).isEmpty());
        const auto error = a.nextEvent(QStringLiteral("Error"));
        QVERIFY(error.has_value());
        QCOMPARE(error->value(QStringLiteral("code")).toString(), QStringLiteral("SIGNED_IN_ELSEWHERE"));
        QVERIFY(!error->value(QStringLiteral("message")).toString().isEmpty());
        const auto close = a.nextNonPing();
        QCOMPARE(close->value(QStringLiteral("type")).toInt(), 7);
        QVERIFY(!close->contains(QStringLiteral("allowReconnect")));
        QVERIFY(a.waitClosed());
        QCOMPARE(
            f->request("POST", QStringLiteral("/hub/rooms/negotiate?negotiateVersion=1"), {}, first).code(),
            QStringLiteral("NOT_IN_ROOM"));
    }

    // Replaces the fixture from init with one whose sessions last 20 s. Advancing exactly 20 s is
    // enough to expire the session and close the hub with TOKEN_EXPIRED.
    void expiryEndsTheHubConnection() {
        DevServiceOptions options = ServiceFixture::options();
        options.service.sessionLifetime = 20s;
        f = std::make_unique<ServiceFixture>(options);
        HubSocket a(*f);
        QVERIFY(a.start(ServiceFixture::tokenOf(f->joinGuest(QStringLiteral("Brief")))));
        f->clock.advance(20s);
        const auto error = a.nextEvent(QStringLiteral("Error"));
        QVERIFY(error.has_value());
        QCOMPARE(error->value(QStringLiteral("code")).toString(), QStringLiteral("TOKEN_EXPIRED"));
        QVERIFY(a.waitClosed());
    }

    void sessionEndsReachTheOpenConnection_data() {
        QTest::addColumn<QString>("code");
        QTest::newRow("left the room") << "NOT_IN_ROOM";
        QTest::newRow("staff access ended") << "STAFF_SESSION_ENDED";
    }
    // A session is ended either by leaving through the API or by the dev endpoint with a code.
    // Either way, the open connection gets an Error whose message is the shared ending text for
    // that code, then a close without reconnect.
    void sessionEndsReachTheOpenConnection() {
        QFETCH(QString, code);
        const QJsonObject joined = f->joinGuest(QStringLiteral("Leaver"));
        const QString token = ServiceFixture::tokenOf(joined);
        HubSocket a(*f);
        QVERIFY(a.start(token));
        const Answer ended =
            code == QLatin1String("NOT_IN_ROOM")
                ? f->api("POST",
                         QStringLiteral("/rooms/%1/leave")
                             .arg(demo::rooms::riyadh.toString(QUuid::WithoutBraces)),
                         {}, token)
                : f->request("POST", QStringLiteral("/_dev/sessions/end?participantId=%1&code=%2")
                                         .arg(ServiceFixture::idOf(joined), code));
        // Any 2xx is accepted because the two routes may answer with different success codes.
        QVERIFY2(ended.status / 100 == 2, ended.body.constData());
        const auto error = a.nextEvent(QStringLiteral("Error"));
        QVERIFY(error.has_value());
        QCOMPARE(error->value(QStringLiteral("code")).toString(), code);
        QCOMPARE(error->value(QStringLiteral("message")).toString(), hub::endingMessage(code));
        const auto close = a.nextNonPing();
        QVERIFY(close.has_value());
        QCOMPARE(close->value(QStringLiteral("type")).toInt(), 7);
        QVERIFY(!close->contains(QStringLiteral("allowReconnect")));
        QVERIFY(a.waitClosed());
        QCOMPARE(
            f->request("POST", QStringLiteral("/hub/rooms/negotiate?negotiateVersion=1"), {}, token).code(),
            QStringLiteral("NOT_IN_ROOM"));
    }

    // MUTED is not an ending code, so it gives 400. A valid code for an unknown participant
    // succeeds but reports ended false. The default of true in toBool makes a missing field fail
    // the test.
    void endingSwitchTakesOnlyEndingCodes() {
        const QString id = ServiceFixture::idOf(f->joinGuest(QStringLiteral("Stayer")));
        const QString path = QStringLiteral("/_dev/sessions/end?participantId=%1&code=%2");
        QCOMPARE(f->request("POST", path.arg(id, QStringLiteral("MUTED"))).status, 400);
        QCOMPARE(f->request("POST", path.arg(QUuid::createUuid().toString(QUuid::WithoutBraces),
                                             QStringLiteral("KICKED")))
                     .json()
                     .toObject()
                     .value(QStringLiteral("ended"))
                     .toBool(true),
                 false);
    }

    // The dev people endpoint seats a person who has no client. The watcher's hub must announce it
    // with the given id, name and rank, and the participants listing must include it.
    void peopleSwitchSeatsSomeoneWithoutAClient() {
        const QJsonObject watcher = f->joinGuest(QStringLiteral("Watcher"));
        const QString token = ServiceFixture::tokenOf(watcher);
        HubSocket hub(*f);
        QVERIFY(hub.start(token));
        const QString riyadh = demo::rooms::riyadh.toString(QUuid::WithoutBraces);
        const QString path = QStringLiteral("/_dev/rooms/people?roomId=%1").arg(riyadh);
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const auto body = [&](const QString& rank, const QString& personId) {
            return QJsonDocument(QJsonObject{{"id", personId},
                                             {"name", QStringLiteral("ليلى")},
                                             {"mode", "MEMBER"},
                                             {"rank", rank.isEmpty() ? QJsonValue() : QJsonValue(rank)}})
                .toJson();
        };
        QCOMPARE(f->request("POST", path, body(QStringLiteral("ADMIN"), id)).status, 200);

        const auto joined = hub.nextEvent(QStringLiteral("RoomJoined"));
        QVERIFY(joined.has_value());
        const QJsonObject person = joined->value(QStringLiteral("participant")).toObject();
        QCOMPARE(person.value(QStringLiteral("id")).toString(), id);
        QCOMPARE(person.value(QStringLiteral("name")).toString(), QStringLiteral("ليلى"));
        QCOMPARE(person.value(QStringLiteral("rank")).toString(), QStringLiteral("ADMIN"));
        const Answer listed = f->api("GET", QStringLiteral("/rooms/%1/participants").arg(riyadh), {}, token);
        QVERIFY(listed.body.contains(id.toUtf8()));

        // Once only; a rank must be one; the room must be there.
        QCOMPARE(f->request("POST", path, body({}, id)).status, 400);
        QCOMPARE(f->request("POST", path,
                            body(QStringLiteral("KING"), QUuid::createUuid().toString(QUuid::WithoutBraces)))
                     .status,
                 400);
        QCOMPARE(f->request("POST", QStringLiteral("/_dev/rooms/people?roomId=nothing"),
                            body({}, QUuid::createUuid().toString(QUuid::WithoutBraces)))
                     .status,
                 400);
    }

    // pattern=7 has the service make and store a picture in riyadh. A member of riyadh can fetch
    // it as PNG. A member of cairo asking through cairo's path gets IMAGE_NOT_FOUND.
    void pictureSwitchStoresAPictureOfTheRoom() {
        const QString riyadh = demo::rooms::riyadh.toString(QUuid::WithoutBraces);
        const Answer stored =
            f->request("POST", QStringLiteral("/_dev/chat/pictures?roomId=%1&pattern=7").arg(riyadh));
        QCOMPARE(stored.status, 200);
        const QString imageId = stored.json().toObject().value(QStringLiteral("imageId")).toString();
        QVERIFY(!QUuid(imageId).isNull());

        const QString token = ServiceFixture::tokenOf(f->joinGuest(QStringLiteral("Viewer")));
        const Answer picture =
            f->api("GET", QStringLiteral("/rooms/%1/chat/images/%2").arg(riyadh, imageId), {}, token);
        QCOMPARE(picture.status, 200);
        // PNG files start with this signature.
        QVERIFY(picture.body.startsWith("\x89PNG"));
        // Another room's member cannot see it.
        const QString cairoToken =
            ServiceFixture::tokenOf(f->joinGuest(QStringLiteral("Elsewhere"), demo::rooms::cairo));
        QCOMPARE(f->api("GET",
                        QStringLiteral("/rooms/%1/chat/images/%2")
                            .arg(demo::rooms::cairo.toString(QUuid::WithoutBraces), imageId),
                        {}, cairoToken)
                     .code(),
                 QStringLiteral("IMAGE_NOT_FOUND"));

        // A room id that is not a UUID, and a well-formed id of no room, both give 400.
        QCOMPARE(f->request("POST", QStringLiteral("/_dev/chat/pictures?roomId=nothing")).status, 400);
        QCOMPARE(f->request("POST", QStringLiteral("/_dev/chat/pictures?roomId=%1")
                                        .arg(QUuid::createUuid().toString(QUuid::WithoutBraces)))
                     .status,
                 400);
    }

    // A dropped client keeps its place while it is away for less than kPresenceGrace. 62 s and
    // grace minus 1 ms both keep it. Exactly the grace period loses it.
    void droppedClientKeepsItsPlaceThroughTheReconnectWaits_data() {
        QTest::addColumn<qint64>("awayMs");
        QTest::addColumn<bool>("stays");
        // The reconnect waits of the client add up to 62 s before its sixth attempt.
        QTest::newRow("sixth attempt") << qint64{62'000} << true;
        QTest::newRow("sixth attempt after slow ones")
            << qint64{std::chrono::milliseconds{kPresenceGrace - 1ms}.count()} << true;
        QTest::newRow("grace over") << qint64{std::chrono::milliseconds{kPresenceGrace}.count()} << false;
    }
    void droppedClientKeepsItsPlaceThroughTheReconnectWaits() {
        QFETCH(qint64, awayMs);
        QFETCH(bool, stays);
        const QJsonObject joined = f->joinGuest(QStringLiteral("Wanderer"));
        const QString token = ServiceFixture::tokenOf(joined);
        const QString id = ServiceFixture::idOf(joined);
        const QString participants =
            QStringLiteral("/rooms/%1/participants").arg(demo::rooms::riyadh.toString(QUuid::WithoutBraces));
        {
            HubSocket first(*f);
            QVERIFY(first.start(token));
            // drop reports how many connections it closed. The guest has just the one.
            QCOMPARE(f->service.hub().drop(QUuid(id)), 1);
            QVERIFY(first.waitClosed());
        }
        // The clock runs while the client has no connection.
        f->clock.advance(std::chrono::milliseconds{awayMs});

        HubSocket again(*f);
        // Reconnecting with the same token succeeds exactly when the place was kept.
        QCOMPARE(again.start(token), stays);
        const Answer listed = f->api("GET", participants, {}, token);
        if (!stays) {
            QCOMPARE(listed.code(), QStringLiteral("NOT_IN_ROOM"));
            return;
        }
        QStringList ids;
        for (const QJsonValue& p : listed.value().toArray())
            ids << p.toObject().value(QStringLiteral("id")).toString();
        QVERIFY(ids.contains(id));
    }

    // The connection token from negotiate is the polling id. The first GET returns 200 with no
    // body. The handshake is POSTed and its {} response collected by GET. An invocation and a ping
    // are POSTed together, and the ping gets no reply record. DELETE ends the connection with 202,
    // and a later poll gets 204.
    void longPollingRoundTrip() {
        const QString token = ServiceFixture::tokenOf(f->joinGuest(QStringLiteral("Poller")));
        const QString id =
            f->request("POST", QStringLiteral("/hub/rooms/negotiate?negotiateVersion=1"), {}, token)
                .json()
                .toObject()
                .value(QStringLiteral("connectionToken"))
                .toString();
        const QString path = QStringLiteral("/hub/rooms?id=") + id;
        const Answer first = f->request("GET", path, {}, token);
        QCOMPARE(first.status, 200);
        QVERIFY(first.body.isEmpty());
        QCOMPARE(f->request("POST", path, handshake("{\"protocol\":\"json\",\"version\":1}"), token).status,
                 200);
        QCOMPARE(f->request("GET", path, {}, token).body, handshake("{}"));
        const QJsonObject invocation{{"type", 1},
                                     {"invocationId", "1"},
                                     {"target", "SendMessage"},
                                     {"arguments", line(QStringLiteral("poll"))}};
        QCOMPARE(
            f->request("POST", path,
                       signalr::encodeRecord(invocation) + signalr::encodeRecord(QJsonObject{{"type", 6}}),
                       token)
                .status,
            200);
        const QList<QByteArray> records =
            f->request("GET", path, {}, token).body.split(signalr::kRecordSeparator);
        // The GET body holds the records, each ending with the separator.
        QCOMPARE(records.size(), 3); // the RoomMessage, the completion, and the empty tail
        QCOMPARE(QJsonDocument::fromJson(records[0]).object().value(QStringLiteral("target")).toString(),
                 QStringLiteral("RoomMessage"));
        QCOMPARE(
            QJsonDocument::fromJson(records[1]).object().value(QStringLiteral("invocationId")).toString(),
            QStringLiteral("1"));
        QCOMPARE(f->request("DELETE", path, {}, token).status, 202);
        QCOMPARE(f->request("GET", path, {}, token).status, 204);
    }

    // A connection id nobody holds is 404. No id at all is 400. A valid id polled with another
    // participant's token is 403. Polling a connection that is already using a WebSocket is 400.
    void transportRequestsAreChecked_data() {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<int>("status");
        QTest::newRow("unknown id") << "unknown" << 404;
        QTest::newRow("missing id") << "missing" << 400;
        QTest::newRow("someone else's token") << "stranger" << 403;
        QTest::newRow("poll after a websocket") << "mixed" << 400;
    }
    void transportRequestsAreChecked() {
        QFETCH(QString, variant);
        QFETCH(int, status);
        const QString token = ServiceFixture::tokenOf(f->joinGuest(QStringLiteral("Owner")));
        // Only started in the mixed case. Otherwise the negotiated connection stays unused.
        HubSocket owner(*f);
        QString id = f->request("POST", QStringLiteral("/hub/rooms/negotiate?negotiateVersion=1"), {}, token)
                         .json()
                         .toObject()
                         .value(QStringLiteral("connectionToken"))
                         .toString();
        QString bearer = token;
        if (variant == QLatin1String("unknown"))
            id = QStringLiteral("no-such-connection");
        if (variant == QLatin1String("stranger"))
            bearer = ServiceFixture::tokenOf(f->joinGuest(QStringLiteral("Stranger")));
        if (variant == QLatin1String("mixed")) {
            QVERIFY(owner.start(token));
            // The id of the live WebSocket connection replaces the one from negotiate, so the poll
            // targets a connection on the other transport.
            id = owner.connectionToken();
        }
        const QString path = variant == QLatin1String("missing") ? QStringLiteral("/hub/rooms")
                                                                 : QStringLiteral("/hub/rooms?id=") + id;
        QCOMPARE(f->request("GET", path, {}, bearer).status, status);
    }
};

QTEST_GUILESS_MAIN(HubTest)
#include "tst_hub.moc"
