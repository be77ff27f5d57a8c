// SPDX-License-Identifier: MIT
#include "LiveKitServer.h"
#include "RoomFixture.h"
#include "ServiceFixture.h"
#include "SyntheticSpeakers.h"
#include "TestHttpServer.h"
#include "devservice/app/MediaRooms.h"
#include "devservice/core/Time.h"
#include "devservice/domain/BanService.h"
#include "devservice/domain/MediaToken.h"
#include "devservice/domain/ModerationService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QSignalSpy>
#include <QTest>

using namespace tarnwick::devservice;
using namespace tarnwick::devservice::test;
using tarnwick::test::LiveKitServer;
using tarnwick::test::ScriptedReply;
using tarnwick::test::SyntheticSpeakers;
using tarnwick::test::TestHttpServer;
using namespace std::chrono_literals;

namespace {

const QString kUpdateRoute = QStringLiteral("POST /twirp/livekit.RoomService/UpdateParticipant");
const QString kRemoveRoute = QStringLiteral("POST /twirp/livekit.RoomService/RemoveParticipant");

/// Voice and moderation on one room, with every permission the media server would be told.
struct Permissions : RoomFixture {
    // Members are built in declaration order, so `bans` and `voice` exist before `moderation`
    // takes references to them; moving `moderation` above either would hand it an unconstructed
    // object.
    BanService bans{core};
    VoiceService voice{core};
    ModerationService moderation{core, membership, bans, voice};
    // Join tokens keyed by the names "admin" and "guest"; `caller()` and `id()` look them up, so
    // only these two names resolve to a participant.
    QHash<QString, QString> tokens;
    // One record per call of the permission-change callback registered in the constructor, kept in
    // call order.
    struct Sent {
        QString roomName;
        QString identity;
        MediaPermission permission;
    };
    std::vector<Sent> sent;

    Permissions() {
        // Gives the core a media server configuration; these fixture tests read what VoiceService
        // reports through its callback, so the recorded `sent` list is what they check.
        core.options.media = MediaServer{QStringLiteral("ws://127.0.0.1:1"), QStringLiteral("key"),
                                         QStringLiteral("a-secret-of-at-least-thirty-two-chars")};
        // The admin joins as a member and the guest as a guest, so the admin can mute and grant
        // while the guest holds the places.
        tokens.insert(QStringLiteral("admin"), join(RoomFixture::member(QStringLiteral("admin"))));
        tokens.insert(QStringLiteral("guest"), join(RoomFixture::guest(QStringLiteral("guest"))));
        // Marks both joined identities as connected before any test authorizes a caller with their
        // tokens.
        for (const QString& token : std::as_const(tokens))
            membership.connectionOpened(idOf(token));
        // Every permission VoiceService decides is appended here, so tests can count sends exactly
        // and compare their order.
        voice.onPermissionChange(
            [this](const QString& roomName, const QString& identity, const MediaPermission& permission) {
                sent.push_back({roomName, identity, permission});
            });
    }
    // Dereferences the authorization result without a check, so it relies on `who` being one of
    // the two joined names.
    Caller caller(const QString& who) { return *membership.authorize(room->id, tokens.value(who)); }
    QUuid id(const QString& who) { return idOf(tokens.value(who)); }
    // The guest's room participant, read to see which places survive a mute.
    Participant& guest() { return *room->participant(id(QStringLiteral("guest"))); }
    /// The sources of each permission sent, "-" for none.
    QStringList sentSources() const {
        QStringList out;
        for (const Sent& s : sent)
            out << sourcesOf(s.permission);
        return out;
    }
    // Names the granted sources in a fixed order, microphone before camera: {true, true} gives
    // "mic+camera", {false, true} gives "camera", and {false, false} gives "-".
    static QString sourcesOf(const MediaPermission& p) {
        QStringList names;
        if (p.microphone)
            names << QStringLiteral("mic");
        if (p.camera)
            names << QStringLiteral("camera");
        return names.isEmpty() ? QStringLiteral("-") : names.join(u'+');
    }
};

// Splits a JWT on '.' and base64url-decodes part `index` (0 is the header, 1 the claims); an index
// past the end yields an empty byte array and so an empty object.
QJsonObject jwtPart(const QByteArray& token, int index) {
    return QJsonDocument::fromJson(
               QByteArray::fromBase64(token.split('.').value(index), QByteArray::Base64UrlEncoding))
        .object();
}

// Recomputes the HMAC-SHA256 of "header.payload" with `secret`, encodes it as unpadded base64url
// and compares it to the third part; any token not made of exactly three parts fails.
bool signedWith(const QByteArray& token, const QString& secret) {
    const QList<QByteArray> parts = token.split('.');
    if (parts.size() != 3)
        return false;
    const QByteArray expected = QMessageAuthenticationCode::hash(parts[0] + '.' + parts[1], secret.toUtf8(),
                                                                 QCryptographicHash::Sha256)
                                    .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return parts[2] == expected;
}

/// Collects Qt's log lines while it lives.
class QtLog {
public:
    // Clears the shared lines and installs a handler that records each message of every type; the
    // handler is a captureless lambda, which is why the lines live in a static member rather than
    // in the instance.
    QtLog() {
        s_lines.clear();
        m_previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& message) { s_lines << message; });
    }
    // Puts the previous handler back, so messages reach it again once this object is gone; the
    // recorded lines stay until the next QtLog is built.
    ~QtLog() { qInstallMessageHandler(m_previous); }
    const QStringList& lines() const { return s_lines; }

