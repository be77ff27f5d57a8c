// SPDX-License-Identifier: MIT
#include "ManualScheduler.h"
#include "room/members/Members.h"
#include "room/members/MembersModel.h"
#include "room/members/PrivateChats.h"
#include "room/records/Avatars.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace tarnwick;

namespace {

QString idOf(int n) {
    // The number fills the last group, zero-padded to twelve digits, so idOf(99) ends in
    // 000000000099 and distinct numbers give distinct ids.
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

Participant person(int n, const QString& name, std::optional<AccountRank> rank = std::nullopt) {
    Participant p;
    p.id = idOf(n);
    p.name = name;
    // A rank makes the participant a member and no rank a guest; joinedAt is 1000+n, so idOf(99)
    // joins at 1099, as the listed-user check expects.
    p.mode = rank ? JoinMode::Member : JoinMode::Guest;
    p.rank = rank;
    p.joinedAt = 1000 + n;
    return p;
}

SessionUser me() {
    // Every field set here is checked later in the early list, built before any participant list
    // exists.
    SessionUser user;
    user.id = idOf(99);
    user.name = QStringLiteral("Layla");
    user.mode = JoinMode::Member;
    user.rank = AccountRank::Member;
    user.avatarIndex = 7;
    user.status = PresenceStatus::Busy;
    return user;
}

QStringList names(const QList<MemberView>& members) {
    QStringList out;
    for (const MemberView& m : members)
        out << m.name;
    return out;
}

// The sender is an idOf number, but the recipient is a raw id string, so a test can address the
// user or a peer directly.
PrivateMessage privateLine(const QString& id, int from, const QString& fromName, const QString& to,
                           const QString& text) {
    PrivateMessage message;
    message.message.id = id;
    message.message.sender.id = idOf(from);
    message.message.sender.name = fromName;
    message.message.text = text;
    message.toId = to;
    return message;
}

} // namespace

class MembersTest : public QObject {
    Q_OBJECT

private slots:
    // Each step brings the model to a new list; the view must see moves, inserts and removals,
    // never a reset, and end with exactly the list given.
    void theModelFollowsEachListRowByRow_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        // moves is the number of rowsMoved signals the update may emit: moving c to the front
        // takes one, reversing four rows takes three, and a list with no shared ids is pure
        // removals and inserts.
        QTest::addColumn<int>("moves");
        QTest::newRow("someone comes") << QStringList{"a", "b"} << QStringList{"a", "c", "b"} << 0;
        QTest::newRow("someone goes") << QStringList{"a", "b", "c"} << QStringList{"a", "c"} << 0;
        QTest::newRow("the last takes the mic")
            << QStringList{"a", "b", "c"} << QStringList{"c", "a", "b"} << 1;
        QTest::newRow("reversed") << QStringList{"a", "b", "c", "d"} << QStringList{"d", "c", "b", "a"} << 3;
        QTest::newRow("all new") << QStringList{"a", "b"} << QStringList{"c", "d"} << 0;
        QTest::newRow("emptied") << QStringList{"a", "b"} << QStringList{} << 0;
    }
    void theModelFollowsEachListRowByRow() {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(int, moves);
        // Names are the upper-cased ids, so the id role read back below cannot be confused with
        // the name.
        const auto rows = [](const QStringList& ids) {
            QList<MemberRow> out;
            for (const QString& id : ids) {
                MemberRow row;
                row.member.id = id;
                row.member.name = id.toUpper();
                out.append(row);
            }
            return out;
        };
        MembersModel model;
        // The tester checks the model's consistency after every signal it emits, in QtTest failure
        // mode.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.update(rows(before));
        // The spies are attached after the first update, so they only count what the second update
        // emits.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.update(rows(after));
        QStringList ids;
        for (int row = 0; row < model.count(); ++row)
            ids << model.data(model.index(row), MembersModel::IdRole).toString();
        QCOMPARE(ids, after);
        QCOMPARE(resets.size(), 0);
        QCOMPARE(moved.size(), moves);
        // A row that keeps its id and data must not send dataChanged merely because it moved.
        QCOMPARE(changed.size(), 0);

        // A mark changes one row, in place.
        QList<MemberRow> typing = rows(after);
        // An emptied list has no row to mark, so that case stops here.
        if (!typing.isEmpty()) {
            typing.last().member.typing = true;
            model.update(typing);
            QCOMPARE(changed.size(), 1);
            QVERIFY(model.data(model.index(model.count() - 1), MembersModel::TypingRole).toBool());
        }
    }
    void theUserComesLastAndIsThereBeforeTheList() {
        // The user's id is in typing and cameraOwners, and other ids are in typing and speaking,
        // so one source list serves both the early and the listed case.
        const MemberSources sources{
            .typing = {idOf(1), idOf(99)}, .speaking = {idOf(2)}, .cameraOwners = {idOf(99)}};
        // With no participant list yet, the user still gets a row of their own; the true third
        // argument shows up as speakerMuted.
        const QList<MemberView> early = buildMembers(std::nullopt, me(), true, sources);
        QCOMPARE(names(early), QStringList{"Layla"});
        QCOMPARE(early[0].avatarIndex, 7);
        QCOMPARE(early[0].status, PresenceStatus::Busy);
        QVERIFY(!early[0].hasMic && !early[0].handRaisedAt && !early[0].joinedAt);
        QVERIFY(early[0].speakerMuted && early[0].hasCamera);
        // The user is in the typing set, yet the row never marks them as typing.
        QVERIFY(!early[0].typing); // never for the user

        // The user's listed entry has another name, the speaker flag and a raised hand: the row
        // takes mic, hand and join time from it but keeps the session's name.
        Participant mine = person(99, QStringLiteral("Layla (listed)"), AccountRank::Member);
        mine.isSpeaker = true;
        mine.handRaisedAt = 5;
        const QList<MemberView> members = buildMembers(
            QList<Participant>{person(1, QStringLiteral("Sami")), mine, person(2, QStringLiteral("Nour"))},
            me(), false, sources);
        // The user is listed second but always placed last.
        QCOMPARE(names(members), (QStringList{"Sami", "Nour", "Layla"}));
        // Other members get an avatar index derived from their id.
        QCOMPARE(members[0].avatarIndex, avatarIndexForId(idOf(1)));
        QVERIFY(members[0].typing && !members[0].speaking);
        QVERIFY(members[1].speaking);
        QVERIFY(members[2].hasMic);
        QCOMPARE(members[2].handRaisedAt, std::optional<qint64>(5));
        QCOMPARE(members[2].joinedAt, std::optional<qint64>(1099));
        QCOMPARE(members[2].name, QStringLiteral("Layla")); // the session's own name
    }

