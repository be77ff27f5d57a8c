// SPDX-License-Identifier: MIT
#include "RoomFixture.h"
#include "room/session/ExpiryWatch.h"
#include "room/session/LeaveRoom.h"
#include "room/session/RoomApi.h"
#include "room/session/RoomSessionStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace tarnwick;
using namespace std::chrono_literals;
using test::kMeId;
using test::kRoomId;
using test::ScriptedReply;

Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

// A fixed clock reading in milliseconds that the tests move the manual scheduler to, so "now"
// equals kStart and expiries are written as offsets from it, such as kStart + 60000 for one minute
// ahead.
constexpr qint64 kStart = 1'790'000'000'000;

// Reads a recorded request body as a JSON object; a body that is not valid JSON or not an object
// gives an empty object, so a comparison against the expected body fails instead of crashing.
QJsonObject bodyOf(const test::RecordedRequest& request) {
    return QJsonDocument::fromJson(request.body).object();
}

// Runs a task to its end in the background and notes when it is done.
QCoro::Task<void> track(AsyncResult<void> task, bool& done) {
    (void)co_await std::move(task);
    // The awaited result is thrown away, so done turns true once the task finishes, whether it
    // succeeded or failed.
    done = true;
}

} // namespace

class RoomSessionTest : public QObject {
    Q_OBJECT

private slots:
    // The room, user, token and expiry come from the join answer, but joinedAt is the scheduler's
    // time at entry, which is kStart here.
    void enteringTakesTheJoinAnswer() {
        test::ManualScheduler time;
        time.advance(std::chrono::milliseconds(kStart));
        RoomSessionStore store(time);
        QSignalSpy changed(&store, &RoomSessionStore::changed);
        store.enterRoom(test::joinResponse(kStart + 60000), 50);

        QCOMPARE(changed.size(), 1);
        QCOMPARE(store.activeRoom(), std::optional(ActiveRoom{kRoomId, "Evening chat"}));
        QVERIFY(store.me());
        QCOMPARE(store.me()->id, kMeId);
        QCOMPARE(store.me()->displayRank(), DisplayRank::MasterGirl);
        // The expected avatars fit a table of 44 entries: 50 − 44 = 6 here, and −1 + 44 = 43 in
        // the next test.
        QCOMPARE(store.me()->avatarIndex, 6); // 50 wrapped into the table
        QCOMPARE(store.me()->status, PresenceStatus::Available);
        QCOMPARE(store.sessionToken(), std::optional<QString>("room-token"));
        QCOMPARE(store.expiresAt(), std::optional(kStart + 60000));
        QCOMPARE(store.joinedAt(), std::optional(kStart));
        QVERIFY(!store.speakerMuted());
        QCOMPARE(store.property("rank").toInt(), int(DisplayRank::MasterGirl));
        QCOMPARE(store.property("roomName").toString(), "Evening chat");

        // Muting before leaving shows that leaving also resets the speaker flag, not only the
        // session fields.
        store.setSpeakerMuted(true);
        store.leaveRoom();
        QVERIFY(!store.activeRoom() && !store.me() && !store.sessionToken());
        QVERIFY(!store.expiresAt() && !store.joinedAt());
        QVERIFY(!store.speakerMuted());
        QCOMPARE(store.property("active").toBool(), false);
    }

    void userFieldsChangeOnlyWithAUser() {
        test::ManualScheduler time;
        RoomSessionStore store(time);
        QSignalSpy changed(&store, &RoomSessionStore::changed);
        QSignalSpy statuses(&store, &RoomSessionStore::statusChanged);
        // With no user held, these setters change nothing and emit no signals.
        store.setStatus(PresenceStatus::Busy);
        store.setAvatarIndex(3);
        QCOMPARE(changed.size(), 0);
        QVERIFY(!store.me());

        store.enterRoom(test::joinResponse(kStart), 1);
        // Entering emits one statusChanged for the new user's Available status, so the spy is
        // cleared before checking the setters.
        QCOMPARE(statuses.size(), 1); // the user arrived, available
        statuses.clear();
        store.setStatus(PresenceStatus::Busy);
        store.setStatus(PresenceStatus::Busy);
        store.setAvatarIndex(-1);
        QCOMPARE(store.me()->status, PresenceStatus::Busy);
        QCOMPARE(store.me()->avatarIndex, 43);
        // Setting the status the user already has emits nothing, so two Busy calls give one
        // signal.
        QCOMPARE(statuses.size(), 1); // the second Busy changed nothing
        QCOMPARE(statuses.constFirst().constFirst().value<PresenceStatus>(), PresenceStatus::Busy);

        QSignalSpy muted(&store, &RoomSessionStore::speakerMutedChanged);
        store.setSpeakerMuted(true);
        store.setSpeakerMuted(true);
        QCOMPARE(muted.size(), 1);
    }

