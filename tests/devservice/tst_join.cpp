// SPDX-License-Identifier: MIT
#include "RoomFixture.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QTest>

using namespace tarnwick::devservice;
using namespace tarnwick::devservice::test;
using namespace std::chrono_literals;

namespace {

enum class Setup {
    Open,
    NoGuests,
    OnHold,
    Full,
    Locked,
    LockedWithList,
    MembersOnly,
    Gate,
    DeviceBanned,
    CountryBlocked
};

// Changes the fixture's room in place so that one join row starts from a known state. Open keeps
// the fixture defaults. Full sets capacity to 1 and first joins a guest named Early, so the row's
// own join is the second one and finds the room taken. LockedWithList adds the id of the account
// named member to the lock's allowed set.
void apply(RoomFixture& f, Setup setup) {
    Room& room = *f.room;
    switch (setup) {
    case Setup::Open:
        break;
    case Setup::NoGuests:
        room.allowGuests = false;
        break;
    case Setup::OnHold:
        room.subscription.status = QStringLiteral("HELD");
        break;
    case Setup::Full:
        room.capacity = 1;
        f.join(RoomFixture::guest(QStringLiteral("Early")));
        break;
    case Setup::Locked:
        room.lock.locked = true;
        break;
    case Setup::LockedWithList:
        room.lock.locked = true;
        room.lockAllowed.insert(room.accountNamed(QStringLiteral("member"))->id);
        break;
    // The room stays locked but takes this mode string. The rows show that a member then passes
    // with rank MEMBER, while a guest still gets ROOM_LOCKED.
    case Setup::MembersOnly:
        room.lock.locked = true;
        room.lock.lockMode = QStringLiteral("MEMBERS_AND_MODERATORS_ONLY");
        break;
    // With the entry gateway on, the rows expect non-root requests, a guest and the master account
    // alike, to get ENTRY_PENDING, while root passes.
    case Setup::Gate:
        room.lock.locked = true;
        room.lock.entryGatewayEnabled = true;
        break;
    // The braces give the local Ban its own scope. Without them, the later case label would jump
    // past its initialization, and the code would not compile.
    case Setup::DeviceBanned: {
        Ban ban;
        ban.id = f.random.uuid();
        ban.name = QStringLiteral("Ali");
        // The ban matches by device id. The banned-device row pairs it with the guest built for
        // Ali and expects BANNED.
        ban.deviceId = QStringLiteral("device-Ali");
        ban.createdAt = f.clock.now();
        room.bans.push_back(ban);
        break;
    }
    // This blocks whichever country the core options name as local. The blocked-country row
    // expects a plain guest to be refused with BANNED.
    case Setup::CountryBlocked:
        room.countryBlocks.push_back(
            CountryBlock{f.random.uuid(), f.core.options.localCountry, {}, f.clock.now()});
        break;
    }
}

} // namespace

// QTest::addColumn and QFETCH keep row data in QVariant, so Setup and JoinRequest must be
// registered as metatypes to be used as columns.
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(JoinRequest)

class JoinTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a room setup, a join request, the expected error code and, on success, the
    // expected identity rank. An empty code means the join must succeed, and failure rows leave
    // rank empty.
    void outcomes_data() {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<JoinRequest>("request");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("rank");

        const auto guest = RoomFixture::guest(QStringLiteral("Ali"));
        const auto ok = QString();
        QTest::newRow("guest") << Setup::Open << guest << ok << "";
        // The fixture holds an account named admin, and this guest name differs only in case. The
        // row expects NAME_RESERVED, so guest names are checked against account names regardless
        // of case.
        QTest::newRow("guest named like an account")
            << Setup::Open << RoomFixture::guest(QStringLiteral("ADMIN")) << "NAME_RESERVED"
            << "";
        QTest::newRow("guest where guests are refused") << Setup::NoGuests << guest << "GUESTS_NOT_ALLOWED"
                                                        << "";
        QTest::newRow("member") << Setup::Open << RoomFixture::member(QStringLiteral("admin")) << ok
                                << "ADMIN";
        // Logging in as Admin with admin's password succeeds with rank ADMIN, so member login also
        // matches account names regardless of case.
        QTest::newRow("member, name in other case")
            << Setup::Open << RoomFixture::member(QStringLiteral("Admin"), QStringLiteral("admin-pass")) << ok
            << "ADMIN";
        QTest::newRow("member, wrong password")
            << Setup::Open << RoomFixture::member(QStringLiteral("admin"), QStringLiteral("nope"))
            << "INVALID_CREDENTIALS"
            << "";
        QTest::newRow("member, unknown name")
            << Setup::Open << RoomFixture::member(QStringLiteral("nobody")) << "INVALID_CREDENTIALS"
            << "";
        // These rows expect the same INVALID_CREDENTIALS as a wrong password: member mode with the
        // root account, an unknown name, and the account named sleeper.
        QTest::newRow("root account as member")
            << Setup::Open << RoomFixture::member(QStringLiteral("root")) << "INVALID_CREDENTIALS"
            << "";
        QTest::newRow("locked account")
            << Setup::Open << RoomFixture::member(QStringLiteral("sleeper")) << "INVALID_CREDENTIALS"
            << "";
        QTest::newRow("root") << Setup::Open << RoomFixture::root() << ok << "ROOT";
        QTest::newRow("root, wrong room password")
            << Setup::Open << RoomFixture::root(QStringLiteral("x")) << "INVALID_CREDENTIALS"
            << "";
        // The immediately invoked lambda builds a root-mode request and then swaps in admin's
        // member credentials inside the stream expression. The row expects INVALID_CREDENTIALS, so
        // root mode does not accept a member account.
        QTest::newRow("member account in root mode") << Setup::Open <<
            [] {
                auto r = RoomFixture::root();
                r.username = QStringLiteral("admin");
                r.password = QStringLiteral("admin-pass");
                return r;
            }() << "INVALID_CREDENTIALS"
                                                     << "";
        // A room on hold refuses even root, so the hold is checked before the root bypass that the
        // locked and gate rows show.
        QTest::newRow("room on hold") << Setup::OnHold << RoomFixture::root() << "ROOM_ON_HOLD"
                                      << "";
        QTest::newRow("room full") << Setup::Full << guest << "ROOM_FULL"
                                   << "";
        QTest::newRow("locked, guest") << Setup::Locked << guest << "ROOM_LOCKED"
                                       << "";
        // When locked, guests, members and even admin get ROOM_LOCKED. Only root and an account in
        // the lock's allowed set get in.
        QTest::newRow("locked, member")
            << Setup::Locked << RoomFixture::member(QStringLiteral("member")) << "ROOM_LOCKED"
            << "";
        QTest::newRow("locked, admin")
            << Setup::Locked << RoomFixture::member(QStringLiteral("admin")) << "ROOM_LOCKED"
            << "";
        QTest::newRow("locked, root passes") << Setup::Locked << RoomFixture::root() << ok << "ROOT";
        QTest::newRow("locked, listed account passes")
            << Setup::LockedWithList << RoomFixture::member(QStringLiteral("member")) << ok << "MEMBER";
        QTest::newRow("members only, guest") << Setup::MembersOnly << guest << "ROOM_LOCKED"
                                             << "";
        QTest::newRow("members only, member")
            << Setup::MembersOnly << RoomFixture::member(QStringLiteral("member")) << ok << "MEMBER";
        QTest::newRow("gate, guest knocks") << Setup::Gate << guest << "ENTRY_PENDING"
                                            << "";
        QTest::newRow("gate, master knocks")
            << Setup::Gate << RoomFixture::member(QStringLiteral("master")) << "ENTRY_PENDING"
            << "";
        QTest::newRow("gate, root passes") << Setup::Gate << RoomFixture::root() << ok << "ROOT";
        QTest::newRow("banned device") << Setup::DeviceBanned << guest << "BANNED"
                                       << "";
        QTest::newRow("blocked country") << Setup::CountryBlocked << guest << "BANNED"
                                         << "";
    }
    // Each row builds a new RoomFixture, so setups never carry over between rows. Failure rows
    // check only the error code and return early. Success rows check the identity's rank, that its
    // mode equals the wire name of the requested mode, that a session token was issued, and the
    // fixture room's title.
    void outcomes() {
        QFETCH(Setup, setup);
        QFETCH(JoinRequest, request);
        QFETCH(QString, code);
        QFETCH(QString, rank);
        RoomFixture f;
        apply(f, setup);
        const auto joined = f.membership.join(f.room->id, request);
        if (!code.isEmpty()) {
            QVERIFY(!joined.has_value());
            QCOMPARE(joined.error().code, code);
            return;
        }
        // QVERIFY2 evaluates its message argument even when the check passes. The ternary keeps
        // error() from being called on a successful result.
        QVERIFY2(joined.has_value(), joined ? "" : qPrintable(joined.error().code));
        const QJsonObject identity = joined->value(QStringLiteral("identity")).toObject();
        QCOMPARE(identity.value(QStringLiteral("rank")).toString(), rank);
        QCOMPARE(identity.value(QStringLiteral("mode")).toString(), wireName(request.mode));
        QVERIFY(!joined->value(QStringLiteral("sessionToken")).toString().isEmpty());
        QCOMPARE(joined->value(QStringLiteral("room")).toObject().value(QStringLiteral("title")).toString(),
                 QStringLiteral("Test room"));
    }

    // A freshly generated uuid matches no room in the directory, so join reports ROOM_NOT_FOUND
    // with HTTP-style status 404.
    void unknownRoomIsNotFound() {
        RoomFixture f;
        const auto joined = f.membership.join(f.random.uuid(), RoomFixture::guest(QStringLiteral("Ali")));
        QCOMPARE(joined.error().code, QStringLiteral("ROOM_NOT_FOUND"));
        QCOMPARE(joined.error().status, 404);
    }

    // Each row is a raw JSON body that JoinRequest::fromJson must reject with VALIDATION_FAILED.
    // fields lists the keys expected in the error's field map.
    void requestBodies_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("fields");
        // " A " trims to one character and is rejected, 31 characters are rejected, and the
        // accepted-names test admits 30 after trimming. The allowed length therefore lies between
        // those bounds.
        QTest::newRow("one character")
            << QByteArray("{\"mode\":\"GUEST\",\"username\":\" A \"}") << QStringList{"username"};
        QTest::newRow("thirty-one characters")
            << QByteArray("{\"mode\":\"GUEST\",\"username\":\"" + QByteArray(31, 'x') + "\"}")
            << QStringList{"username"};
        QTest::newRow("zero-width space")
            << QByteArray("{\"mode\":\"GUEST\",\"username\":\"Al\\u200bi\"}") << QStringList{"username"};
        QTest::newRow("right-to-left override")
            << QByteArray("{\"mode\":\"GUEST\",\"username\":\"Al\\u202ei\"}") << QStringList{"username"};
        // STAFF is not an accepted mode. Member mode needs a password, and root mode needs
        // roomPassword even when a password is present.
        QTest::newRow("staff mode") << QByteArray("{\"mode\":\"STAFF\",\"username\":\"Ali\"}")
                                    << QStringList{"mode"};
        QTest::newRow("member without password")
            << QByteArray("{\"mode\":\"MEMBER\",\"username\":\"Ali\"}") << QStringList{"password"};
        QTest::newRow("root without room password")
            << QByteArray("{\"mode\":\"ROOT\",\"username\":\"Ali\",\"password\":\"x\"}")
            << QStringList{"roomPassword"};
        // knockId is optional, but when present it must parse as a uuid.
        QTest::newRow("knock id not a uuid")
            << QByteArray("{\"mode\":\"GUEST\",\"username\":\"Ali\",\"knockId\":\"k\"}")
            << QStringList{"knockId"};
        // Type errors are reported per field, so both mode and username appear in one error.
        QTest::newRow("wrong types") << QByteArray("{\"mode\":1,\"username\":true}")
                                     << QStringList{"mode", "username"};
    }
    // The body must first parse as a JSON object, so that the failure checked below comes from
    // fromJson's validation and not from malformed JSON.
    void requestBodies() {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, fields);
        const auto object = parseObjectBody(body);
        QVERIFY(object.has_value());
        const auto request = JoinRequest::fromJson(*object);
        QVERIFY(!request.has_value());
        QCOMPARE(request.error().code, QStringLiteral("VALIDATION_FAILED"));
        QCOMPARE(request.error().fields.keys(), fields);
    }

    void acceptedNamesPassValidation_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("arabic") << QStringLiteral("نور الهدى");
        QTest::newRow("emoji") << QStringLiteral("Ali 😎");
        // 2 + 30 + 2 = 34 characters before trimming. It is accepted, so the length limit applies
        // after trimming, and the comparison below shows that fromJson stores the trimmed name.
        QTest::newRow("padded to 34, 30 trimmed")
            << QStringLiteral("  ") + QString(30, u'y') + QStringLiteral("  ");
    }
    void acceptedNamesPassValidation() {
        QFETCH(QString, name);
        const auto request = JoinRequest::fromJson(QJsonObject{{"mode", "GUEST"}, {"username", name}});
        QVERIFY(request.has_value());
        QCOMPARE(request->username, name.trimmed());
    }

    // The Watcher guest joins first so that someone besides the admin sessions can receive
    // RoomLeft. The log is cleared before the second admin join, so only that join's effects are
    // counted.
    void secondJoinOfAnAccountEndsTheFirst() {
        RoomFixture f;
        const QUuid watcher = f.idOf(f.join(RoomFixture::guest(QStringLiteral("Watcher"))));
        const QString first = f.join(RoomFixture::member(QStringLiteral("admin")));
        const QUuid firstId = f.idOf(first);
        f.log.clear();
        const QString second = f.join(RoomFixture::member(QStringLiteral("admin")));
        // The second join of the same account ends exactly one participant, the first session,
        // with SIGNED_IN_ELSEWHERE. The old token then fails with NOT_IN_ROOM.
        QCOMPARE(f.log.endings.size(), std::size_t{1});
        QCOMPARE(f.log.endings[0].participantId, firstId);
        QCOMPARE(f.log.endings[0].code, QStringLiteral("SIGNED_IN_ELSEWHERE"));
        QCOMPARE(f.membership.authorize(f.room->id, first).error().code, QStringLiteral("NOT_IN_ROOM"));
        QVERIFY(f.membership.authorize(f.room->id, second).has_value());
        // Two are online: Watcher and the new admin session. RoomLeft for the replaced session
        // goes only to Watcher, not to the session that replaced it.
        QCOMPARE(f.room->onlineCount(), 2);
        const auto left = f.log.of(QStringLiteral("RoomLeft"));
        QCOMPARE(left.size(), std::size_t{1});
        QCOMPARE(left[0].recipients, QList<QUuid>{watcher});
        QCOMPARE(left[0].payload.value(QStringLiteral("participantId")).toString(),
                 firstId.toString(QUuid::WithoutBraces));
    }

    // sessionLifetime is set before joining, so the token gets 60 s. The clock has not moved yet,
    // so expiresAt equals now plus 60 s.
    void tokenExpiresOnTime() {
        RoomFixture f;
        f.core.options.sessionLifetime = 60s;
        const QString token = f.join(RoomFixture::guest(QStringLiteral("Ali")));
        const QUuid id = f.idOf(token);
        const auto joined = f.membership.authorize(f.room->id, token);
        QCOMPARE(joined->session.expiresAt, f.clock.now().addSecs(60));
        // At 59 s the token still authorizes and nothing has ended. The 1 s advance alone produces
        // the TOKEN_EXPIRED ending, so expiry is driven by the clock and not by the next authorize
        // call.
        f.clock.advance(59s);
        QVERIFY(f.membership.authorize(f.room->id, token).has_value());
        QVERIFY(f.log.endings.empty());
        f.clock.advance(1s);
        QCOMPARE(f.log.endings.size(), std::size_t{1});
        QCOMPARE(f.log.endings[0].participantId, id);
        QCOMPARE(f.log.endings[0].code, QStringLiteral("TOKEN_EXPIRED"));
        // After expiry, authorize reports TOKEN_EXPIRED with status 401, and the participant has
        // been removed from the room.
        QCOMPARE(f.membership.authorize(f.room->id, token).error().code, QStringLiteral("TOKEN_EXPIRED"));
        QCOMPARE(f.membership.authorize(f.room->id, token).error().status, 401);
        QVERIFY(!f.room->participant(id));
    }

    // Expected codes: an empty token gives ROOM_SESSION_REQUIRED, a token never issued gives
    // SESSION_ENDED, and a valid token shown to another room gives WRONG_ROOM. The value live
    // makes the test join first and use the token it was issued.
    void tokensAreCheckedPerRoom_data() {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("otherRoom");
        QTest::addColumn<QString>("code");
        QTest::newRow("no token") << QString() << false << "ROOM_SESSION_REQUIRED";
        QTest::newRow("never issued") << QStringLiteral("made-up") << false << "SESSION_ENDED";
        QTest::newRow("other room") << QStringLiteral("live") << true << "WRONG_ROOM";
    }
    void tokensAreCheckedPerRoom() {
        QFETCH(QString, token);
        QFETCH(bool, otherRoom);
        QFETCH(QString, code);
        RoomFixture f;
        // The second room is added to the directory so that a token presented to it reaches
        // WRONG_ROOM rather than ROOM_NOT_FOUND.
        auto other = std::make_unique<Room>();
        other->id = f.random.uuid();
        other->settings = RoomSettings::defaults(QStringLiteral("Other"));
        const QUuid otherId = f.core.directory.addRoom(std::move(other)).id;
        if (token == QLatin1String("live"))
            token = f.join(RoomFixture::guest(QStringLiteral("Ali")));
        QCOMPARE(f.membership.authorize(otherRoom ? otherId : f.room->id, token).error().code, code);
    }

    // Leaving sends RoomLeft only to the remaining participant. It records a NOT_IN_ROOM ending
    // for the one who left, and that token is refused afterwards.
    void leavingTellsTheOthers() {
        RoomFixture f;
        const QString stay = f.join(RoomFixture::guest(QStringLiteral("Stay")));
        const QString go = f.join(RoomFixture::guest(QStringLiteral("Go")));
        const QUuid goId = f.idOf(go);
        f.log.clear();
        f.membership.leave(*f.membership.authorize(f.room->id, go));
        const auto left = f.log.of(QStringLiteral("RoomLeft"));
        QCOMPARE(left.size(), std::size_t{1});
        QCOMPARE(left[0].recipients, QList<QUuid>{f.idOf(stay)});
        QCOMPARE(left[0].payload.value(QStringLiteral("participantId")).toString(),
                 goId.toString(QUuid::WithoutBraces));
        QCOMPARE(f.log.endings.size(), std::size_t{1});
        QCOMPARE(f.log.endings[0].participantId, goId);
        QCOMPARE(f.log.endings[0].code, QStringLiteral("NOT_IN_ROOM"));
        QCOMPARE(f.membership.authorize(f.room->id, go).error().code, QStringLiteral("NOT_IN_ROOM"));
    }

    // RoomJoined goes only to participants already present, not to the newcomer. Its payload
    // describes the newcomer by name, rank MEMBER and status AVAILABLE.
    void newcomersAreAnnouncedToTheOthers() {
        RoomFixture f;
        const QUuid first = f.idOf(f.join(RoomFixture::guest(QStringLiteral("First"))));
        f.log.clear();
        f.join(RoomFixture::member(QStringLiteral("member")));
        const auto joined = f.log.of(QStringLiteral("RoomJoined"));
        QCOMPARE(joined.size(), std::size_t{1});
        QCOMPARE(joined[0].recipients, QList<QUuid>{first});
        const QJsonObject participant = joined[0].payload.value(QStringLiteral("participant")).toObject();
        QCOMPARE(participant.value(QStringLiteral("name")).toString(), QStringLiteral("member"));
        QCOMPARE(participant.value(QStringLiteral("rank")).toString(), QStringLiteral("MEMBER"));
        QCOMPARE(participant.value(QStringLiteral("status")).toString(), QStringLiteral("AVAILABLE"));
    }

    // Root joins before the knock so that there is staff to notify. EntryKnocksChanged then
    // reaches only that staff member, with a pending count of 1.
    void knockAcceptedThenAdmittedWithTheSameId() {
        RoomFixture f;
        apply(f, Setup::Gate);
        const QUuid staff = f.idOf(f.join(RoomFixture::root()));
        JoinRequest request = RoomFixture::guest(QStringLiteral("Knocker"));
        request.knockId = f.random.uuid();
        f.log.clear();
        QCOMPARE(f.membership.join(f.room->id, request).error().code, QStringLiteral("ENTRY_PENDING"));
        const auto changed = f.log.of(QStringLiteral("EntryKnocksChanged"));
        QCOMPARE(changed.size(), std::size_t{1});
        QCOMPARE(changed[0].recipients, QList<QUuid>{staff});
        QCOMPARE(changed[0].payload.value(QStringLiteral("count")).toInt(), 1);
        // The knock moves from PENDING to ACCEPTED when decided. Once a retried join with the same
        // knockId succeeds, it becomes GONE.
        QCOMPARE(*f.membership.knockStatus(f.room->id, *request.knockId), QStringLiteral("PENDING"));
        QVERIFY(f.membership.decideKnock(*f.room, *request.knockId, true).has_value());
        QCOMPARE(*f.membership.knockStatus(f.room->id, *request.knockId), QStringLiteral("ACCEPTED"));
        QVERIFY(f.membership.join(f.room->id, request).has_value());
        QCOMPARE(*f.membership.knockStatus(f.room->id, *request.knockId), QStringLiteral("GONE"));
    }

    // After a rejection, retrying with the same knockId gives ENTRY_REJECTED. A later decision on
    // that knock is refused with KNOCK_NOT_FOUND.
    void knockRejected() {
        RoomFixture f;
        apply(f, Setup::Gate);
        JoinRequest request = RoomFixture::guest(QStringLiteral("Knocker"));
        request.knockId = f.random.uuid();
        QCOMPARE(f.membership.join(f.room->id, request).error().code, QStringLiteral("ENTRY_PENDING"));
        QVERIFY(f.membership.decideKnock(*f.room, *request.knockId, false).has_value());
        QCOMPARE(*f.membership.knockStatus(f.room->id, *request.knockId), QStringLiteral("REJECTED"));
        QCOMPARE(f.membership.join(f.room->id, request).error().code, QStringLiteral("ENTRY_REJECTED"));
        QCOMPARE(f.membership.decideKnock(*f.room, *request.knockId, true).error().code,
                 QStringLiteral("KNOCK_NOT_FOUND"));
    }

    // Status checks at 25 s and 50 s after the knock report PENDING. At 81 s, 31 s after the last
    // check, the knock is GONE and the room counts no pending knocks.
    void unpolledKnockGoesAway() {
        RoomFixture f;
        apply(f, Setup::Gate);
        JoinRequest request = RoomFixture::guest(QStringLiteral("Knocker"));
        request.knockId = f.random.uuid();
        QCOMPARE(f.membership.join(f.room->id, request).error().code, QStringLiteral("ENTRY_PENDING"));
        f.clock.advance(25s);
        QCOMPARE(*f.membership.knockStatus(f.room->id, *request.knockId), QStringLiteral("PENDING"));
        f.clock.advance(25s);
        QCOMPARE(*f.membership.knockStatus(f.room->id, *request.knockId), QStringLiteral("PENDING"));
        f.clock.advance(31s);
        QCOMPARE(*f.membership.knockStatus(f.room->id, *request.knockId), QStringLiteral("GONE"));
        QCOMPARE(f.room->pendingKnocks(), 0);
    }

    // Cancelling removes the knock at once, so its status reads GONE and a second cancel reports
    // KNOCK_NOT_FOUND.
    void cancelledKnockIsGone() {
        RoomFixture f;
        apply(f, Setup::Gate);
        JoinRequest request = RoomFixture::guest(QStringLiteral("Knocker"));
        request.knockId = f.random.uuid();
        QCOMPARE(f.membership.join(f.room->id, request).error().code, QStringLiteral("ENTRY_PENDING"));
        QVERIFY(f.membership.cancelKnock(f.room->id, *request.knockId).has_value());
        QCOMPARE(*f.membership.knockStatus(f.room->id, *request.knockId), QStringLiteral("GONE"));
        QCOMPARE(f.membership.cancelKnock(f.room->id, *request.knockId).error().code,
                 QStringLiteral("KNOCK_NOT_FOUND"));
    }

    void devicesHaveTheirOwnStableAddresses() {
        const QString peer = QStringLiteral("127.0.0.1");
        const QString first = clientAddress(QStringLiteral("device-one"), peer);
        QCOMPARE(clientAddress(QStringLiteral("device-one"), peer), first);
        QVERIFY(clientAddress(QStringLiteral("device-two"), peer) != first);
        const QHostAddress parsed(first);
        QCOMPARE(parsed.protocol(), QAbstractSocket::IPv4Protocol);
        QVERIFY(parsed.isInSubnet(QHostAddress(QStringLiteral("10.0.0.0")), 8));
        QVERIFY(!first.endsWith(QLatin1String(".0")) && !first.endsWith(QLatin1String(".255")));
        QCOMPARE(clientAddress(std::nullopt, peer), peer);
    }

    // The guest joins but never opens a connection. It is still present 1 ms before kPresenceGrace
    // runs out and is removed exactly when it does, ending with CONNECTION_LOST.
    void clientThatNeverConnectsIsDropped() {
        RoomFixture f;
        const QString token = f.join(RoomFixture::guest(QStringLiteral("Ghost")));
        const QUuid id = f.idOf(token);
        f.clock.advance(kPresenceGrace - 1ms);
        QVERIFY(f.room->participant(id));
        f.clock.advance(1ms);
        QVERIFY(!f.room->participant(id));
        QCOMPARE(f.log.endings.back().code, QStringLiteral("CONNECTION_LOST"));
    }

    // An open connection keeps the participant in the room through ten minutes of clock time.
    // After the connection closes, the participant is removed once kPresenceGrace has passed.
    void connectedClientStays() {
        RoomFixture f;
        const QUuid id = f.idOf(f.join(RoomFixture::guest(QStringLiteral("Here"))));
        f.membership.connectionOpened(id);
        f.clock.advance(10min);
        QVERIFY(f.room->participant(id));
        f.membership.connectionClosed(id);
        f.clock.advance(kPresenceGrace);
        QVERIFY(!f.room->participant(id));
    }
};

// QTEST_GUILESS_MAIN supplies main with a QCoreApplication. The moc include is needed because this
// Q_OBJECT class is defined in the .cpp file.
QTEST_GUILESS_MAIN(JoinTest)
#include "tst_join.moc"