private:
    // Shared by all instances, so only one QtLog should be alive at a time.
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

// Takes the test HTTP server's address and switches its scheme to ws; `mediaApiUrl` maps ws back
// to http, so API calls made from this configuration land on `http`.
MediaServer fakeServer(const TestHttpServer& http) {
    QUrl url = http.baseUrl();
    url.setScheme(QStringLiteral("ws"));
    return MediaServer{url.toString(), QStringLiteral("fake-key"),
                       QStringLiteral("fake-secret-0123456789abcdef0123456789")};
}

} // namespace

class MediaPermissionsTest : public QObject {
    Q_OBJECT

private slots:
    // What the service decides -------------------------------------------------------------

    void permissionFollowsPlacesAndMute_data() {
        QTest::addColumn<bool>("mic");
        QTest::addColumn<bool>("camera");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<QJsonObject>("expected");
        // Builds the expected wire form of a permission: subscribing is always allowed, data
        // publishing never, and `can_publish` is true only together with a non-empty source list,
        // which is why every muted row expects no publishing at all.
        const auto permission = [](bool publish, QStringList sources) {
            return QJsonObject{{"can_subscribe", true},
                               {"can_publish", publish},
                               {"can_publish_data", false},
                               {"can_publish_sources", QJsonArray::fromStringList(sources)}};
        };
        QTest::newRow("no place") << false << false << false << permission(false, {});
        QTest::newRow("mic place") << true << false << false << permission(true, {"MICROPHONE"});
        QTest::newRow("camera place") << false << true << false << permission(true, {"CAMERA"});
        QTest::newRow("both places") << true << true << false << permission(true, {"MICROPHONE", "CAMERA"});
        QTest::newRow("mic place, muted") << true << false << true << permission(false, {});
        QTest::newRow("both places, muted") << true << true << true << permission(false, {});
        QTest::newRow("no place, muted") << false << false << true << permission(false, {});
    }
    void permissionFollowsPlacesAndMute() {
        QFETCH(bool, mic);
        QFETCH(bool, camera);
        QFETCH(bool, muted);
        QFETCH(QJsonObject, expected);
        // A fresh fixture per row, so the sends counted below come from this row alone.
        Permissions p;
        if (mic)
            QVERIFY(p.voice.takeMic(p.caller(QStringLiteral("guest"))));
        if (camera)
            QVERIFY(p.voice.takeCamera(p.caller(QStringLiteral("guest"))));
        if (muted)
            QVERIFY(p.moderation.mute(p.caller(QStringLiteral("admin")), p.id(QStringLiteral("guest")), 5));

        // What the server is told last, and what a token issued now says, agree.
        const bool changed = mic || camera;
        // One send per place taken plus one for the mute, e.g. the "both places, muted" row
        // expects 3 and "no place" expects 0.
        QCOMPARE(p.sent.size(), std::size_t(mic) + std::size_t(camera) + std::size_t(muted));
        // Guarded because with nothing sent `back()` would be called on an empty vector.
        if (changed || muted) {
            const auto& last = p.sent.back();
            QCOMPARE(last.roomName, idText(p.room->id));
            QCOMPARE(last.identity, idText(p.id(QStringLiteral("guest"))));
            // The request built from the last send carries room, identity and the permission, and
            // its permission must equal the row's expected object.
            QCOMPARE(updateParticipantRequest(last.roomName, last.identity, last.permission),
                     (QJsonObject{
                         {"room", last.roomName}, {"identity", last.identity}, {"permission", expected}}));
        }
        // A token issued after the changes must agree with the last send: `canSpeak` is true
        // exactly when MICROPHONE is among the expected sources, and `canUseCamera` exactly when
        // CAMERA is.
        const auto token = p.voice.token(p.caller(QStringLiteral("guest")));
        QVERIFY(token);
        QCOMPARE(token->value(QStringLiteral("canSpeak")).toBool(),
                 expected.value(QStringLiteral("can_publish_sources"))
                     .toArray()
                     .contains(QStringLiteral("MICROPHONE")));
        QCOMPARE(token->value(QStringLiteral("canUseCamera")).toBool(),
                 expected.value(QStringLiteral("can_publish_sources"))
                     .toArray()
                     .contains(QStringLiteral("CAMERA")));
        // A mute keeps the places, so that its end can give the permissions back.
        QCOMPARE(p.guest().speaker, mic);
        QCOMPARE(p.guest().cameraOn, camera);
    }