    void rowOrder() {
        auto member = [](const QString& name, DisplayRank rank, bool mic, std::optional<qint64> hand) {
            MemberView m;
            m.id = name;
            m.name = name;
            m.rank = rank;
            m.hasMic = mic;
            m.handRaisedAt = hand;
            return m;
        };
        const QList<MemberView> list{
            member("guest", DisplayRank::Guest, false, std::nullopt),
            member("admin", DisplayRank::Admin, false, std::nullopt),
            member("late hand", DisplayRank::Root, false, 300),
            member("early hand", DisplayRank::Guest, false, 100),
            member("guest on mic", DisplayRank::Guest, true, std::nullopt),
            member("root on mic", DisplayRank::Root, true, std::nullopt),
            member("mic with old hand", DisplayRank::Member, true, 50),
            member("second admin", DisplayRank::Admin, false, std::nullopt),
            member("master", DisplayRank::Master, false, std::nullopt),
            member("master girl", DisplayRank::MasterGirl, false, std::nullopt),
        };
        // Mic holders come first, including one with an old raised hand; then raised hands,
        // earliest first whatever the rank, so a Guest at 100 is ahead of a Root at 300; then the
        // rest by rank, with equal ranks kept in input order.
        QCOMPARE(names(orderedRows(list)),
                 (QStringList{"root on mic", "guest on mic", "mic with old hand", "early hand", "late hand",
                              "master", "master girl", "admin", "second admin", "guest"}));
    }