    // A token counts only for the same room and only while now is strictly before the expiry; a
    // now equal to the expiry already counts as expired. "another room" uses kMeId only as an id
    // that differs from kRoomId.
    void validTokenOnlyForTheRoomBeforeExpiry_data() {
        QTest::addColumn<std::optional<qint64>>("expiresAt"); // none: no expiry
        QTest::addColumn<QString>("room");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<bool>("valid");
        const std::optional<qint64> none;
        QTest::newRow("before expiry") << std::optional(kStart + 1) << kRoomId << kStart << true;
        QTest::newRow("at expiry") << std::optional(kStart) << kRoomId << kStart << false;
        QTest::newRow("after expiry") << std::optional(kStart - 1) << kRoomId << kStart << false;
        QTest::newRow("no expiry") << none << kRoomId << kStart << true;
        QTest::newRow("another room") << std::optional(kStart + 1) << QString(kMeId) << kStart << false;
    }
    void validTokenOnlyForTheRoomBeforeExpiry() {
        QFETCH(std::optional<qint64>, expiresAt);
        QFETCH(QString, room);
        QFETCH(qint64, now);
        QFETCH(bool, valid);
        test::ManualScheduler time;
        RoomSessionStore store(time);
        // An empty store answers no token for any room.
        QVERIFY(!store.validToken(kRoomId, now));
        store.fromHandoff(test::handoff(expiresAt));
        QCOMPARE(store.validToken(room, now), valid ? std::optional<QString>("room-token") : std::nullopt);
    }

    void handoffRoundTrip() {
        test::ManualScheduler time;
        time.advance(std::chrono::milliseconds(kStart));
        RoomSessionStore owner(time);
        // With no session held there is nothing to lend.
        QVERIFY(!owner.toHandoff(kRoomId));
        owner.enterRoom(test::joinResponse(kStart + 60000), 12);
        owner.setStatus(PresenceStatus::Sleeping);
        // A handoff is given only for the room the session belongs to.
        QVERIFY(!owner.toHandoff(kMeId)); // not that room

        const std::optional<SessionHandoff> lent = owner.toHandoff(kRoomId);
        QVERIFY(lent);
        QCOMPARE(lent->avatarIndex, 12);
        QCOMPARE(lent->expiresAt, std::optional(kStart + 60000));
        // Through the window message and back.
        const auto received = SessionHandoff::decode(lent->toJson());
        QVERIFY(received);

        // The borrower enters 5000 ms later, and its joinedAt is its own clock at that moment,
        // kStart + 5000, not the owner's kStart.
        time.advance(5000ms);
        RoomSessionStore borrower(time);
        borrower.fromHandoff(*received);
        QCOMPARE(borrower.activeRoom(), owner.activeRoom());
        // The owner set Sleeping, but the borrower starts Available because the status is not part
        // of the handoff.
        QCOMPARE(borrower.me()->status, PresenceStatus::Available); // the status is not lent
        QCOMPARE(borrower.me()->avatarIndex, 12);
        QCOMPARE(borrower.joinedAt(), std::optional(kStart + 5000));
        // The borrower's handoff equals the owner's even though their joinedAt and status differ.
        QCOMPARE(borrower.toHandoff(kRoomId), lent);
    }

    // The delay is expiresAt − now clamped to 0 through 2147483647 ms, the largest signed 32-bit
    // value. In "far apart", qint64 max − min does not fit in a qint64, yet the expected delay is
    // still the upper clamp. In "far behind" it is still 0.
    void expiryDelays_data() {
        QTest::addColumn<qint64>("expiresAt");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<qint64>("delay");
        QTest::newRow("ahead") << kStart + 60000 << kStart << qint64(60000);
        QTest::newRow("passed") << kStart - 60000 << kStart << qint64(0);
        QTest::newRow("now") << kStart << kStart << qint64(0);
        QTest::newRow("at the longest wait") << kStart + 2147483647 << kStart << qint64(2147483647);
        QTest::newRow("beyond the longest wait") << kStart + 2147483648LL << kStart << qint64(2147483647);
        QTest::newRow("far apart") << std::numeric_limits<qint64>::max() << std::numeric_limits<qint64>::min()
                                   << qint64(2147483647);
        QTest::newRow("far behind") << std::numeric_limits<qint64>::min()
                                    << std::numeric_limits<qint64>::max() << qint64(0);
    }
    void expiryDelays() {
        QFETCH(qint64, expiresAt);
        QFETCH(qint64, now);
        QFETCH(qint64, delay);
        QCOMPARE(expiryDelay(expiresAt, now).count(), delay);
    }