    void everyPlaceChangeIsSentOnce() {
        Permissions p;
        const Caller guest = p.caller(QStringLiteral("guest"));
        const Caller admin = p.caller(QStringLiteral("admin"));
        const QUuid guestId = p.id(QStringLiteral("guest"));
        // Trace of the sends: take mic gives "mic", the repeated take adds nothing, take camera
        // gives "mic+camera".
        QVERIFY(p.voice.takeMic(guest));
        QVERIFY(p.voice.takeMic(guest)); // already held: nothing new
        QVERIFY(p.voice.takeCamera(guest));
        // The first release gives "camera"; the second finds no mic held and sends nothing.
        p.voice.releaseMic(guest);
        p.voice.releaseMic(guest);
        // Grant gives "mic+camera", revoke gives "camera", stopping the camera gives "-", and
        // releasing a camera already stopped sends nothing, six sends in all.
        QVERIFY(p.voice.grantMic(admin, guestId));
        QVERIFY(p.voice.revokeMic(admin, guestId));
        QVERIFY(p.voice.stopCamera(admin, guestId));
        p.voice.releaseCamera(guest);
        QCOMPARE(p.sentSources(), (QStringList{"mic", "mic+camera", "camera", "mic+camera", "camera", "-"}));
        // Raising and lowering a hand is no place.
        QVERIFY(p.voice.raiseHand(guest));
        p.voice.lowerHand(guest);
        // Still six after raising and lowering the hand, so hand changes never reach the
        // permission callback.
        QCOMPARE(p.sent.size(), std::size_t{6});
    }

