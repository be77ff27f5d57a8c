// SPDX-License-Identifier: MIT
#include "foundation/settings/Settings.h"
#include "foundation/theme/Theme.h"
#include "room/records/Avatars.h"
#include "room/records/Participant.h"
#include "room/records/RoomVariant.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace tarnwick;

// Registers the optional rank and the rank list with Qt's meta-type system so they can serve as
// QTest columns.
Q_DECLARE_METATYPE(std::optional<AccountRank>)
Q_DECLARE_METATYPE(QList<AccountRank>)

namespace {

// One participant id, shared by the base participant record and the sales-room test.
const QString kId = QStringLiteral("6f1c2a0e-4b7d-4c1a-9e2f-3a5b7c9d1e01");

// Builds the smallest participant record the tests treat as valid. Flags, times and status are
// left out so participantTakesDefaults can check their defaults. joinedAt carries an explicit
// offset, which participantRecords shows is required.
QJsonObject participantJson() {
    return QJsonObject{
        {"id", kId},
        {"name", "Layla"},
        {"mode", "MEMBER"},
        {"rank", "ADMIN"},
        {"joinedAt", "2026-03-01T10:00:00+03:00"},
    };
}

// Unlike a dotted-path helper, this one touches only a top-level key. An undefined value removes
// the key, and anything else, null included, replaces it. The object is a copy, so the base record
// stays as it was.
QJsonObject with(QJsonObject object, const QString& key, const QJsonValue& value) {
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    return object;
}

// Turns each problem path into dotted text, one string per problem in the order reported. Array
// positions appear as digits, so a bad id in the second list element reads "1.id" and the second
// permission reads "permissions.1".
QStringList problemPaths(const SchemaFailure& failure) {
    QStringList paths;
    for (const SchemaProblem& problem : failure.problems) {
        QStringList steps;
        for (const PathStep& step : problem.path)
            steps << std::visit([](const auto& s) { return QVariant::fromValue(s).toString(); }, step);
        paths << steps.join(u'.');
    }
    return paths;
}

// The 31-hash written out with 64-bit arithmetic and an explicit modulus, apart from the product's.
int referenceAvatar(const QString& id) {
    // h stays within [0, 2^32) after every step, so h * 31 + unit stays below 2^37 and cannot
    // overflow 64 bits. The modulus keeps the low 32 bits as an unsigned value. For example, "a"
    // gives h = 97, so its index is 97 mod 44 = 9.
    qint64 h = 0;
    for (const QChar unit : id) {
        h = (h * 31 + unit.unicode()) % 4294967296LL;
    }
    // Reinterprets the low 32 bits as a signed 32-bit value, so anything from 2^31 upward becomes
    // negative.
    if (h >= 2147483648LL)
        h -= 4294967296LL;
    // The magnitude is taken in 64 bits because negating -2^31 does not fit in an int. The final
    // remainder is below 44 and so converts to int without loss.
    return static_cast<int>((h < 0 ? -h : h) % 44);
}

} // namespace

