// SPDX-License-Identifier: MIT
#include "RoomFixture.h"
#include "devservice/core/Time.h"
#include "devservice/domain/MediaToken.h"
#include "devservice/domain/VoiceService.h"
#include "devservice/domain/VoteService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QTest>

using namespace tarnwick::devservice;
using namespace tarnwick::devservice::test;

namespace {

/// A room with a root, an admin, a member and two guests, all connected.
struct Voices : RoomFixture {
    VoiceService voice{core};
    VoteService votes{core};
    QHash<QString, QString> tokens;

    Voices() {
        // Joins all five fixture participants (root, admin, member and the two guests) and keeps
        // each one's token under its short name. caller() and id() look names up here, so a name
        // that was never inserted gives an empty token.
        tokens.insert(QStringLiteral("root"), join(RoomFixture::root()));
        tokens.insert(QStringLiteral("admin"), join(RoomFixture::member(QStringLiteral("admin"))));
        tokens.insert(QStringLiteral("member"), join(RoomFixture::member(QStringLiteral("member"))));
        tokens.insert(QStringLiteral("guest"), join(RoomFixture::guest(QStringLiteral("guest"))));
        tokens.insert(QStringLiteral("guest2"), join(RoomFixture::guest(QStringLiteral("guest2"))));
        // Marks every joined participant as connected, so each one counts as online and is a
        // possible event recipient. That is why the open vote and the broadcast to everyone reach
        // five participants.
        for (const QString& token : std::as_const(tokens))
            membership.connectionOpened(idOf(token));
        // Drops the events caused by joining and connecting, so each test counts only what its own
        // calls produce. For example, aSpeakerWhoLeavesGivesThePlaceBack expects exactly two
        // SpeakersChanged events.
        log.clear();
    }
    // Dereferences the authorize result without checking it, so this assumes every joined token
    // authorizes against the fixture room.
    Caller caller(const QString& who) { return *membership.authorize(room->id, tokens.value(who)); }
    QUuid id(const QString& who) { return idOf(tokens.value(who)); }
    // Reads only the latest SpeakersChanged payload, because each event carries the whole speaker
    // list. Before any such event it returns an empty list, the same answer as after the last
    // speaker leaves.
    QStringList speakers() const {
        const auto changed = log.of(QStringLiteral("SpeakersChanged"));
        QStringList out;
        if (!changed.empty()) {
            for (const QJsonValue& id : changed.back().payload.value(QStringLiteral("speakers")).toArray())
                out << id.toString();
        }
        return out;
    }
};

// Maps success to an empty string, so comparing with QString() checks that a call passed. A
// failure gives its error code instead.
QString codeOf(const Result<void>& result) {
    return result ? QString() : result.error().code;
}

// Decodes one dot-separated JWT section: index 0 is the header and index 1 the claims. The section
// is base64url text; a section that does not parse as a JSON object yields an empty object.
QJsonObject jwtPart(const QString& token, int index) {
    return QJsonDocument::fromJson(QByteArray::fromBase64(token.section(u'.', index, index).toLatin1(),
                                                          QByteArray::Base64UrlEncoding))
        .object();
}

} // namespace

class VoiceVotesTest : public QObject {
    Q_OBJECT

private slots:
    // With room for two speakers, guest and member take the free places and guest2 is refused with
    // SPEAKERS_FULL. Once guest lets go, guest2 gets the freed place.
    void freeMicPlacesRunOut() {
        Voices v;
        v.room->voice.maxSpeakers = 2;
        QCOMPARE(codeOf(v.voice.takeMic(v.caller(QStringLiteral("guest")))), QString());
        QCOMPARE(codeOf(v.voice.takeMic(v.caller(QStringLiteral("member")))), QString());
        QCOMPARE(codeOf(v.voice.takeMic(v.caller(QStringLiteral("guest2")))),
                 QStringLiteral("SPEAKERS_FULL"));
        QCOMPARE(v.speakers().size(), 2);
        // releaseMic's result is not checked here. The speaker list that follows shows only
        // member, which proves the freed place was guest's.
        v.voice.releaseMic(v.caller(QStringLiteral("guest")));
        QCOMPARE(v.speakers(), QStringList{idText(v.id(QStringLiteral("member")))});
        QCOMPARE(codeOf(v.voice.takeMic(v.caller(QStringLiteral("guest2")))), QString());
    }