    void privateLinesRaiseUnreadUntilSelected() {
        test::ManualScheduler clock;
        PrivateChats chats(clock);
        const PrivateChats::Gate gate{.meId = idOf(99), .ignored = {}, .rejectPrivateMessages = false};
        // A line is identified by its id: the same id a second time is reported as Duplicate and
        // adds no message.
        QCOMPARE(chats.receive(privateLine("p1", 1, "Sami", idOf(99), "hi"), gate),
                 PrivateChats::Received::Added);
        QCOMPARE(chats.receive(privateLine("p1", 1, "Sami", idOf(99), "hi"), gate),
                 PrivateChats::Received::Duplicate);
        QCOMPARE(chats.chats().size(), 1);
        QCOMPARE(chats.chat(idOf(1))->peerName, QStringLiteral("Sami"));
        QCOMPARE(chats.chat(idOf(1))->unread, 1);
        QCOMPARE(chats.chat(idOf(1))->messages.size(), 1);
        chats.select(idOf(1));
        // Selecting a chat clears its unread count.
        QCOMPARE(chats.chat(idOf(1))->unread, 0);
        // While selected, a new line is read at once.
        chats.receive(privateLine("p2", 1, "Sami", idOf(99), "still there?"), gate);
        QCOMPARE(chats.chat(idOf(1))->unread, 0);
    }

    void ownLinesGoToTheirPeer() {
        test::ManualScheduler clock;
        PrivateChats chats(clock);
        const PrivateChats::Gate gate{.meId = idOf(99), .ignored = {}, .rejectPrivateMessages = true};
        // One's own line is never dropped, and a chat made for it is named by the peer's id.
        QCOMPARE(chats.receive(privateLine("o1", 99, "Layla", idOf(2), "hello"), gate),
                 PrivateChats::Received::Added);
        QCOMPARE(chats.chat(idOf(2))->peerName, idOf(2));
        // One's own lines never count as unread.
        QCOMPARE(chats.chat(idOf(2))->unread, 0);
    }

    void rejectedAndIgnoredLinesLeaveNoTab() {
        test::ManualScheduler clock;
        PrivateChats chats(clock);
        // A rejection or an ignored sender drops the line before any chat is created for it.
        QCOMPARE(chats.receive(privateLine("p1", 1, "Sami", idOf(99), "hi"),
                               {.meId = idOf(99), .ignored = {}, .rejectPrivateMessages = true}),
                 PrivateChats::Received::Dropped);
        QCOMPARE(chats.receive(privateLine("p2", 1, "Sami", idOf(99), "hi"),
                               {.meId = idOf(99), .ignored = {idOf(1)}, .rejectPrivateMessages = false}),
                 PrivateChats::Received::Dropped);
        QVERIFY(chats.chats().isEmpty());
    }

    void openSelectClose() {
        test::ManualScheduler clock;
        PrivateChats chats(clock);
        chats.open(idOf(1), QStringLiteral("Sami"));
        chats.open(idOf(2), QStringLiteral("Nour"));
        // Opening a chat that exists keeps its first name and only selects it.
        chats.open(idOf(1), QStringLiteral("Sami again")); // already there: only selected
        QCOMPARE(chats.chats().size(), 2);
        QCOMPARE(chats.chat(idOf(1))->peerName, QStringLiteral("Sami"));
        QCOMPARE(chats.selected(), std::optional(idOf(1)));
        chats.close(idOf(1));
        // Closing the selected chat leaves nothing selected rather than moving to another one.
        QCOMPARE(chats.selected(), std::nullopt);
        QCOMPARE(chats.chats().size(), 1);
        chats.select(idOf(2));
        // Closing an id that has no chat leaves the current selection as it is.
        chats.close(idOf(1)); // gone already
        QCOMPARE(chats.selected(), std::optional(idOf(2)));
    }

    void handQueueAndSpeakers() {
        QList<MemberView> members(4);
        for (int i = 0; i < 4; ++i)
            members[i].id = idOf(i);
        members[0].handRaisedAt = 300;
        members[2].handRaisedAt = 100;
        members[3].handRaisedAt = 200;
        members[1].hasMic = true;
        members[3].hasMic = true;
        // Only raised hands are queued, numbered from 1 by the earliest handRaisedAt: 100, 200,
        // 300 give ranks 1, 2, 3, and idOf(3) is queued although it holds the mic.
        const QHash<QString, int> queue = handQueue(members);
        QCOMPARE(queue.value(idOf(2)), 1);
        QCOMPARE(queue.value(idOf(3)), 2);
        QCOMPARE(queue.value(idOf(0)), 3);
        QVERIFY(!queue.contains(idOf(1)));
        // speakerCount counts mic holders, here idOf(1) and idOf(3).
        QCOMPARE(speakerCount(members), 2);
    }
};

QTEST_GUILESS_MAIN(MembersTest)
#include "tst_members.moc"