    void muteEndGivesThePermissionsBack() {
        Permissions p;
        const Caller guest = p.caller(QStringLiteral("guest"));
        QVERIFY(p.voice.takeMic(guest));
        QVERIFY(p.voice.raiseHand(guest));
        QVERIFY(p.voice.takeCamera(guest));
        // A mute of 5, which ends once the clock has moved five minutes, as the advance below
        // shows.
        QVERIFY(p.moderation.mute(p.caller(QStringLiteral("admin")), p.id(QStringLiteral("guest")), 5));
        // The mute sends "-" even though the guest still holds mic and camera.
        QCOMPARE(p.sentSources().back(), QStringLiteral("-"));
        QVERIFY(p.guest().speaker);
        QVERIFY(!p.guest().handRaisedAt); // a muted hand has nothing to wait for
        // Still muted: asking again changes nothing, but the server hears it again.
        QCOMPARE(p.voice.permissions(guest).value(QStringLiteral("canSpeak")).toBool(), false);
        // The last send stays "-", so a permissions request during the mute cannot restore
        // publishing.
        QCOMPARE(p.sentSources().back(), QStringLiteral("-"));

        const std::size_t before = p.sent.size();
        // Moving the clock to the end of the mute emits one ParticipantUnmuted event and exactly
        // one more send, restoring both sources.
        p.clock.advance(5min);
        QCOMPARE(p.log.of(QStringLiteral("ParticipantUnmuted")).size(), std::size_t{1});
        QCOMPARE(p.sent.size(), before + 1);
        QCOMPARE(p.sentSources().back(), QStringLiteral("mic+camera"));
        QCOMPARE(p.voice.permissions(guest).value(QStringLiteral("canSpeak")).toBool(), true);

        // Unmuted by staff before the end: the same.
        QVERIFY(p.moderation.mute(p.caller(QStringLiteral("admin")), p.id(QStringLiteral("guest")),
                                  std::nullopt));
        QCOMPARE(p.sentSources().back(), QStringLiteral("-"));
        QVERIFY(p.moderation.unmute(p.caller(QStringLiteral("admin")), p.id(QStringLiteral("guest"))));
        QCOMPARE(p.sentSources().back(), QStringLiteral("mic+camera"));
    }

    void tokensOfTheServerApi() {
        const MediaServer server{QStringLiteral("wss://media.example:7443/lk/"), QStringLiteral("key"),
                                 QStringLiteral("a-secret-of-at-least-thirty-two-chars")};
        // A wss server URL becomes https, keeping its path prefix ("/lk/") and appending the twirp
        // route; the next check shows ws becoming http with no prefix.
        QCOMPARE(mediaApiUrl(server, QStringLiteral("UpdateParticipant")),
                 QUrl(QStringLiteral(
                     "https://media.example:7443/lk/twirp/livekit.RoomService/UpdateParticipant")));
        QCOMPARE(mediaApiUrl(MediaServer{QStringLiteral("ws://127.0.0.1:7880"), {}, {}}, QStringLiteral("X")),
                 QUrl(QStringLiteral("http://127.0.0.1:7880/twirp/livekit.RoomService/X")));

        // A fixed instant, so the token's time claims can be checked against a known value.
        const QDateTime now(QDate(2030, 1, 1), QTime(12, 0), Qt::UTC);
        const QByteArray token = mediaAdminToken(server, QStringLiteral("room-1"), now).toLatin1();
        QVERIFY(signedWith(token, server.apiSecret));
        // A different secret must not verify, so the signature really depends on the API secret.
        QVERIFY(!signedWith(token, QStringLiteral("another-secret-of-thirty-two-chars!")));
        const QJsonObject claims = jwtPart(token, 1);
        QCOMPARE(claims.value("iss").toString(), QStringLiteral("key"));
        QCOMPARE(claims.value("video").toObject(), (QJsonObject{{"room", "room-1"}, {"roomAdmin", true}}));
        // The token is valid from no later than `now` until some moment within 120 seconds after
        // it.
        QVERIFY(claims.value("nbf").toInteger() <= now.toSecsSinceEpoch());
        QVERIFY(claims.value("exp").toInteger() > now.toSecsSinceEpoch());
        QVERIFY(claims.value("exp").toInteger() <= now.toSecsSinceEpoch() + 120);
        // No subject claim: the admin token grants room administration without naming any
        // participant.
        QVERIFY(!claims.contains("sub"));
    }

    // What goes over the wire --------------------------------------------------------------

