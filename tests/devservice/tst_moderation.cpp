// SPDX-License-Identifier: MIT
#include "RoomFixture.h"
#include "devservice/domain/BanService.h"
#include "devservice/domain/ChatService.h"
#include "devservice/domain/GateService.h"
#include "devservice/domain/ModerationService.h"
#include "devservice/domain/RoomConfigService.h"

#include <QJsonArray>
#include <QTest>

using namespace tarnwick::devservice;
using namespace tarnwick::devservice::test;
using namespace std::chrono_literals;

namespace {

/// The room logic of moderation on top of the room fixture, with people of every rank inside.
struct Moderation : RoomFixture {
    // Declared before moderation and gate, which receive them, so C++ member order guarantees both
    // are constructed first; membership comes from the base fixture and is ready even earlier.
    BanService bans{core};
    VoiceService voice{core};
    ModerationService moderation{core, membership, bans, voice};
    RoomConfigService config{core};
    GateService gate{core, membership, bans};
    // Maps each fixture name ("root", "master", "admin", "admin2", "member", "guest") to the token
    // its join returned; caller() and id() resolve names through it.
    QHash<QString, QString> tokens;
    // The staff participant is admitted by admitScripted rather than join, so it has no token and
    // id() returns this for the name "staff".
    QUuid staffId;

    // Builds one room where every rank is present at once, so each test can pick an actor and a
    // target by name without further setup.
    Moderation() {
        // A second account of the same rank as "admin", registered before the joins below, gives
        // the equal-rank case in muteRights.
        addAccount(QStringLiteral("admin2"), Rank::Admin);
        tokens.insert(QStringLiteral("root"), join(RoomFixture::root()));
        for (const char* name : {"master", "admin", "admin2", "member"})
            tokens.insert(QLatin1String(name), join(RoomFixture::member(QLatin1String(name))));
        tokens.insert(QStringLiteral("guest"), join(RoomFixture::guest(QStringLiteral("guest"))));
        Participant staff;
        staff.id = random.uuid();
        staff.name = QStringLiteral("Support");
        staff.mode = JoinMode::Staff;
        // Only the id of the admitted staff participant is kept; staff is used as a target, never
        // as an actor.
        staffId = membership.admitScripted(*room, staff).id;
        // Everyone holds a hub connection, so time can pass without anyone being dropped.
        for (const QString& token : std::as_const(tokens))
            membership.connectionOpened(idOf(token));
        // Joining and connecting already logged events; clearing here means every count a test
        // makes covers only the events its own calls caused.
        log.clear();
    }
    // The authorize result is dereferenced unchecked, so who must be one of the joined names in
    // tokens; "staff" has no token and is not a valid caller.
    Caller caller(const QString& who) { return *membership.authorize(room->id, tokens.value(who)); }
    // "staff" resolves to the scripted participant; every other name goes through its stored
    // token.
    QUuid id(const QString& who) { return who == QLatin1String("staff") ? staffId : idOf(tokens.value(who)); }
};

// Turns success into an empty string, so table rows can use "" for "allowed" and compare with a
// single QCOMPARE.
QString codeOf(const Result<void>& result) {
    return result ? QString() : result.error().code;
}

} // namespace

class ModerationTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives who acts, whom they mute and the expected error code, with "" for success;
    // equal ranks are refused just as lower ranks are, so "admin" on "admin2" fails like "admin"
    // on "master".
    void muteRights_data() {
        QTest::addColumn<QString>("actor");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("code");
        QTest::newRow("admin mutes a guest") << "admin"
                                             << "guest"
                                             << "";
        QTest::newRow("admin mutes a member") << "admin"
                                              << "member"
                                              << "";
        QTest::newRow("admin and admin are equals") << "admin"
                                                    << "admin2"
                                                    << "RANK_TOO_LOW";
        QTest::newRow("admin below a master") << "admin"
                                              << "master"
                                              << "RANK_TOO_LOW";
        QTest::newRow("master below the root") << "master"
                                               << "root"
                                               << "RANK_TOO_LOW";
        QTest::newRow("root mutes a master") << "root"
                                             << "master"
                                             << "";
        QTest::newRow("member is no moderator") << "member"
                                                << "guest"
                                                << "RANK_TOO_LOW";
        QTest::newRow("guest cannot") << "guest"
                                      << "member"
                                      << "GUEST_NOT_ALLOWED";
        QTest::newRow("staff is out of reach") << "root"
                                               << "staff"
                                               << "STAFF_CANNOT_BE_MODERATED";
        QTest::newRow("nobody there") << "root"
                                      << "nobody"
                                      << "PARTICIPANT_NOT_FOUND";
    }
    // Every row builds a fresh room, so one row's mute never affects another row.
    void muteRights() {
        QFETCH(QString, actor);
        QFETCH(QString, target);
        QFETCH(QString, code);
        Moderation m;
        // "nobody" gets a fresh random id that no participant in the room holds, which produces
        // PARTICIPANT_NOT_FOUND.
        const QUuid targetId = target == QLatin1String("nobody") ? m.random.uuid() : m.id(target);
        QCOMPARE(codeOf(m.moderation.mute(m.caller(actor), targetId, 5)), code);
        // A refusal must leave no trace: exactly one ParticipantMuted event on success and none
        // for any error row.
        QCOMPARE(m.log.of(QStringLiteral("ParticipantMuted")).size(), std::size_t{code.isEmpty() ? 1u : 0u});
    }

    // Permissions are checked per action: stripping KICK refuses only kicks, reported as
    // RANK_TOO_LOW, while the same admin may still mute.
    void permissionTakenAwayRefusesTheAction() {
        Moderation m;
        m.room->accountNamed(QStringLiteral("admin"))->permissions.removeAll(QStringLiteral("KICK"));
        QCOMPARE(codeOf(m.moderation.kick(m.caller(QStringLiteral("admin")), m.id(QStringLiteral("guest")))),
                 QStringLiteral("RANK_TOO_LOW"));
        QCOMPARE(codeOf(m.moderation.mute(m.caller(QStringLiteral("admin")), m.id(QStringLiteral("guest")),
                                          std::nullopt)),
                 QString());
    }

    // A mute of 5 ends on its own at exactly 5 minutes, checked on both sides of that point with
    // the test clock.
    void timedMuteEndsByItself() {
        Moderation m;
        const QUuid guest = m.id(QStringLiteral("guest"));
        QVERIFY(m.moderation.mute(m.caller(QStringLiteral("admin")), guest, 5).has_value());
        const auto muted = m.log.of(QStringLiteral("ParticipantMuted"));
        // The argument 5 becomes 300 seconds, so "until" is now + 300 s, formatted as an ISO date
        // with milliseconds.
        QCOMPARE(muted[0].payload.value(QStringLiteral("until")).toString(),
                 m.clock.now().addSecs(300).toString(Qt::ISODateWithMs));
        // The mute event goes to every participant online, not only to the target.
        QCOMPARE(muted[0].recipients.size(), m.room->onlineCount());
        QVERIFY(m.room->participant(guest)->isMutedAt(m.clock.now()));
        // One millisecond before the end, the unmute must not have fired yet.
        m.clock.advance(5min - 1ms);
        QVERIFY(m.log.of(QStringLiteral("ParticipantUnmuted")).empty());
        // Advancing the final millisecond reaches the end time and produces exactly one automatic
        // unmute.
        m.clock.advance(1ms);
        QCOMPARE(m.log.of(QStringLiteral("ParticipantUnmuted")).size(), std::size_t{1});
        QVERIFY(!m.room->participant(guest)->muted);
        // After the mute and the automatic unmute, the audit holds a single entry.
        QCOMPARE(m.room->audit.size(), std::size_t{1});
    }

    // With no duration, "until" is null and the mute still holds after 50 minutes; only an
    // explicit unmute lifts it.
    void muteWithoutEndLastsUntilUnmuted() {
        Moderation m;
        const QUuid guest = m.id(QStringLiteral("guest"));
        QVERIFY(m.moderation.mute(m.caller(QStringLiteral("admin")), guest, std::nullopt).has_value());
        QVERIFY(
            m.log.of(QStringLiteral("ParticipantMuted"))[0].payload.value(QStringLiteral("until")).isNull());
        m.clock.advance(50min);
        QVERIFY(m.room->participant(guest)->isMutedAt(m.clock.now()));
        QVERIFY(m.moderation.unmute(m.caller(QStringLiteral("admin")), guest).has_value());
        QVERIFY(!m.room->participant(guest)->muted);
    }

    // A kick ends the session with code KICKED and removes the participant from the room.
    void kickEndsTheSessionWithItsCode() {
        Moderation m;
        const QUuid member = m.id(QStringLiteral("member"));
        QVERIFY(m.moderation.kick(m.caller(QStringLiteral("admin")), member).has_value());
        QCOMPARE(m.log.endings.size(), std::size_t{1});
        QCOMPARE(m.log.endings[0].participantId, member);
        QCOMPARE(m.log.endings[0].code, QStringLiteral("KICKED"));
        QVERIFY(!m.room->participant(member));
        // A kick is no ban: the member may come back.
        QVERIFY(m.membership.join(m.room->id, RoomFixture::member(QStringLiteral("member"))).has_value());
    }

    // A 60-minute ban by a master: the returned record, the rejoin refusal, listing by kind, and
    // lifting, where a second lift of the same id fails.
    void banKeepsThePersonOutUntilLifted() {
        Moderation m;
        const QUuid guest = m.id(QStringLiteral("guest"));
        const auto ban =
            m.moderation.ban(m.caller(QStringLiteral("master")), guest, QStringLiteral("spam"), 60);
        QVERIFY(ban.has_value());
        // The ban record reports kind GUEST, that a device hash was stored, and the banning
        // account by name.
        QCOMPARE(ban->value(QStringLiteral("kind")).toString(), QStringLiteral("GUEST"));
        QCOMPARE(ban->value(QStringLiteral("hasDeviceHash")).toBool(), true);
        QCOMPARE(ban->value(QStringLiteral("bannedBy")).toString(), QStringLiteral("master"));
        QCOMPARE(m.log.endings.back().code, QStringLiteral("BANNED"));
        QCOMPARE(m.membership.join(m.room->id, RoomFixture::guest(QStringLiteral("guest"))).error().code,
                 QStringLiteral("BANNED"));
        // The ban is filed under devices and none under addresses; an admin may list bans even
        // though the lift below is refused.
        const auto devices = m.bans.list(m.caller(QStringLiteral("admin")), QStringLiteral("device"));
        QCOMPARE(devices->size(), 1);
        QCOMPARE(m.bans.list(m.caller(QStringLiteral("admin")), QStringLiteral("address"))->size(), 0);
        const QUuid banId(ban->value(QStringLiteral("id")).toString());
        // Lifting needs a higher rank than listing: the admin is refused, and the master who
        // banned succeeds.
        QCOMPARE(codeOf(m.bans.lift(m.caller(QStringLiteral("admin")), banId)),
                 QStringLiteral("RANK_TOO_LOW"));
        QCOMPARE(codeOf(m.bans.lift(m.caller(QStringLiteral("master")), banId)), QString());
        // The first lift removed the ban, so the same id is no longer found.
        QCOMPARE(codeOf(m.bans.lift(m.caller(QStringLiteral("master")), banId)),
                 QStringLiteral("BAN_NOT_FOUND"));
        QVERIFY(m.membership.join(m.room->id, RoomFixture::guest(QStringLiteral("guest"))).has_value());
    }

    // A ban of 60 with no reason (nullopt) refuses the member until the clock has moved exactly 60
    // minutes, then lets them rejoin.
    void timedBanRunsOut() {
        Moderation m;
        QVERIFY(m.moderation.ban(m.caller(QStringLiteral("root")), m.id(QStringLiteral("member")),
                                 std::nullopt, 60));
        QCOMPARE(m.membership.join(m.room->id, RoomFixture::member(QStringLiteral("member"))).error().code,
                 QStringLiteral("BANNED"));
        m.clock.advance(60min);
        QVERIFY(m.membership.join(m.room->id, RoomFixture::member(QStringLiteral("member"))).has_value());
    }

    // The warning event is addressed to the target alone and carries the warner's name and the
    // message.
    void warningGoesToItsTargetOnly() {
        Moderation m;
        QVERIFY(m.moderation.warn(m.caller(QStringLiteral("admin")), m.id(QStringLiteral("guest")),
                                  QStringLiteral("Calm down")));
        const auto warned = m.log.of(QStringLiteral("WarningReceived"));
        QCOMPARE(warned.size(), std::size_t{1});
        QCOMPARE(warned[0].recipients, QList<QUuid>{m.id(QStringLiteral("guest"))});
        QCOMPARE(warned[0].payload.value(QStringLiteral("by")).toString(), QStringLiteral("admin"));
        QCOMPARE(warned[0].payload.value(QStringLiteral("message")).toString(), QStringLiteral("Calm down"));
    }

    // mastersMay sets the advanced flag that decides whether masters may change settings; admins
    // are refused with RANK_TOO_LOW even when it is on, and guests get GUEST_NOT_ALLOWED.
    void settingsChanges_data() {
        QTest::addColumn<QString>("actor");
        QTest::addColumn<bool>("mastersMay");
        QTest::addColumn<QString>("code");
        QTest::newRow("root") << "root" << true << "";
        QTest::newRow("master when masters may") << "master" << true << "";
        QTest::newRow("master when only roots may") << "master" << false << "ROOT_ONLY";
        QTest::newRow("admin") << "admin" << true << "RANK_TOO_LOW";
        QTest::newRow("guest") << "guest" << true << "GUEST_NOT_ALLOWED";
    }
    // Writes the flag straight into the room's settings through a JSON round trip, then submits
    // that same record with a new title through the service.
    void settingsChanges() {
        QFETCH(QString, actor);
        QFETCH(bool, mastersMay);
        QFETCH(QString, code);
        Moderation m;
        QJsonObject record = m.room->settings.toJson();
        QJsonObject advanced = record.value(QStringLiteral("advanced")).toObject();
        advanced.insert(QStringLiteral("allowMastersToChangeSettings"), mastersMay);
        record.insert(QStringLiteral("advanced"), advanced);
        // value() assumes the edited record is valid; only the flag was changed.
        m.room->settings = RoomSettings::fromJson(record).value();
        // The title is changed on the record that already carries the flag, so a successful update
        // keeps the flag as set.
        record.insert(QStringLiteral("roomTitle"), QStringLiteral("New title"));
        const auto saved = m.config.updateSettings(m.caller(actor), record);
        QCOMPARE(saved ? QString() : saved.error().code, code);
        // On refusal the title must still be the fixture's "Test room", so a rejected update
        // changes nothing.
        QCOMPARE(m.room->title(), code.isEmpty() ? QStringLiteral("New title") : QStringLiteral("Test room"));
        const auto changed = m.log.of(QStringLiteral("RoomSettingsChanged"));
        QCOMPARE(changed.size(), std::size_t{code.isEmpty() ? 1u : 0u});
        if (code.isEmpty())
            QCOMPARE(changed[0].payload.value(QStringLiteral("changedBy")).toString(), actor);
    }

    // Three faults at once (empty title, unknown chatStyle, a missing privateMessages section)
    // must all be reported together as field names in one VALIDATION_FAILED error.
    void malformedSettingsNameEveryField() {
        Moderation m;
        QJsonObject record = m.room->settings.toJson();
        record.insert(QStringLiteral("roomTitle"), QString());
        QJsonObject design = record.value(QStringLiteral("design")).toObject();
        design.insert(QStringLiteral("chatStyle"), QStringLiteral("FANCY"));
        record.insert(QStringLiteral("design"), design);
        record.remove(QStringLiteral("privateMessages"));
        const auto saved = m.config.updateSettings(m.caller(QStringLiteral("root")), record);
        QCOMPARE(saved.error().code, QStringLiteral("VALIDATION_FAILED"));
        // The missing section is reported both as itself and as its required whoCanSend field,
        // giving four names in this order.
        QCOMPARE(saved.error().fields.keys(), (QStringList{"design.chatStyle", "privateMessages",
                                                           "privateMessages.whoCanSend", "roomTitle"}));
    }

    // Voice and lock updates reach the room and their events; fields left unset or empty come back
    // as null.
    void voiceAndLockChangesReachTheRoom() {
        Moderation m;
        VoiceSettings voice;
        voice.micMode = QStringLiteral("HAND_RAISE");
        voice.maxSpeakers = 2;
        QVERIFY(m.config.updateVoice(m.caller(QStringLiteral("root")), voice.toJson()).has_value());
        const auto voiceEvent = m.log.of(QStringLiteral("VoiceSettingsChanged"));
        QCOMPARE(voiceEvent[0].payload.value(QStringLiteral("micMode")).toString(),
                 QStringLiteral("HAND_RAISE"));
        QCOMPARE(voiceEvent[0].payload.value(QStringLiteral("maxSpeakers")).toInt(), 2);
        // maxCameras is never set on the VoiceSettings, and the event reports it as null.
        QVERIFY(voiceEvent[0].payload.value(QStringLiteral("maxCameras")).isNull());
        const QJsonObject gate{
            {"locked", true}, {"lockMode", "EVERYONE"}, {"reason", ""}, {"entryGatewayEnabled", true}};
        const auto lock = m.config.updateLock(m.caller(QStringLiteral("master")), gate);
        QVERIFY(lock.has_value());
        // The empty reason in the request is returned as null, not as "".
        QVERIFY(lock->value(QStringLiteral("reason")).isNull());
        QCOMPARE(
            m.log.of(QStringLiteral("RoomLockChanged"))[0].payload.value(QStringLiteral("locked")).toBool(),
            true);
        // locked together with entryGatewayEnabled turns the gate on.
        QVERIFY(m.room->lock.gateOn());
    }

    // With the room locked and the gateway on, joins that carry a knockId wait as knocks.
    // Moderators list, reject or accept them, and an accepted knock lets the same request in.
    void gateAnswersKnocks() {
        Moderation m;
        m.room->lock.locked = true;
        m.room->lock.entryGatewayEnabled = true;
        JoinRequest first = RoomFixture::guest(QStringLiteral("First"));
        first.knockId = m.random.uuid();
        JoinRequest second = RoomFixture::guest(QStringLiteral("Second"));
        second.knockId = m.random.uuid();
        // Without a device id the second knock can only be banned by address, which the DEVICE ban
        // below shows.
        second.deviceId.reset();
        second.address = QStringLiteral("10.0.0.2");
        QCOMPARE(m.membership.join(m.room->id, first).error().code, QStringLiteral("ENTRY_PENDING"));
        // The knocks are one second apart, so "First" is the older one and is listed first.
        m.clock.advance(1s);
        QCOMPARE(m.membership.join(m.room->id, second).error().code, QStringLiteral("ENTRY_PENDING"));
        const auto list = m.gate.knocks(m.caller(QStringLiteral("admin")));
        QCOMPARE(list->size(), 2);
        QCOMPARE(list->at(0).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("First"));
        QCOMPARE(m.gate.knocks(m.caller(QStringLiteral("member"))).error().code,
                 QStringLiteral("RANK_TOO_LOW"));
        // A device ban on a knock that has no device id fails with NO_DEVICE_ID.
        QCOMPARE(m.gate.ban(m.caller(QStringLiteral("admin")), *second.knockId, QStringLiteral("DEVICE"), 60)
                     .error()
                     .code,
                 QStringLiteral("NO_DEVICE_ID"));
        QVERIFY(
            m.gate.ban(m.caller(QStringLiteral("admin")), *second.knockId, QStringLiteral("ADDRESS"), 60));
        // Banning a knock by address also rejects it.
        QCOMPARE(*m.membership.knockStatus(m.room->id, *second.knockId), QStringLiteral("REJECTED"));
        QVERIFY(m.gate.accept(m.caller(QStringLiteral("admin")), *first.knockId));
        // The accepted knock has been consumed, so a second moderator accepting it gets
        // KNOCK_NOT_FOUND.
        QCOMPARE(codeOf(m.gate.accept(m.caller(QStringLiteral("admin2")), *first.knockId)),
                 QStringLiteral("KNOCK_NOT_FOUND"));
        // Repeating the accepted request with its knockId now joins.
        QVERIFY(m.membership.join(m.room->id, first).has_value());
    }

    // Codes are trimmed and upper-cased, so " eg " is stored as "EG"; anything other than two
    // letters fails validation.
    void countryBlocks_data() {
        QTest::addColumn<QString>("actor");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("answer");
        QTest::newRow("master blocks") << "master"
                                       << " eg "
                                       << "";
        QTest::newRow("super admin may not") << "admin"
                                             << "EG"
                                             << "RANK_TOO_LOW";
        QTest::newRow("digits") << "root"
                                << "E1"
                                << "VALIDATION_FAILED";
        QTest::newRow("three letters") << "root"
                                       << "EGY"
                                       << "VALIDATION_FAILED";
    }
    // On success the test also checks that a duplicate block is refused regardless of case, that
    // blocks can be removed by id, and that the list is then empty.
    void countryBlocks() {
        QFETCH(QString, actor);
        QFETCH(QString, code);
        QFETCH(QString, answer);
        Moderation m;
        const auto block = m.bans.blockCountry(m.caller(actor), code);
        QCOMPARE(block ? QString() : block.error().code, answer);
        // Refused rows have nothing further to check.
        if (!answer.isEmpty())
            return;
        // Shows the normalisation: " eg " came back as "EG".
        QCOMPARE(block->value(QStringLiteral("countryCode")).toString(), QStringLiteral("EG"));
        QCOMPARE(block->value(QStringLiteral("addedByName")).toString(), actor);
        QCOMPARE(m.bans.blockCountry(m.caller(actor), QStringLiteral("eg")).error().code,
                 QStringLiteral("COUNTRY_ALREADY_BLOCKED"));
        const QUuid id(block->value(QStringLiteral("id")).toString());
        QCOMPARE(codeOf(m.bans.unblockCountry(m.caller(actor), id)), QString());
        QCOMPARE(m.bans.countryBlocks(m.caller(actor))->size(), 0);
    }

    // Members may delete only their own lines, guests not even theirs, and admins anyone's.
    // Clearing the whole chat needs admin rank.
    void ownLineDeletedButNotAGuests() {
        Moderation m;
        ChatService chat(m.core);
        Participant& member = *m.room->participant(m.id(QStringLiteral("member")));
        Participant& guest = *m.room->participant(m.id(QStringLiteral("guest")));
        const QUuid memberLine(
            chat.send(*m.room, member, QStringLiteral("mine"), {})->value(QStringLiteral("id")).toString());
        const QUuid guestLine(chat.send(*m.room, guest, QStringLiteral("also mine"), {})
                                  ->value(QStringLiteral("id"))
                                  .toString());
        QCOMPARE(codeOf(chat.deleteLine(m.caller(QStringLiteral("guest")), guestLine)),
                 QStringLiteral("GUEST_NOT_ALLOWED"));
        QCOMPARE(codeOf(chat.deleteLine(m.caller(QStringLiteral("member")), guestLine)),
                 QStringLiteral("RANK_TOO_LOW"));
        // A member deleting their own line is allowed; the same member was refused the guest's
        // line above.
        QCOMPARE(codeOf(chat.deleteLine(m.caller(QStringLiteral("member")), memberLine)), QString());
        QCOMPARE(codeOf(chat.deleteLine(m.caller(QStringLiteral("admin")), guestLine)), QString());
        // The line is already gone, so deleting it again reports MESSAGE_NOT_FOUND.
        QCOMPARE(codeOf(chat.deleteLine(m.caller(QStringLiteral("admin")), guestLine)),
                 QStringLiteral("MESSAGE_NOT_FOUND"));
        // Only the two successful deletions emit MessageDeleted; refusals and the missing line
        // emit nothing.
        QCOMPARE(m.log.of(QStringLiteral("MessageDeleted")).size(), std::size_t{2});
        QCOMPARE(codeOf(chat.clear(m.caller(QStringLiteral("member")))), QStringLiteral("RANK_TOO_LOW"));
        QCOMPARE(codeOf(chat.clear(m.caller(QStringLiteral("admin")))), QString());
        QCOMPARE(m.log.of(QStringLiteral("ChatCleared"))[0].payload.value(QStringLiteral("by")).toString(),
                 QStringLiteral("admin"));
    }
};

QTEST_GUILESS_MAIN(ModerationTest)
#include "tst_moderation.moc"