class RoomTypesTest : public QObject {
    Q_OBJECT

private slots:
    // Each row maps a join mode, an account rank and the master-girl flag to the rank shown, its
    // label key, its level and its list position. Staff join mode wins over any account rank, a
    // member join without a rank shows as guest, and the flag changes only a Master. Levels run
    // from guest 0 to staff 7, list order runs the other way from staff -1 to guest 6, and master
    // and master girl share both.
    void displayRankFollowsModeAndAccount_data() {
        QTest::addColumn<JoinMode>("mode");
        QTest::addColumn<std::optional<AccountRank>>("rank");
        QTest::addColumn<bool>("masterGirl");
        QTest::addColumn<DisplayRank>("shown");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("order");
        using R = std::optional<AccountRank>;
        QTest::newRow("staff whatever the account") << JoinMode::Staff << R(AccountRank::Member) << false
                                                    << DisplayRank::Staff << "ranks.STAFF" << 7 << -1;
        QTest::newRow("root") << JoinMode::Root << R(AccountRank::Root) << false << DisplayRank::Root
                              << "ranks.ROOT" << 6 << 0;
        QTest::newRow("master") << JoinMode::Member << R(AccountRank::Master) << false << DisplayRank::Master
                                << "ranks.MASTER" << 5 << 1;
        QTest::newRow("master girl") << JoinMode::Member << R(AccountRank::Master) << true
                                     << DisplayRank::MasterGirl << "ranks.MASTER_GIRL" << 5 << 1;
        QTest::newRow("girl flag only counts for masters")
            << JoinMode::Member << R(AccountRank::Admin) << true << DisplayRank::Admin << "ranks.ADMIN" << 3
            << 3;
        QTest::newRow("super admin") << JoinMode::Member << R(AccountRank::SuperAdmin) << false
                                     << DisplayRank::SuperAdmin << "ranks.SUPER_ADMIN" << 4 << 2;
        QTest::newRow("member") << JoinMode::Member << R(AccountRank::Member) << false << DisplayRank::Member
                                << "ranks.MEMBER" << 1 << 5;
        QTest::newRow("member join without a rank is a guest")
            << JoinMode::Member << R() << false << DisplayRank::Guest << "ranks.GUEST" << 0 << 6;
        QTest::newRow("guest") << JoinMode::Guest << R() << true << DisplayRank::Guest << "ranks.GUEST" << 0
                               << 6;
    }
    void displayRankFollowsModeAndAccount() {
        QFETCH(JoinMode, mode);
        QFETCH(std::optional<AccountRank>, rank);
        QFETCH(bool, masterGirl);
        QFETCH(DisplayRank, shown);
        QFETCH(QString, label);
        QFETCH(int, level);
        QFETCH(int, order);
        const DisplayRank rankShown = displayRank(mode, rank, masterGirl);
        QCOMPARE(rankShown, shown);
        QCOMPARE(labelKey(rankShown), label);
        QCOMPARE(rankLevel(rankShown), level);
        QCOMPARE(listOrder(rankShown), order);
    }

    // Every row fits one rule: the actor must be a moderator (level 3 or more) and strictly above
    // the target's level. Equal levels are refused, so master and master girl (both 5) cannot act
    // on each other. Master girl (5) over super admin (4) is allowed, while root (6) over staff
    // (7) is not.
    void moderationNeedsAStrictlyHigherModerator_data() {
        QTest::addColumn<DisplayRank>("actor");
        QTest::addColumn<DisplayRank>("target");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("admin over member") << DisplayRank::Admin << DisplayRank::Member << true;
        QTest::newRow("admin over guest") << DisplayRank::Admin << DisplayRank::Guest << true;
        QTest::newRow("admin over admin") << DisplayRank::Admin << DisplayRank::Admin << false;
        QTest::newRow("admin over super admin") << DisplayRank::Admin << DisplayRank::SuperAdmin << false;
        QTest::newRow("master over master girl") << DisplayRank::Master << DisplayRank::MasterGirl << false;
        QTest::newRow("master girl over master") << DisplayRank::MasterGirl << DisplayRank::Master << false;
        QTest::newRow("master girl over super admin")
            << DisplayRank::MasterGirl << DisplayRank::SuperAdmin << true;
        QTest::newRow("root over master") << DisplayRank::Root << DisplayRank::Master << true;
        QTest::newRow("root over staff") << DisplayRank::Root << DisplayRank::Staff << false;
        QTest::newRow("staff over staff") << DisplayRank::Staff << DisplayRank::Staff << false;
        QTest::newRow("staff over root") << DisplayRank::Staff << DisplayRank::Root << true;
        QTest::newRow("member over guest: not a moderator")
            << DisplayRank::Member << DisplayRank::Guest << false;
    }
    void moderationNeedsAStrictlyHigherModerator() {
        QFETCH(DisplayRank, actor);
        QFETCH(DisplayRank, target);
        QFETCH(bool, allowed);
        QCOMPARE(canModerate(actor, target), allowed);
    }

    // Checks every display rank. The moderator set is exactly the ranks at level 3 or more, and
    // masters-and-above the ranks at level 5 or more. Names are bold from level 3 up and medium
    // below.
    void rankPredicates() {
        const QList<DisplayRank> moderators{DisplayRank::Staff,      DisplayRank::Root,
                                            DisplayRank::Master,     DisplayRank::MasterGirl,
                                            DisplayRank::SuperAdmin, DisplayRank::Admin};
        const QList<DisplayRank> mastersAndAbove{DisplayRank::Staff, DisplayRank::Root, DisplayRank::Master,
                                                 DisplayRank::MasterGirl};
        for (const DisplayRank rank : kDisplayRanks) {
            QCOMPARE(isModerator(rank), moderators.contains(rank));
            QCOMPARE(isMasterOrAbove(rank), mastersAndAbove.contains(rank));
            QCOMPARE(nameWeight(rank), rankLevel(rank) >= 3 ? NameWeight::Bold : NameWeight::Medium);
        }
    }