    void updatesReachTheServerApi() {
        TestHttpServer http;
        http.answer(kUpdateRoute, ScriptedReply::json(200, QJsonObject{{"identity", "p1"}}));
        const MediaServer server = fakeServer(http);
        ManualClock clock;
        // MediaRooms sends permission updates over HTTP and reports each reply through `answered`
        // as (room, identity, status, error code).
        MediaRooms rooms(server, clock);
        QSignalSpy answered(&rooms, &MediaRooms::answered);
        rooms.updatePermission(QStringLiteral("room-1"), QStringLiteral("p1"), MediaPermission{true, false});
        QVERIFY(answered.wait(kNetworkWaitMs));
        // A 200 reply is reported with an empty error code.
        QCOMPARE(answered.at(0), (QVariantList{"room-1", "p1", 200, QString()}));

        QCOMPARE(http.count(kUpdateRoute), 1);
        const auto& request = http.requests().front();
        QVERIFY(request.header("content-type").startsWith("application/json"));
        const QByteArray authorization = request.header("authorization");
        QVERIFY(authorization.startsWith("Bearer "));
        // Drops the 7 characters of "Bearer " to leave the bare JWT.
        const QByteArray token = authorization.mid(7);
        QVERIFY(signedWith(token, server.apiSecret));
        QCOMPARE(jwtPart(token, 0).value("alg").toString(), QStringLiteral("HS256"));
        const QJsonObject claims = jwtPart(token, 1);
        QCOMPARE(claims.value("iss").toString(), server.apiKey);
        QCOMPARE(claims.value("video").toObject(), (QJsonObject{{"room", "room-1"}, {"roomAdmin", true}}));
        QVERIFY(claims.value("exp").toInteger() > clock.now().toSecsSinceEpoch());
        // The body must be exactly the JSON that `updateParticipantRequest` builds for the same
        // arguments.
        QCOMPARE(QJsonDocument::fromJson(request.body).object(),
                 updateParticipantRequest(QStringLiteral("room-1"), QStringLiteral("p1"),
                                          MediaPermission{true, false}));
        // Nothing stays pending once the reply has arrived.
        QCOMPARE(rooms.pending(), 0);
    }