    // Each row gives the mic mode, who ends up speaking and who hands the place out. An empty
    // giver means the speaker takes the mic on their own.
    void onlyPlacesHandedOutAreAnnounced_data() {
        QTest::addColumn<QString>("micMode");
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("giver");
        QTest::newRow("free, taken and given back") << "FREE"
                                                    << "guest"
                                                    << "";
        QTest::newRow("free, handed out by staff") << "FREE"
                                                   << "guest"
                                                   << "admin";
        QTest::newRow("hand raise, root helps himself") << "HAND_RAISE"
                                                        << "root"
                                                        << "";
        QTest::newRow("hand raise, handed out by staff") << "HAND_RAISE"
                                                         << "guest"
                                                         << "admin";
    }
    void onlyPlacesHandedOutAreAnnounced() {
        QFETCH(QString, micMode);
        QFETCH(QString, who);
        QFETCH(QString, giver);
        Voices v;
        v.room->voice.micMode = micMode;
        const bool handedOut = !giver.isEmpty();
        // Takes the place through grantMic when there is a giver, otherwise through takeMic by the
        // speaker, so both paths are held to the same checks below.
        QCOMPARE(
            codeOf(handedOut ? v.voice.grantMic(v.caller(giver), v.id(who)) : v.voice.takeMic(v.caller(who))),
            QString());
        QVERIFY(v.speakers().contains(idText(v.id(who))));
        const auto granted = v.log.of(QStringLiteral("MicGranted"));
        // MicGranted appears only when another participant hands the place out. A place someone
        // takes for themselves emits none, including root in HAND_RAISE mode.
        QCOMPARE(granted.size(), std::size_t{handedOut ? 1u : 0u});
        if (handedOut)
            QCOMPARE(granted[0].payload.value(QStringLiteral("participantId")).toString(), idText(v.id(who)));

        // Gives the place back the same way it came: the giver revokes it, or the speaker releases
        // it. Only a revoke emits MicRevoked.
        if (handedOut)
            QCOMPARE(codeOf(v.voice.revokeMic(v.caller(giver), v.id(who))), QString());
        else
            v.voice.releaseMic(v.caller(who));
        QVERIFY(v.speakers().isEmpty());
        QCOMPARE(v.log.of(QStringLiteral("MicRevoked")).size(), std::size_t{handedOut ? 1u : 0u});
    }

    void handRaiseModeNeedsStaff() {
        Voices v;
        v.room->voice.micMode = QStringLiteral("HAND_RAISE");
        // In HAND_RAISE mode a guest cannot take the mic directly and gets HAND_RAISE_REQUIRED,
        // while root may still take it.
        QCOMPARE(codeOf(v.voice.takeMic(v.caller(QStringLiteral("guest")))),
                 QStringLiteral("HAND_RAISE_REQUIRED"));
        QCOMPARE(codeOf(v.voice.takeMic(v.caller(QStringLiteral("root")))), QString());
        QCOMPARE(codeOf(v.voice.raiseHand(v.caller(QStringLiteral("guest")))), QString());
        const auto raised = v.log.of(QStringLiteral("HandRaised"));
        QCOMPARE(raised.size(), std::size_t{1});
        // raisedAt must equal the fixture clock's current time, with milliseconds. This works
        // because nothing advances the clock between the raise and this check.
        QCOMPARE(raised[0].payload.value(QStringLiteral("raisedAt")).toString(),
                 v.clock.now().toString(Qt::ISODateWithMs));
        // A member may not hand out the mic (RANK_TOO_LOW), but an admin may.
        QCOMPARE(codeOf(v.voice.grantMic(v.caller(QStringLiteral("member")), v.id(QStringLiteral("guest")))),
                 QStringLiteral("RANK_TOO_LOW"));
        QCOMPARE(codeOf(v.voice.grantMic(v.caller(QStringLiteral("admin")), v.id(QStringLiteral("guest")))),
                 QString());
        // Granting the mic to a guest whose hand is raised also lowers that hand, which emits
        // HandLowered.
        QCOMPARE(v.log.of(QStringLiteral("HandLowered")).size(), std::size_t{1});
        QVERIFY(v.speakers().contains(idText(v.id(QStringLiteral("guest")))));
        QCOMPARE(codeOf(v.voice.revokeMic(v.caller(QStringLiteral("admin")), v.id(QStringLiteral("guest")))),
                 QString());
        QCOMPARE(v.log.of(QStringLiteral("MicRevoked")).size(), std::size_t{1});
        // The admin may revoke the guest's place but not root's, which fails with RANK_TOO_LOW.
        QCOMPARE(codeOf(v.voice.revokeMic(v.caller(QStringLiteral("admin")), v.id(QStringLiteral("root")))),
                 QStringLiteral("RANK_TOO_LOW"));
    }