    // A rank may assign only account ranks below itself, listed from highest down. Staff and root
    // share a list that never includes Root, and both master ranks start at SuperAdmin. Admin gets
    // Member alone, while member or no rank gets an empty list.
    void manageableRanksAreTheAccountRanksBelow_data() {
        QTest::addColumn<std::optional<DisplayRank>>("rank");
        QTest::addColumn<QList<AccountRank>>("ranks");
        using A = AccountRank;
        QTest::newRow("staff") << std::optional(DisplayRank::Staff)
                               << QList{A::Master, A::SuperAdmin, A::Admin, A::Member};
        QTest::newRow("root") << std::optional(DisplayRank::Root)
                              << QList{A::Master, A::SuperAdmin, A::Admin, A::Member};
        QTest::newRow("master") << std::optional(DisplayRank::Master)
                                << QList{A::SuperAdmin, A::Admin, A::Member};
        QTest::newRow("master girl") << std::optional(DisplayRank::MasterGirl)
                                     << QList{A::SuperAdmin, A::Admin, A::Member};
        QTest::newRow("admin") << std::optional(DisplayRank::Admin) << QList{A::Member};
        QTest::newRow("member") << std::optional(DisplayRank::Member) << QList<A>{};
        QTest::newRow("none") << std::optional<DisplayRank>() << QList<A>{};
    }
    void manageableRanksAreTheAccountRanksBelow() {
        QFETCH(std::optional<DisplayRank>, rank);
        QFETCH(QList<AccountRank>, ranks);
        QCOMPARE(manageableRanks(rank), ranks);
    }

    // nameColour must give the same colour as the theme property named in the token column, first
    // in light mode and again after setDark(true). So rank colours follow the theme rather than
    // being fixed.
    void nameColoursAreThemeTokens_data() {
        QTest::addColumn<DisplayRank>("rank");
        QTest::addColumn<QString>("light");
        QTest::addColumn<QString>("dark");
        QTest::addColumn<QString>("token");
        QTest::newRow("staff") << DisplayRank::Staff << "#475569"
                               << "#94a3b8"
                               << "rankStaff";
        QTest::newRow("root") << DisplayRank::Root << "#ff8000"
                              << "#ff9933"
                              << "rankRoot";
        QTest::newRow("master") << DisplayRank::Master << "#ca0404"
                                << "#ff5c5c"
                                << "rankMaster";
        QTest::newRow("master girl") << DisplayRank::MasterGirl << "#ff33eb"
                                     << "#ff66f0"
                                     << "rankMasterGirl";
        QTest::newRow("super admin") << DisplayRank::SuperAdmin << "#279002"
                                     << "#4cc73a"
                                     << "rankSuperAdmin";
        QTest::newRow("admin") << DisplayRank::Admin << "#1b0ebe"
                               << "#7c8cff"
                               << "rankAdmin";
        QTest::newRow("member") << DisplayRank::Member << "#a469ca"
                                << "#c79be6"
                                << "rankMember";
    }
    void nameColoursAreThemeTokens() {
        QFETCH(DisplayRank, rank);
        QFETCH(QString, light);
        QFETCH(QString, dark);
        QFETCH(QString, token);
        Theme theme(nullptr);
        QCOMPARE(nameColour(rank, theme)->name(), light);
        QCOMPARE(theme.property(qPrintable(token)).value<QColor>().name(), light);
        theme.setDark(true);
        QCOMPARE(nameColour(rank, theme)->name(), dark);
        QCOMPARE(theme.property(qPrintable(token)).value<QColor>().name(), dark);
    }
    // nameColour gives no value for a guest, so a guest name has no rank colour of its own.
    void guestsTakeTheNormalTextColour() {
        const Theme theme(nullptr);
        QVERIFY(!nameColour(DisplayRank::Guest, theme));
    }