    void expiryWatchEndsTheSessionWhenTheTokenRunsOut() {
        test::ManualScheduler time;
        time.advance(std::chrono::milliseconds(kStart));
        RoomSessionStore store(time);
        // The same manual scheduler is passed for both time arguments, so advancing it both moves
        // the clock and fires the watch's timer.
        ExpiryWatch watch(store, time, time);
        QSignalSpy ended(&watch, &ExpiryWatch::ended);
        QVERIFY(!watch.armed());

        store.enterRoom(test::joinResponse(kStart + 60000), 0);
        time.advance(59999ms);
        QCOMPARE(ended.size(), 0);
        // The watch ends exactly at the expiry: at 59999 ms nothing has happened, and at 60000 ms
        // ended fires once with the reason "TOKEN_EXPIRED".
        time.advance(1ms);
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended.constFirst().constFirst().toString(), "TOKEN_EXPIRED");
    }
    void expiryWatchFollowsTheExpiry() {
        test::ManualScheduler time;
        time.advance(std::chrono::milliseconds(kStart));
        RoomSessionStore store(time);
        store.enterRoom(test::joinResponse(kStart + 10000), 0);
        // The session was entered before the watch existed, yet its 10000 ms expiry is armed.
        ExpiryWatch watch(store, time, time); // a session already held is watched from the start
        QSignalSpy ended(&watch, &ExpiryWatch::ended);

        SessionHandoff later = *store.toHandoff(kRoomId);
        later.expiresAt = kStart + 30000;
        // Loading a handoff with a later expiry re-arms the watch for kStart + 30000 and drops the
        // old timer at kStart + 10000.
        store.fromHandoff(later);
        time.advance(20000ms);
        QCOMPARE(ended.size(), 0); // the first expiry no longer counts
        time.advance(10000ms);
        QCOMPARE(ended.size(), 1);

        // No expiry, or no session: nothing waits.
        later.expiresAt = std::nullopt;
        // A session with no expiry leaves the watch unarmed.
        store.fromHandoff(later);
        QVERIFY(!watch.armed());
        store.enterRoom(test::joinResponse(kStart + 90000), 0);
        QVERIFY(watch.armed());
        store.leaveRoom();
        QVERIFY(!watch.armed());
        // Leaving disarms the watch and leaves no timer queued on the scheduler.
        QCOMPARE(time.pending(), 0u);
    }
    void anExpiryAlreadyPastEndsAtOnce() {
        test::ManualScheduler time;
        time.advance(std::chrono::milliseconds(kStart));
        RoomSessionStore store(time);
        ExpiryWatch watch(store, time, time);
        QSignalSpy ended(&watch, &ExpiryWatch::ended);
        // The expiry is already 1000 ms past, so the delay is clamped to 0 and the end fires on
        // the next zero-length advance.
        store.enterRoom(test::joinResponse(kStart - 1000), 0);
        time.advance(0ms);
        QCOMPARE(ended.size(), 1);
    }
    void theWatchGoesWithItsWindow() {
        test::ManualScheduler time;
        RoomSessionStore store(time);
        store.enterRoom(test::joinResponse(kStart), 0);
        {
            const ExpiryWatch watch(store, time, time);
            // The watch's timer is the only pending task while it lives, and destroying the watch
            // cancels it.
            QCOMPARE(time.pending(), 1u);
        }
        QCOMPARE(time.pending(), 0u);
    }

    void roomCallsCarryTheSessionToken() {
        test::HttpParts parts;
        RoomApi api(parts.http);
        const QString base = "/rooms/" + kRoomId;
        parts.server.answer("PUT " + base + "/me/status", ScriptedReply{204});
        parts.server.answer("PUT " + base + "/me/speaker", ScriptedReply{204});
        parts.server.answer(
            "GET " + base + "/me/permissions",
            ScriptedReply::json(200, QJsonObject{{"permissions", QJsonArray{"KICK", "MUTE"}}}));

        // Each of the three calls must carry the room token as a Bearer authorization header, and
        // only the two PUT calls have a JSON body to check.
        QVERIFY(test::await(api.setStatus(kRoomId, "room-token", PresenceStatus::OnPhone)));
        QVERIFY(test::await(api.setSpeakerMuted(kRoomId, "room-token", true)));
        const Result<MyPermissions> permissions = test::await(api.myPermissions(kRoomId, "room-token"));
        QVERIFY(permissions);
        QCOMPARE(permissions->permissions, QStringList({"KICK", "MUTE"}));

        const auto& requests = parts.server.requests();
        // Exactly one request per call, with no retries or extra fetches.
        QCOMPARE(requests.size(), 3u);
        for (const test::RecordedRequest& request : requests)
            QCOMPARE(request.header("authorization"), QByteArray("Bearer room-token"));
        // The status is sent by its wire name, so OnPhone becomes "ON_PHONE".
        QCOMPARE(bodyOf(requests[0]), QJsonObject({{"status", "ON_PHONE"}}));
        QCOMPARE(bodyOf(requests[1]), QJsonObject({{"muted", true}}));
    }
    void aPermissionsAnswerThatDoesNotFitIsAValidationError() {
        test::HttpParts parts;
        RoomApi api(parts.http);
        // The service answers a string where an array is expected, so parsing must fail as a
        // Validation error naming the "permissions" field.
        parts.server.answer("GET /rooms/" + kRoomId + "/me/permissions",
                            ScriptedReply::json(200, QJsonObject{{"permissions", "KICK"}}));
        const Result<MyPermissions> permissions = test::await(api.myPermissions(kRoomId, "room-token"));
        QVERIFY(!permissions);
        QCOMPARE(permissions.error().kind, ErrorKind::Validation);
        QVERIFY(permissions.error().fieldErrors.contains("permissions"));
    }

    void leavingClearsAtOnceAndEndsWithTheAnswer() {
        test::HttpParts parts;
        RoomApi api(parts.http);
        RoomSessionStore store(parts.time);
        store.enterRoom(test::joinResponse(kStart), 0);
        const QString route = "POST /rooms/" + kRoomId + "/leave";
        // A 500 answer shows that the leave does not depend on the service agreeing.
        parts.server.answer(route, ScriptedReply::json(500, QJsonObject{}));

        bool done = false;
        // The task is kept in a local so it stays alive until the test ends.
        const QCoro::Task<void> leaving = track(leaveCurrentRoom(store, api, parts.time), done);
        // The store is emptied as the leave starts, before any answer arrives.
        QVERIFY(!store.activeRoom() && !store.sessionToken()); // before any answer
        QTRY_VERIFY(done);                                     // a failed request still completes the leave
        QCOMPARE(parts.server.count(route), 1);
        QCOMPARE(parts.server.requests().front().header("authorization"), QByteArray("Bearer room-token"));
        // Once the answer arrives, the time-limit timer is cancelled and nothing stays queued.
        QCOMPARE(parts.time.pending(), 0u); // the time limit went with it
    }
    void leavingGivesTheServiceAtMostItsTimeLimit() {
        test::HttpParts parts;
        RoomApi api(parts.http);
        RoomSessionStore store(parts.time);
        store.enterRoom(test::joinResponse(kStart), 0);
        const QString route = "POST /rooms/" + kRoomId + "/leave";
        parts.server.answer(route, ScriptedReply{204});
        // The request is held unanswered so that only the time limit can end the leave.
        parts.server.hold(route);

        bool done = false;
        const QCoro::Task<void> leaving = track(leaveCurrentRoom(store, api, parts.time), done);
        QTRY_COMPARE(parts.server.heldCount(), 1);
        // The leave gives up after 1500 ms: at 1499 ms it is still waiting, and 1 ms later it is
        // done.
        parts.time.advance(1499ms);
        QVERIFY(!done);
        parts.time.advance(1ms);
        QVERIFY(done);
        // The held request is released afterward so it does not stay open past the test.
        parts.server.release();
    }
    void leavingWithoutASessionSendsNothing() {
        test::HttpParts parts;
        RoomApi api(parts.http);
        RoomSessionStore store(parts.time);
        QSignalSpy changed(&store, &RoomSessionStore::changed);
        bool done = false;
        // With no session there is nothing to send, so the leave finishes at once. It still clears
        // the store, and that emits one changed signal.
        const QCoro::Task<void> leaving = track(leaveCurrentRoom(store, api, parts.time), done);
        QVERIFY(done);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(parts.server.requests().size(), 0u);
    }
};

QTEST_GUILESS_MAIN(RoomSessionTest)
#include "tst_room_session.moc"