    // Each row pairs a level with a caller just inside or just outside it. DISABLED refuses even
    // root.
    void whoMayTalk_data() {
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("code");
        QTest::newRow("everyone, guest") << "EVERYONE"
                                         << "guest"
                                         << "";
        QTest::newRow("members, guest") << "MEMBERS_AND_MODERATORS"
                                        << "guest"
                                        << "MIC_NOT_ALLOWED";
        QTest::newRow("members, member") << "MEMBERS_AND_MODERATORS"
                                         << "member"
                                         << "";
        QTest::newRow("moderators, member") << "MODERATORS_ONLY"
                                            << "member"
                                            << "MIC_NOT_ALLOWED";
        QTest::newRow("moderators, admin") << "MODERATORS_ONLY"
                                           << "admin"
                                           << "";
        QTest::newRow("disabled, root") << "DISABLED"
                                        << "root"
                                        << "MIC_NOT_ALLOWED";
    }
    void whoMayTalk() {
        QFETCH(QString, level);
        QFETCH(QString, who);
        QFETCH(QString, code);
        Voices v;
        v.room->voice.whoCanSpeak = level;
        // Sets the same level for speaking and for camera, so both checks pass or fail together. A
        // refused camera reports CAMERA_NOT_ALLOWED where the mic reports MIC_NOT_ALLOWED.
        v.room->voice.whoCanSendCamera = level;
        QCOMPARE(codeOf(v.voice.takeMic(v.caller(who))), code);
        QCOMPARE(codeOf(v.voice.takeCamera(v.caller(who))),
                 code.isEmpty() ? QString() : QStringLiteral("CAMERA_NOT_ALLOWED"));
    }

    void mutedPeopleCannotTalk() {
        Voices v;
        // Keeps a reference to the room's own participant record, so setting muted changes the
        // state the service reads.
        Participant& guest = *v.room->participant(v.id(QStringLiteral("guest")));
        QVERIFY(v.voice.takeMic(v.caller(QStringLiteral("guest"))));
        guest.muted = true;
        // The test sets the flag itself, and muteChanged is how the service is told about it.
        v.voice.muteChanged(*v.room, guest);
        // The place stays for the end of the mute; the permission to use it does not.
        QVERIFY(guest.speaker);
        QCOMPARE(
            v.voice.permissions(v.caller(QStringLiteral("guest"))).value(QStringLiteral("canSpeak")).toBool(),
            false);
        // After the place is given back, the mute blocks both taking the mic and raising a hand,
        // each with MIC_NOT_ALLOWED.
        v.voice.releaseMic(v.caller(QStringLiteral("guest")));
        QCOMPARE(codeOf(v.voice.takeMic(v.caller(QStringLiteral("guest")))),
                 QStringLiteral("MIC_NOT_ALLOWED"));
        QCOMPARE(codeOf(v.voice.raiseHand(v.caller(QStringLiteral("guest")))),
                 QStringLiteral("MIC_NOT_ALLOWED"));
    }

    void cameraPlacesRunOut() {
        Voices v;
        // With one camera place, member is refused with CAMERAS_FULL while guest holds it. The
        // admin stopping guest's camera frees the place for member.
        v.room->voice.maxCameras = 1;
        QCOMPARE(codeOf(v.voice.takeCamera(v.caller(QStringLiteral("guest")))), QString());
        QCOMPARE(codeOf(v.voice.takeCamera(v.caller(QStringLiteral("member")))),
                 QStringLiteral("CAMERAS_FULL"));
        QCOMPARE(codeOf(v.voice.stopCamera(v.caller(QStringLiteral("admin")), v.id(QStringLiteral("guest")))),
                 QString());
        QCOMPARE(codeOf(v.voice.takeCamera(v.caller(QStringLiteral("member")))), QString());
    }

    void aSpeakerWhoLeavesGivesThePlaceBack() {
        Voices v;
        QVERIFY(v.voice.takeMic(v.caller(QStringLiteral("guest"))));
        // Leaving the room frees the speaker's place. Since the log was cleared this gives two
        // SpeakersChanged events: one for taking the place and one for leaving.
        v.membership.leave(v.caller(QStringLiteral("guest")));
        QVERIFY(v.speakers().isEmpty());
        QCOMPARE(v.log.of(QStringLiteral("SpeakersChanged")).size(), std::size_t{2});
    }