    // Each status has an upper-case wire word and a lower-case local word, and both convert back
    // to the status. The label key is "statuses." followed by the local word.
    void presenceWordsBothWays_data() {
        QTest::addColumn<PresenceStatus>("status");
        QTest::addColumn<QString>("wire");
        QTest::addColumn<QString>("local");
        QTest::newRow("available") << PresenceStatus::Available << "AVAILABLE"
                                   << "available";
        QTest::newRow("away") << PresenceStatus::Away << "AWAY"
                              << "away";
        QTest::newRow("busy") << PresenceStatus::Busy << "BUSY"
                              << "busy";
        QTest::newRow("phone") << PresenceStatus::OnPhone << "ON_PHONE"
                               << "phone";
        QTest::newRow("eating") << PresenceStatus::Eating << "EATING"
                                << "eating";
        QTest::newRow("sleeping") << PresenceStatus::Sleeping << "SLEEPING"
                                  << "sleeping";
    }
    void presenceWordsBothWays() {
        QFETCH(PresenceStatus, status);
        QFETCH(QString, wire);
        QFETCH(QString, local);
        QCOMPARE(wireName(status), wire);
        QCOMPARE(localName(status), local);
        QCOMPARE(presenceFromWire(wire), status);
        QCOMPARE(presenceFromLocal(local), status);
        QCOMPARE(labelKey(status), "statuses." + local);
    }
    // Words match only exactly, so empty, unknown, wrongly cased and local-on-wire words all read
    // as Available instead of failing. The local check upper-cases each word first, so "away"
    // becomes "AWAY", which is not a local word.
    void unknownPresenceWordsReadAsAvailable_data() {
        QTest::addColumn<QString>("word");
        QTest::newRow("empty") << "";
        QTest::newRow("unknown") << "DANCING";
        QTest::newRow("case differs") << "away";
        QTest::newRow("local word on the wire") << "phone";
    }
    void unknownPresenceWordsReadAsAvailable() {
        QFETCH(QString, word);
        QCOMPARE(presenceFromWire(word), PresenceStatus::Available);
        QCOMPARE(presenceFromLocal(word.toUpper()), PresenceStatus::Available);
    }

    // Absent flags read as false, absent times as empty and absent status as Available. The shown
    // rank comes from mode MEMBER with account rank ADMIN.
    void participantTakesDefaults() {
        const auto decoded = Participant::decode(participantJson());
        QVERIFY(decoded);
        QCOMPARE(decoded->id, kId);
        QCOMPARE(decoded->rank, std::optional(AccountRank::Admin));
        // 10:00 at +03:00 is 07:00 UTC.
        QCOMPARE(decoded->joinedAt, QDateTime(QDate(2026, 3, 1), QTime(7, 0), Qt::UTC).toMSecsSinceEpoch());
        QVERIFY(!decoded->isMuted && !decoded->isSpeaker && !decoded->isSpeakerMuted &&
                !decoded->isMasterGirl);
        QVERIFY(!decoded->mutedUntil && !decoded->handRaisedAt);
        QCOMPARE(decoded->status, PresenceStatus::Available);
        QCOMPARE(decoded->displayRank(), DisplayRank::Admin);
    }
    // Sets every optional field and clears the rank, so the round trip covers values the base
    // record lacks. Status is written as its wire word, not its local one.
    void participantRoundTrips() {
        Participant full = *Participant::decode(participantJson());
        full.isMuted = true;
        full.mutedUntil = 1'790'000'000'000;
        full.isSpeaker = true;
        full.handRaisedAt = 1'790'000'001'000;
        full.status = PresenceStatus::OnPhone;
        full.isSpeakerMuted = true;
        full.isMasterGirl = true;
        full.rank = std::nullopt;
        QCOMPARE(*Participant::decode(full.toJson()), full);
        QCOMPARE(full.toJson().value("status").toString(), "ON_PHONE");
    }