    void aParticipantsChangesGoOutInOrderNewestWins() {
        TestHttpServer http;
        http.answer(kUpdateRoute, ScriptedReply::json(200, QJsonObject{}));
        // Replies on the update route are held back until `release()`, so requests stay on the
        // way.
        http.hold(kUpdateRoute);
        ManualClock clock;
        MediaRooms rooms(fakeServer(http), clock);
        QSignalSpy answered(&rooms, &MediaRooms::answered);
        // Three decisions for p1 and one for p2, all made before any reply.
        rooms.updatePermission(QStringLiteral("r"), QStringLiteral("p1"), MediaPermission{true, false});
        rooms.updatePermission(QStringLiteral("r"), QStringLiteral("p1"), MediaPermission{false, false});
        rooms.updatePermission(QStringLiteral("r"), QStringLiteral("p1"), MediaPermission{false, true});
        rooms.updatePermission(QStringLiteral("r"), QStringLiteral("p2"), MediaPermission{true, false});
        // One on the way per participant; the others do not wait for them.
        QTRY_COMPARE_WITH_TIMEOUT(http.heldCount(), 2, kNetworkWaitMs);
        // Three pending: p1's request on the way, p1's newest decision waiting, and p2's request;
        // the middle p1 decision ({false, false}) was replaced by the newest one and is never
        // sent.
        QCOMPARE(rooms.pending(), 3);
        http.release();
        QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 3, kNetworkWaitMs);
        QCOMPARE(http.count(kUpdateRoute), 3);
        QStringList p1Bodies;
        for (const auto& request : http.requests()) {
            const QJsonObject body = QJsonDocument::fromJson(request.body).object();
            if (body.value("identity").toString() == QLatin1String("p1"))
                p1Bodies << QString::fromUtf8(
                    QJsonDocument(body.value("permission").toObject().value("can_publish_sources").toArray())
                        .toJson(QJsonDocument::Compact));
        }
        // p1's requests went out in order, first mic then camera, with nothing sent for the
        // replaced decision.
        QCOMPARE(p1Bodies, (QStringList{R"(["MICROPHONE"])", R"(["CAMERA"])"}));
        QCOMPARE(rooms.pending(), 0);
    }

    void failuresAreLoggedWithoutTheToken_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("warned");
        // A 404 not_found is expected to log no warning, while the refusal and server-error rows
        // must log "not done".
        QTest::newRow("not in the media room yet") << 404 << "not_found" << false;
        QTest::newRow("refused") << 401 << "unauthenticated" << true;
        QTest::newRow("server trouble") << 500 << "internal" << true;
    }
    void failuresAreLoggedWithoutTheToken() {
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(bool, warned);
        TestHttpServer http;
        http.answer(kUpdateRoute, ScriptedReply::json(status, QJsonObject{{"code", code}, {"msg", "no"}}));
        ManualClock clock;
        const MediaServer server = fakeServer(http);
        MediaRooms rooms(server, clock);
        QSignalSpy answered(&rooms, &MediaRooms::answered);
        // Starts collecting log output before the update is sent, so any warning about the reply
        // is captured.
        QtLog log;
        rooms.updatePermission(QStringLiteral("r"), QStringLiteral("p1"), MediaPermission{true, false});
        QVERIFY(answered.wait(kNetworkWaitMs));
        QCOMPARE(answered.at(0).at(2).toInt(), status);
        QCOMPARE(answered.at(0).at(3).toString(), code);
        // The bearer token as sent, taken so the test can check the log never contains its
        // signature part.
        const QString token = QString::fromLatin1(http.requests().front().header("authorization").mid(7));
        const QString all = log.lines().join(u'\n');
        QCOMPARE(all.contains(u"not done"), warned);
        // Only the third, signature part is checked, so the log may name the header or claims but
        // not what proves the token.
        QVERIFY(!all.contains(token.section(u'.', 2)));
        QVERIFY(!all.contains(server.apiSecret));
        // Only a not_found reply leaves the update pending for a retry; the other failures are
        // dropped at once.
        QCOMPARE(rooms.pending(), code == QLatin1String("not_found") ? 1 : 0);
    }

    void someoneNotInTheMediaRoomYetIsToldTwiceMore() {
        // The token may have been minted just before the change, while the participant was on
        // the way into the media room.
        TestHttpServer http;
        http.answer(kUpdateRoute, ScriptedReply::json(404, QJsonObject{{"code", "not_found"}}));
        ManualClock clock;
        MediaRooms rooms(fakeServer(http), clock);
        QSignalSpy answered(&rooms, &MediaRooms::answered);
        rooms.updatePermission(QStringLiteral("r"), QStringLiteral("p1"), MediaPermission{true, false});
        // Each round: a 404 reply arrives, the update stays pending, one millisecond short of
        // `kRetryDelay` no new request has gone out, and the last millisecond triggers the retry.
        for (int retry = 1; retry <= MediaRooms::kRetries; ++retry) {
            QTRY_COMPARE_WITH_TIMEOUT(answered.size(), retry, kNetworkWaitMs);
            QCOMPARE(rooms.pending(), 1);
            clock.advance(MediaRooms::kRetryDelay - 1ms);
            QCOMPARE(http.count(kUpdateRoute), retry);
            clock.advance(1ms);
        }
        // After the first send plus `kRetries` retries the update is given up: nothing stays
        // pending and a further minute brings no more requests.
        QTRY_COMPARE_WITH_TIMEOUT(answered.size(), MediaRooms::kRetries + 1, kNetworkWaitMs);
        QCOMPARE(rooms.pending(), 0);
        clock.advance(1min);
        QCOMPARE(http.count(kUpdateRoute), MediaRooms::kRetries + 1);
        // Every attempt carried the same permission, with `can_publish` true.
        for (const auto& request : http.requests())
            QCOMPARE(QJsonDocument::fromJson(request.body)
                         .object()
                         .value("permission")
                         .toObject()
                         .value("can_publish")
                         .toBool(),
                     true);

        // A newer decision replaces a waiting retry, and is sent at once.
        answered.clear();
        rooms.updatePermission(QStringLiteral("r"), QStringLiteral("p1"), MediaPermission{true, false});
        QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 1, kNetworkWaitMs);
        // Sent at once, without waiting for the retry delay of the earlier decision, and it
        // replaces that waiting retry.
        rooms.updatePermission(QStringLiteral("r"), QStringLiteral("p1"), MediaPermission{false, false});
        QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 2, kNetworkWaitMs);
        QCOMPARE(QJsonDocument::fromJson(http.requests().back().body)
                     .object()
                     .value("permission")
                     .toObject()
                     .value("can_publish")
                     .toBool(),
                 false);
        // The newer decision also got a 404, so it now has its own pending retry.
        QCOMPARE(rooms.pending(), 1); // its own retry
    }

    void aMicPlaceTakenOverRestReachesTheServer() {
        TestHttpServer http;
        http.answer(kUpdateRoute, ScriptedReply::json(200, QJsonObject{}));
        DevServiceOptions options = ServiceFixture::options();
        // Points the whole service at the test HTTP server, so API routes can be checked for what
        // they cause on the media side.
        options.service.media = fakeServer(http);
        ServiceFixture f(options);
        QVERIFY(f.service.mediaRooms());
        const QJsonObject joined = f.joinGuest(QStringLiteral("Talker"));
        // The demo room's id without braces is used as the media room name.
        const QString room = demo::rooms::riyadh.toString(QUuid::WithoutBraces);
        QCOMPARE(f.api("POST", QStringLiteral("/rooms/%1/voice/mic").arg(room), {},
                       ServiceFixture::tokenOf(joined))
                     .status,
                 204);
        // Taking the mic through the API leads to one update carrying the guest's identity and a
        // mic-only permission.
        QTRY_COMPARE_WITH_TIMEOUT(http.count(kUpdateRoute), 1, kNetworkWaitMs);
        QCOMPARE(QJsonDocument::fromJson(http.requests().front().body).object(),
                 updateParticipantRequest(room, ServiceFixture::idOf(joined), MediaPermission{true, false}));
        // The client asks again after a mute: the server hears it again.
        QCOMPARE(f.api("POST", QStringLiteral("/rooms/%1/voice/permissions").arg(room), {},
                       ServiceFixture::tokenOf(joined))
                     .status,
                 200);
        // A second update follows the permissions request, even though the place did not change.
        QTRY_COMPARE_WITH_TIMEOUT(http.count(kUpdateRoute), 2, kNetworkWaitMs);

        // Whoever leaves the room leaves its media room too, whatever their client does.
        http.answer(kRemoveRoute, ScriptedReply::json(200, QJsonObject{}));
        QCOMPARE(
            f.api("POST", QStringLiteral("/rooms/%1/leave").arg(room), {}, ServiceFixture::tokenOf(joined))
                .status,
            204);
        QTRY_COMPARE_WITH_TIMEOUT(http.count(kRemoveRoute), 1, kNetworkWaitMs);
        const auto& removal = http.requests().back();
        // The removal body names only the room and the identity.
        QCOMPARE(QJsonDocument::fromJson(removal.body).object(),
                 (QJsonObject{{"room", room}, {"identity", ServiceFixture::idOf(joined)}}));
        const QByteArray token = removal.header("authorization").mid(7);
        // The removal is signed with the configured API secret and carries a room-admin grant for
        // that room.
        QVERIFY(signedWith(token, options.service.media->apiSecret));
        QCOMPARE(jwtPart(token, 1).value("video").toObject(),
                 (QJsonObject{{"room", room}, {"roomAdmin", true}}));
    }

    void aRemovalWaitsForTheUpdateOnTheWayAndIsNotRetried() {
        TestHttpServer http;
        http.answer(kUpdateRoute, ScriptedReply::json(200, QJsonObject{}));
        http.answer(kRemoveRoute, ScriptedReply::json(404, QJsonObject{{"code", "not_found"}}));
        // Holding the update keeps it on the way, so the removal for the same participant has to
        // queue behind it.
        http.hold(kUpdateRoute);
        ManualClock clock;
        MediaRooms rooms(fakeServer(http), clock);
        QSignalSpy answered(&rooms, &MediaRooms::answered);
        rooms.updatePermission(QStringLiteral("r"), QStringLiteral("p1"), MediaPermission{true, false});
        rooms.removeParticipant(QStringLiteral("r"), QStringLiteral("p1"));
        QTRY_COMPARE_WITH_TIMEOUT(http.heldCount(), 1, kNetworkWaitMs);
        // The removal has not been sent while p1's update is still on the way.
        QCOMPARE(http.count(kRemoveRoute), 0);
        http.release();
        QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 2, kNetworkWaitMs);
        // Sent once the update's reply arrived; both replies are reported.
        QCOMPARE(http.count(kRemoveRoute), 1);
        QCOMPARE(rooms.pending(), 0);
        clock.advance(1min);
        // The removal got a 404 yet is not retried: nothing pending and no new request after a
        // minute.
        QCOMPARE(http.count(kRemoveRoute), 1);
    }

    // Against a real media server ----------------------------------------------------------

    void theMediaServerAcceptsTheAdminToken() {
        // Skipped where no real media server can be run.
        if (!LiveKitServer::available())
            QSKIP(qPrintable(LiveKitServer::missingMessage()));
        LiveKitServer livekit;
        QVERIFY2(livekit.start(), qPrintable(livekit.failure()));
        SystemClock clock;
        const MediaServer server{livekit.url().toString(), livekit.apiKey(), livekit.apiSecret()};
        MediaRooms rooms(server, clock);
        QSignalSpy answered(&rooms, &MediaRooms::answered);
        // Nobody is in the room: the server took the token and looked (not_found, not unauthenticated).
        rooms.updatePermission(QStringLiteral("room-1"), QStringLiteral("p1"), MediaPermission{true, false});
        // Nobody is in the room, so a not_found 404 shows the server accepted the admin token and
        // looked for the participant.
        QVERIFY(answered.wait(kNetworkWaitMs));
        QCOMPARE(answered.at(0).at(3).toString(), QStringLiteral("not_found"));
        QCOMPARE(answered.at(0).at(2).toInt(), 404);

        // Same key and URL but a different secret, so the server should refuse the token.
        MediaRooms forged(
            MediaServer{server.url, server.apiKey, QStringLiteral("not-the-secret-0123456789abcdef")}, clock);
        QSignalSpy refused(&forged, &MediaRooms::answered);
        // Collects the warning the refusal logs, keeping it out of the test output.
        QtLog log;
        forged.updatePermission(QStringLiteral("room-1"), QStringLiteral("p1"), MediaPermission{true, false});
        QVERIFY(refused.wait(kNetworkWaitMs));
        QCOMPARE(refused.at(0).at(2).toInt(), 401);
    }

    void aConnectedSpeakerLosesTheMicrophoneOrTheRoomAtOnce() {
        if (!LiveKitServer::available())
            QSKIP(qPrintable(LiveKitServer::missingMessage()));
        if (!SyntheticSpeakers::available())
            QSKIP(qPrintable(SyntheticSpeakers::missingMessage()));
        LiveKitServer livekit;
        QVERIFY2(livekit.start(), qPrintable(livekit.failure()));
        SystemClock clock;
        const MediaServer server{livekit.url().toString(), livekit.apiKey(), livekit.apiSecret()};
        const QDateTime now = clock.now();
        // A mic-only grant valid from ten seconds before now until ten minutes after; the second
        // grant differs only in identity.
        const MediaGrant grant{QStringLiteral("room-1"),     QStringLiteral("p1"), QStringLiteral("Speaker"),
                               MediaPermission{true, false}, now.addSecs(-10),     now.addSecs(600)};
        MediaGrant second = grant;
        second.identity = QStringLiteral("p2");
        SyntheticSpeakers speaker;
        QVERIFY(speaker.start(livekit.url(),
                              {mediaAccessToken(server, grant), mediaAccessToken(server, second)}));
        // Both synthetic speakers must be speaking before any permission is changed.
        QVERIFY2(speaker.waitForSpeaking(2), speaker.output().constData());

        MediaRooms rooms(server, clock);
        QSignalSpy answered(&rooms, &MediaRooms::answered);
        // Camera only, so p1 loses the microphone while still connected.
        rooms.updatePermission(grant.roomName, grant.identity, MediaPermission{false, true});
        QVERIFY(answered.wait(kNetworkWaitMs));
        QCOMPARE(answered.at(0), (QVariantList{"room-1", "p1", 200, QString()}));
        // The server told the participant, whose SDK saw the microphone go.
        QVERIFY2(speaker.waitForLine(QStringLiteral("p1: may no longer speak")),
                 speaker.output().constData());

        // Taken out of the media room: the server tells the participant why.
        rooms.removeParticipant(second.roomName, second.identity);
        QVERIFY(answered.wait(kNetworkWaitMs));
        QCOMPARE(answered.at(1), (QVariantList{"room-1", "p2", 200, QString()}));
        // The speakers report p2's disconnect together with the reason the server gave.
        QVERIFY2(speaker.waitForLine(QStringLiteral("p2: disconnected (%1)").arg(4)),
                 speaker.output().constData());
    }
};

QTEST_MAIN(MediaPermissionsTest)
#include "tst_media_permissions.moc"