    void tokenNeedsAMediaServer() {
        Voices v;
        // While core.options.media is unset, token fails with VOICE_UNAVAILABLE and HTTP status
        // 503.
        QCOMPARE(v.voice.token(v.caller(QStringLiteral("guest"))).error().code,
                 QStringLiteral("VOICE_UNAVAILABLE"));
        QCOMPARE(v.voice.token(v.caller(QStringLiteral("guest"))).error().status, 503);
    }

    void tokenIsASignedGrant() {
        Voices v;
        // The media server setting gives the url, key and secret. The answer's url repeats it, the
        // key becomes the iss claim, and the secret signs the token.
        v.core.options.media = MediaServer{QStringLiteral("ws://127.0.0.1:7880"), QStringLiteral("key"),
                                           QStringLiteral("secret")};
        QVERIFY(v.voice.takeMic(v.caller(QStringLiteral("guest"))));
        const auto answer = v.voice.token(v.caller(QStringLiteral("guest")));
        QVERIFY(answer.has_value());
        QCOMPARE(answer->value(QStringLiteral("url")).toString(), QStringLiteral("ws://127.0.0.1:7880"));
        QCOMPARE(answer->value(QStringLiteral("identity")).toString(), idText(v.id(QStringLiteral("guest"))));
        QCOMPARE(answer->value(QStringLiteral("canSpeak")).toBool(), true);
        // Guest holds a mic place but no camera, so canUseCamera is false and canPublishSources
        // lists only microphone.
        QCOMPARE(answer->value(QStringLiteral("canUseCamera")).toBool(), false);
        const QString token = answer->value(QStringLiteral("token")).toString();
        // Exactly two dots means three sections: header, claims and signature.
        QCOMPARE(token.count(u'.'), 2);
        QCOMPARE(jwtPart(token, 0).value(QStringLiteral("alg")).toString(), QStringLiteral("HS256"));
        const QJsonObject claims = jwtPart(token, 1);
        QCOMPARE(claims.value(QStringLiteral("iss")).toString(), QStringLiteral("key"));
        QCOMPARE(claims.value(QStringLiteral("sub")).toString(), idText(v.id(QStringLiteral("guest"))));
        const QJsonObject video = claims.value(QStringLiteral("video")).toObject();
        QCOMPARE(video.value(QStringLiteral("room")).toString(), idText(v.room->id));
        QCOMPARE(video.value(QStringLiteral("canPublishSources")).toArray(),
                 QJsonArray{QStringLiteral("microphone")});
        // Recomputes the HS256 signature, an HMAC-SHA256 over "header.claims" keyed with the
        // secret. It is encoded as base64url without '=' padding and must equal the third section.
        const QByteArray signingInput = token.section(u'.', 0, 1).toLatin1();
        const QByteArray expected =
            QMessageAuthenticationCode::hash(signingInput, "secret", QCryptographicHash::Sha256)
                .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        QCOMPARE(token.section(u'.', 2, 2).toLatin1(), expected);
    }

    void voteFromStartToResult() {
        Voices v;
        // The blank middle option is dropped, so the vote keeps Tea and Coffee, and index 1 means
        // Coffee.
        const QStringList options{QStringLiteral("Tea"), QStringLiteral(""), QStringLiteral("Coffee")};
        QCOMPARE(v.votes.start(v.caller(QStringLiteral("member")), QStringLiteral("Drink?"), options, false)
                     .error()
                     .code,
                 QStringLiteral("RANK_TOO_LOW"));
        const auto vote =
            v.votes.start(v.caller(QStringLiteral("admin")), QStringLiteral("Drink?"), options, false);
        QVERIFY(vote.has_value());
        QCOMPARE(vote->value(QStringLiteral("options")).toArray(), (QJsonArray{"Tea", "Coffee"}));
        // An open vote is announced to every online participant.
        QCOMPARE(v.log.of(QStringLiteral("VoteStarted"))[0].recipients.size(), v.room->onlineCount());
        const QUuid voteId(vote->value(QStringLiteral("id")).toString());
        const Participant& guest = *v.room->participant(v.id(QStringLiteral("guest")));
        const Participant& member = *v.room->participant(v.id(QStringLiteral("member")));
        // Ballots take a participant record rather than a caller. Guest's second ballot fails with
        // ALREADY_VOTED even for another option. Index 2 is out of range once only two options
        // remain, so it fails with VALIDATION_FAILED.
        QCOMPARE(codeOf(v.votes.ballot(*v.room, guest, voteId, 1)), QString());
        QCOMPARE(codeOf(v.votes.ballot(*v.room, guest, voteId, 0)), QStringLiteral("ALREADY_VOTED"));
        QCOMPARE(codeOf(v.votes.ballot(*v.room, member, voteId, 2)), QStringLiteral("VALIDATION_FAILED"));
        QCOMPARE(codeOf(v.votes.ballot(*v.room, member, voteId, 1)), QString());
        // The counts are [0, 2] because guest and member both chose index 1. The failed ballots
        // were not counted.
        QCOMPARE(
            v.log.of(QStringLiteral("VoteTallied")).back().payload.value(QStringLiteral("counts")).toArray(),
            (QJsonArray{0, 2}));
        // Guest lacks the rank to finish the vote, but the admin may.
        QCOMPARE(v.votes.finish(*v.room, guest, voteId).error().code, QStringLiteral("RANK_TOO_LOW"));
        const auto finished =
            v.votes.finish(*v.room, *v.room->participant(v.id(QStringLiteral("admin"))), voteId);
        QVERIFY(finished.has_value());
        QCOMPARE(finished->value(QStringLiteral("counts")).toArray(), (QJsonArray{0, 2}));
        // The finished record carries finishedAt but no startedAt.
        QVERIFY(!finished->contains(QStringLiteral("startedAt")));
        QVERIFY(finished->contains(QStringLiteral("finishedAt")));
        QCOMPARE(v.log.of(QStringLiteral("VoteFinished")).size(), std::size_t{1});
        // A finished vote can no longer be found, so cancelling it fails with VOTE_NOT_FOUND.
        QCOMPARE(codeOf(v.votes.cancel(v.caller(QStringLiteral("admin")), voteId)),
                 QStringLiteral("VOTE_NOT_FOUND"));
    }