    // An empty problems list means the record must decode and carry the status column's value;
    // otherwise decoding must fail at exactly the listed paths. An unknown status word is
    // tolerated. A non-text status, an unknown mode or rank, a non-UUID id, a time without an
    // offset, a non-boolean flag, a missing name and a hand time that is not a time all fail.
    void participantRecords_data() {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<QStringList>("problems"); // empty: decodes
        QTest::addColumn<PresenceStatus>("status");
        const QJsonObject base = participantJson();
        const auto ok = PresenceStatus::Available;
        QTest::newRow("unknown status reads as available")
            << with(base, "status", "DANCING") << QStringList{} << ok;
        QTest::newRow("known status")
            << with(base, "status", "SLEEPING") << QStringList{} << PresenceStatus::Sleeping;
        QTest::newRow("null rank") << with(base, "rank", QJsonValue::Null) << QStringList{} << ok;
        // A muted participant with a null mutedUntil still decodes, so muting without an end time
        // is accepted.
        QTest::newRow("muted for good")
            << with(with(base, "isMuted", true), "mutedUntil", QJsonValue::Null) << QStringList{} << ok;
        QTest::newRow("status not a word") << with(base, "status", 3) << QStringList{"status"} << ok;
        QTest::newRow("id not a uuid") << with(base, "id", "p-1") << QStringList{"id"} << ok;
        QTest::newRow("time without offset")
            << with(base, "joinedAt", "2026-03-01T10:00:00") << QStringList{"joinedAt"} << ok;
        QTest::newRow("unknown mode") << with(base, "mode", "OWNER") << QStringList{"mode"} << ok;
        QTest::newRow("unknown rank") << with(base, "rank", "OWNER") << QStringList{"rank"} << ok;
        QTest::newRow("flag not a boolean")
            << with(base, "isSpeaker", "yes") << QStringList{"isSpeaker"} << ok;
        QTest::newRow("missing name")
            << with(base, "name", QJsonValue::Undefined) << QStringList{"name"} << ok;
        QTest::newRow("bad hand time")
            << with(base, "handRaisedAt", "soon") << QStringList{"handRaisedAt"} << ok;
    }
    void participantRecords() {
        QFETCH(QJsonObject, json);
        QFETCH(QStringList, problems);
        QFETCH(PresenceStatus, status);
        const auto decoded = Participant::decode(json);
        if (problems.isEmpty()) {
            QVERIFY(decoded);
            QCOMPARE(decoded->status, status);
        } else {
            QVERIFY(!decoded);
            QCOMPARE(problemPaths(decoded.error()), problems);
        }
    }
    // Element errors carry the array position first, so a bad id in the second element reports
    // "1.id". One failed element fails the whole list.
    void participantListNamesTheBadElement() {
        const QJsonArray list{participantJson(), with(participantJson(), "id", 7)};
        const auto decoded = decodeParticipants(list);
        QVERIFY(!decoded);
        QCOMPARE(problemPaths(decoded.error()), QStringList{"1.id"});
        QCOMPARE(decodeParticipants(QJsonArray{participantJson()})->size(), 1);
    }

    // ParticipantInfo reads the participant fields plus optional country, addressId and deviceId.
    // Null and missing both read as empty, while a value of the wrong type fails the decode.
    void participantInfo() {
        QJsonObject json = participantJson();
        json.insert("country", "SA");
        json.insert("addressId", QJsonValue::Null);
        const auto decoded = ParticipantInfo::decode(json);
        QVERIFY(decoded);
        QCOMPARE(decoded->country, std::optional<QString>("SA"));
        QVERIFY(!decoded->addressId && !decoded->deviceId);
        QCOMPARE(decoded->displayRank(), DisplayRank::Admin);
        QVERIFY(!ParticipantInfo::decode(with(json, "deviceId", 12)));
    }

    // The permissions key is required and must hold an array of text. A non-text element is
    // reported by its position in the array.
    void myPermissions() {
        const auto decoded = MyPermissions::decode(QJsonObject{{"permissions", QJsonArray{"KICK", "MUTE"}}});
        QVERIFY(decoded);
        QVERIFY(decoded->has("KICK") && !decoded->has("BROADCAST"));
        const auto bad = MyPermissions::decode(QJsonObject{{"permissions", QJsonArray{"KICK", 2}}});
        QVERIFY(!bad);
        QCOMPARE(problemPaths(bad.error()), QStringList{"permissions.1"});
        QVERIFY(!MyPermissions::decode(QJsonObject{}));
    }

    // The table must hold 44 entries, match the given UTF-8 byte strings at fixed positions, and
    // contain no duplicates.
    void avatarTableHoldsTheEmojiInOrder() {
        QCOMPARE(avatarTable().size(), 44u);
        QCOMPARE(avatarEmoji(0), QString::fromUtf8("\xF0\x9F\x91\xA4")); // bust in silhouette
        QCOMPARE(avatarEmoji(10), QString::fromUtf8("\xE2\x9D\xA4\xEF\xB8\x8F\xE2\x80\x8D\xF0\x9F\xA9\xB9"));
        QCOMPARE(avatarEmoji(12), QString::fromUtf8("\xF0\x9F\x91\x91")); // crown
        QCOMPARE(avatarEmoji(26), QString::fromUtf8("\xF0\x9F\x91\xB1\xE2\x80\x8D\xE2\x99\x80\xEF\xB8\x8F"));
        QCOMPARE(avatarEmoji(40), QString::fromUtf8("\xF0\x9F\xA5\xB7")); // ninja
        QCOMPARE(avatarEmoji(43), QString::fromUtf8("\xF0\x9F\x98\x88")); // smiling devil
        // No two avatars alike.
        QSet<QString> seen;
        for (const QStringView emoji : avatarTable())
            seen.insert(emoji.toString());
        QCOMPARE(seen.size(), 44);
    }

    // avatarIndex reduces any 64-bit index into 0..43 with a remainder that is never negative. For
    // example, 1000 = 22 × 44 + 32 gives 32, and -45 gives -45 + 2 × 44 = 43.
    void avatarIndexesWrapIntoTheTable_data() {
        QTest::addColumn<qint64>("index");
        QTest::addColumn<int>("reduced");
        QTest::newRow("first") << qint64(0) << 0;
        QTest::newRow("last") << qint64(43) << 43;
        QTest::newRow("one past") << qint64(44) << 0;
        QTest::newRow("large") << qint64(1000) << 32;
        QTest::newRow("minus one") << qint64(-1) << 43;
        QTest::newRow("minus table") << qint64(-44) << 0;
        QTest::newRow("minus 45") << qint64(-45) << 43;
    }
    void avatarIndexesWrapIntoTheTable() {
        QFETCH(qint64, index);
        QFETCH(int, reduced);
        QCOMPARE(avatarIndex(index), reduced);
        QCOMPARE(avatarEmoji(index), avatarTable()[std::size_t(reduced)].toString());
    }

    void avatarOfAnotherParticipant_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("index");
        // "ab": h = 97 × 31 + 98 = 3105; 3105 = 70 × 44 + 25.
        QTest::newRow("worked example") << "ab" << 25;
        QTest::newRow("empty id") << "" << 0;
        QTest::newRow("uuid") << "6f1c2a0e-4b7d-4c1a-9e2f-3a5b7c9d1e01" << 41;
        QTest::newRow("uuid, negative hash") << "8c7e0b5a-2d1f-4e3a-9b6c-5d4e3f2a1b0c" << 13;
        QTest::newRow("zero uuid") << "00000000-0000-0000-0000-000000000000" << 36;
        // Hashes to -2^31 exactly, whose magnitude only fits in 64 bits: 2147483648 = 48806446 × 44 + 24.
        QTest::newRow("most negative hash") << "16C4NAI" << 24;
    }
    // Each id must give the expected index both from avatarIndexForId and from referenceAvatar
    // above. The code under test is thus checked against the 64-bit form as well as against fixed
    // values.
    void avatarOfAnotherParticipant() {
        QFETCH(QString, id);
        QFETCH(int, index);
        QCOMPARE(avatarIndexForId(id), index);
        QCOMPARE(referenceAvatar(id), index);
        QCOMPARE(avatarIndexForId(id), avatarIndexForId(QString(id))); // same every time
    }

    // A default Settings names no sales room, so every id maps to Default. Once salesRoomId is
    // set, only that id becomes Sales, and an empty id stays Default.
    void salesRoomIsTheConfiguredOne() {
        Settings settings;
        QCOMPARE(roomVariant(kId, settings), RoomVariant::Default);
        settings.salesRoomId = kId;
        QCOMPARE(roomVariant(kId, settings), RoomVariant::Sales);
        QCOMPARE(roomVariant(QStringLiteral("8c7e0b5a-2d1f-4e3a-9b6c-5d4e3f2a1b0c"), settings),
                 RoomVariant::Default);
        QCOMPARE(roomVariant(QString(), settings), RoomVariant::Default);
    }
};

// QTEST_GUILESS_MAIN supplies a main() with a QCoreApplication. The moc include provides the
// meta-object code for RoomTypesTest.
QTEST_GUILESS_MAIN(RoomTypesTest)
#include "tst_room_types.moc"