    void staffVotesStayAmongStaff() {
        Voices v;
        const auto vote = v.votes.start(v.caller(QStringLiteral("admin")), QStringLiteral("Lock it?"),
                                        {QStringLiteral("Yes"), QStringLiteral("No")}, true);
        // A staff-only vote reaches two of the five connected participants.
        QCOMPARE(v.log.of(QStringLiteral("VoteStarted"))[0].recipients.size(), 2);
        const QUuid voteId(vote->value(QStringLiteral("id")).toString());
        // A guest cannot vote in a staff vote (RANK_TOO_LOW). Root may cancel it, and the
        // cancellation also reaches only two participants.
        QCOMPARE(
            codeOf(v.votes.ballot(*v.room, *v.room->participant(v.id(QStringLiteral("guest"))), voteId, 0)),
            QStringLiteral("RANK_TOO_LOW"));
        QCOMPARE(codeOf(v.votes.cancel(v.caller(QStringLiteral("root")), voteId)), QString());
        QCOMPARE(v.log.of(QStringLiteral("VoteCancelled"))[0].recipients.size(), 2);
    }

    void votesNeedTwoOptions() {
        Voices v;
        // The whitespace-only option and the empty option are both dropped, leaving just "Yes".
        // That is fewer than two options, so the call fails with VALIDATION_FAILED and names the
        // options field.
        const auto vote = v.votes.start(v.caller(QStringLiteral("admin")), QStringLiteral("Only one?"),
                                        {QStringLiteral("Yes"), QStringLiteral(" "), QString()}, false);
        QCOMPARE(vote.error().code, QStringLiteral("VALIDATION_FAILED"));
        QVERIFY(vote.error().fields.contains(QStringLiteral("options")));
    }

    void announcements_data() {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<bool>("adminsOnly");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("recipients");
        // Five recipients means every connected participant and two means staff only. A refused
        // sender emits no RoomBroadcast at all, hence zero.
        QTest::newRow("admin to everyone") << "admin" << false << "" << 5;
        QTest::newRow("admin to staff") << "admin" << true << "" << 2;
        QTest::newRow("member may not") << "member" << false << "RANK_TOO_LOW" << 0;
    }
    void announcements() {
        QFETCH(QString, sender);
        QFETCH(bool, adminsOnly);
        QFETCH(QString, code);
        QFETCH(int, recipients);
        Voices v;
        // The third argument is the popup flag, which comes back in the result.
        const auto sent = v.votes.broadcast(v.caller(sender), QStringLiteral("Welcome"), true, adminsOnly);
        QCOMPARE(sent ? QString() : sent.error().code, code);
        const auto events = v.log.of(QStringLiteral("RoomBroadcast"));
        QCOMPARE(events.empty() ? 0 : int(events[0].recipients.size()), recipients);
        if (sent)
            QCOMPARE(sent->value(QStringLiteral("popup")).toBool(), true);
    }
};

QTEST_GUILESS_MAIN(VoiceVotesTest)
#include "tst_voice_votes.moc"
