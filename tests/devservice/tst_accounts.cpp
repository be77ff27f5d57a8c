// SPDX-License-Identifier: MIT
#include "RoomFixture.h"
#include "devservice/core/Time.h"
#include "devservice/domain/AccountService.h"
#include "devservice/domain/ManagementService.h"

#include <QJsonArray>
#include <QTest>

using namespace tarnwick::devservice;
using namespace tarnwick::devservice::test;

namespace {

/// A room with one connected holder of each account rank and a guest.
struct Accounts : RoomFixture {
    // These services are initialised after the RoomFixture base, so the room, its accounts, the
    // core and membership already exist. management gets config because restoring a snapshot
    // changes room configuration.
    AccountService accounts{core, membership};
    RoomConfigService config{core};
    ManagementService management{core, config};
    // Session token for each holder, keyed by the name used in the tests: root, master,
    // superadmin, admin, member, guest.
    QHash<QString, QString> tokens;
    // Participant id of each holder, found from its token. endingOf() uses it to match
    // sessionEnded entries.
    QHash<QString, QUuid> ids;

    // superadmin is added here because the base fixture has no account of that rank. The
    // constructor opens six sessions: root with the room password, four members by account
    // password, and one guest.
    Accounts() {
        addAccount(QStringLiteral("superadmin"), Rank::SuperAdmin);
        tokens.insert(QStringLiteral("root"), join(RoomFixture::root()));
        for (const char* name : {"master", "superadmin", "admin", "member"})
            tokens.insert(QLatin1String(name), join(RoomFixture::member(QLatin1String(name))));
        tokens.insert(QStringLiteral("guest"), join(RoomFixture::guest(QStringLiteral("guest"))));
        // Each session is marked connected, which the overview counts as six. The log is then
        // cleared so that tests see only events from their own actions.
        for (auto it = tokens.cbegin(); it != tokens.cend(); ++it) {
            ids.insert(it.key(), idOf(it.value()));
            membership.connectionOpened(ids.value(it.key()));
        }
        log.clear();
    }
    // The authorize result is dereferenced without a check, so who must be one of the six names in
    // tokens.
    Caller caller(const QString& who) { return *membership.authorize(room->id, tokens.value(who)); }
    QUuid account(const QString& name) { return room->accountNamed(name)->id; }
    // The default name "newbie" and password "long-enough" are what whoCreatesWhat later uses to
    // join as the new account.
    static AccountChange change(Rank rank, const QString& name = QStringLiteral("newbie")) {
        AccountChange c;
        c.username = name;
        c.password = QStringLiteral("long-enough");
        c.rank = rank;
        return c;
    }
    // Returns the code of the first recorded ending for that holder's participant, or an empty
    // string if that session never ended.
    QString endingOf(const QString& who) const {
        for (const auto& ending : log.endings) {
            if (ending.participantId == ids.value(who))
                return ending.code;
        }
        return {};
    }
};

// Returns an empty string on success, so comparing with QString() checks for success and also
// shows the refusal code when it fails.
QString codeOf(const Result<void>& result) {
    return result ? QString() : result.error().code;
}

} // namespace

// Rank needs a registered metatype to be used as a QTest data column.
Q_DECLARE_METATYPE(Rank)

class AccountsTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives an actor, a rank to create, and the expected code, where empty means success.
    // In these rows a holder creates only ranks strictly below its own, and an admin also needs a
    // permission it lacks by default.
    void whoCreatesWhat_data() {
        QTest::addColumn<QString>("actor");
        QTest::addColumn<Rank>("rank");
        QTest::addColumn<QString>("code");
        QTest::newRow("root, master") << "root" << Rank::Master << "";
        QTest::newRow("master, super admin") << "master" << Rank::SuperAdmin << "";
        QTest::newRow("master, master") << "master" << Rank::Master << "RANK_TOO_HIGH";
        QTest::newRow("super admin, admin") << "superadmin" << Rank::Admin << "";
        QTest::newRow("super admin, member") << "superadmin" << Rank::Member << "";
        QTest::newRow("super admin, super admin") << "superadmin" << Rank::SuperAdmin << "RANK_TOO_HIGH";
        QTest::newRow("admin without the permission") << "admin" << Rank::Member << "RANK_TOO_LOW";
        QTest::newRow("member") << "member" << Rank::Member << "RANK_TOO_HIGH";
        QTest::newRow("guest") << "guest" << Rank::Member << "GUEST_NOT_ALLOWED";
    }
    void whoCreatesWhat() {
        QFETCH(QString, actor);
        QFETCH(Rank, rank);
        QFETCH(QString, code);
        // A fresh fixture for each row, so accounts created in earlier rows do not use up rank
        // slots.
        Accounts a;
        const auto created = a.accounts.create(a.caller(actor), Accounts::change(rank));
        QCOMPARE(created ? QString() : created.error().code, code);
        // The account named "newbie" must exist exactly when creation succeeded.
        QCOMPARE(a.room->accountNamed(QStringLiteral("newbie")) != nullptr, code.isEmpty());
        if (code.isEmpty()) {
            QCOMPARE(created->value(QStringLiteral("rank")).toString(), wireName(rank));
            QCOMPARE(created->value(QStringLiteral("createdByAccountId")).toString(),
                     idText(a.account(actor)));
            // No row creates Root, so the right-hand side is always true here: the new account
            // must be able to join as a member with its password.
            QVERIFY(a.membership
                        .join(a.room->id,
                              RoomFixture::member(QStringLiteral("newbie"), QStringLiteral("long-enough")))
                        .has_value() == (rank != Rank::Root));
        }
    }

    void createBodiesAreChecked_data() {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("field");
        // A body that passes validation. Each row changes one field of it, and the error must name
        // that field.
        const QJsonObject good{{"username", "newbie"},  {"password", "long-enough"},
                               {"rank", "ADMIN"},       {"isLocked", false},
                               {"isMasterGirl", false}, {"permissions", QJsonArray{"MUTE"}}};
        QJsonObject shortPassword = good;
        shortPassword.insert("password", "short");
        QJsonObject rootRank = good;
        rootRank.insert("rank", "ROOT");
        QJsonObject beyondRank = good;
        beyondRank.insert("permissions", QJsonArray{"CHANGE_SETTINGS"});
        QJsonObject girlAdmin = good;
        girlAdmin.insert("isMasterGirl", true);
        QJsonObject oneLetter = good;
        oneLetter.insert("username", " x ");
        QTest::newRow("short password") << shortPassword << "password";
        QTest::newRow("root rank") << rootRank << "rank";
        // Field errors use dotted paths with an array index, so the first entry of permissions is
        // reported as "permissions.0".
        QTest::newRow("permission beyond the rank") << beyondRank << "permissions.0";
        QTest::newRow("master girl who is no master") << girlAdmin << "isMasterGirl";
        QTest::newRow("one-letter name") << oneLetter << "username";
    }
    void createBodiesAreChecked() {
        QFETCH(QJsonObject, body);
        QFETCH(QString, field);
        const auto change = AccountChange::fromJson(body, true);
        QVERIFY(!change.has_value());
        // On failure, the message lists every field key the error reported.
        QVERIFY2(change.error().fields.contains(field), qPrintable(change.error().fields.keys().join(u',')));
    }

    void takenNamesAndFullRanksAreRefused() {
        Accounts a;
        // "ADMIN" is refused against the existing "admin", so name clashes ignore case.
        QCOMPARE(a.accounts
                     .create(a.caller(QStringLiteral("root")),
                             Accounts::change(Rank::Admin, QStringLiteral("ADMIN")))
                     .error()
                     .code,
                 QStringLiteral("USERNAME_TAKEN"));
        // Starts at 1 because the fixture already holds one master. For example, if
        // slotsFor(Master) were 3, the loop would create m1 and m2, making three masters, and
        // "one-more" would then be refused.
        for (int i = 1; i < AccountService::slotsFor(Rank::Master); ++i)
            QVERIFY(a.accounts.create(a.caller(QStringLiteral("root")),
                                      Accounts::change(Rank::Master, QStringLiteral("m%1").arg(i))));
        QCOMPARE(a.accounts
                     .create(a.caller(QStringLiteral("root")),
                             Accounts::change(Rank::Master, QStringLiteral("one-more")))
                     .error()
                     .code,
                 QStringLiteral("RANK_SLOTS_FULL"));
    }

    void changesEndTheHoldersSession_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("code");
        QTest::newRow("rank") << "rank"
                              << "RANK_CHANGED";
        QTest::newRow("password") << "password"
                                  << "PASSWORD_CHANGED";
        QTest::newRow("removal") << "remove"
                                 << "ACCOUNT_REMOVED";
    }
    // Each of the three changes to the member's account must end that holder's session with its
    // own code, and no other session may end.
    void changesEndTheHoldersSession() {
        QFETCH(QString, what);
        QFETCH(QString, code);
        Accounts a;
        const Caller root = a.caller(QStringLiteral("root"));
        const QUuid member = a.account(QStringLiteral("member"));
        if (what == QLatin1String("rank"))
            QVERIFY(a.accounts.update(root, member, Accounts::change(Rank::Admin)).has_value());
        else if (what == QLatin1String("password"))
            QCOMPARE(codeOf(a.accounts.setPassword(root, member, QStringLiteral("brand-new-1"))), QString());
        else
            QCOMPARE(codeOf(a.accounts.remove(root, member)), QString());
        QCOMPARE(a.endingOf(QStringLiteral("member")), code);
        QCOMPARE(a.log.endings.size(), std::size_t{1});
    }

    // The master cannot change its own rank and gets the same code as for a higher rank. It also
    // cannot remove the root. An id that matches no account gives ACCOUNT_NOT_FOUND.
    void nobodyEditsTheirOwnRank() {
        Accounts a;
        QCOMPARE(a.accounts
                     .update(a.caller(QStringLiteral("master")), a.account(QStringLiteral("master")),
                             Accounts::change(Rank::Member))
                     .error()
                     .code,
                 QStringLiteral("RANK_TOO_HIGH"));
        QCOMPARE(
            codeOf(a.accounts.remove(a.caller(QStringLiteral("master")), a.account(QStringLiteral("root")))),
            QStringLiteral("RANK_TOO_HIGH"));
        QCOMPARE(codeOf(a.accounts.remove(a.caller(QStringLiteral("master")), a.random.uuid())),
                 QStringLiteral("ACCOUNT_NOT_FOUND"));
    }

    // Changing one's own password requires the current password and is refused for guests. A
    // successful change ends no session, but joining again with the old password fails.
    void ownPasswordNeedsTheCurrentOne() {
        Accounts a;
        QCOMPARE(codeOf(a.accounts.changeOwnPassword(a.caller(QStringLiteral("member")),
                                                     QStringLiteral("wrong"), QStringLiteral("another-one"))),
                 QStringLiteral("INVALID_CURRENT_PASSWORD"));
        QCOMPARE(codeOf(a.accounts.changeOwnPassword(a.caller(QStringLiteral("guest")), QStringLiteral("x"),
                                                     QStringLiteral("another-one"))),
                 QStringLiteral("GUEST_NOT_ALLOWED"));
        QCOMPARE(codeOf(a.accounts.changeOwnPassword(a.caller(QStringLiteral("member")),
                                                     RoomFixture::passwordOf("member"),
                                                     QStringLiteral("another-one"))),
                 QString());
        QVERIFY(a.log.endings.empty());
        QCOMPARE(a.membership.join(a.room->id, RoomFixture::member(QStringLiteral("member"))).error().code,
                 QStringLiteral("INVALID_CREDENTIALS"));
    }

    // Only the root may change the room password. The current password checked is the root
    // account's own password (passwordOf("root")), not the old room password, since "wrong" is
    // refused and "root-pass" is accepted.
    void roomPasswordIsTheRootsAlone() {
        Accounts a;
        QCOMPARE(codeOf(a.accounts.changeRoomPassword(a.caller(QStringLiteral("master")), QStringLiteral("x"),
                                                      QStringLiteral("new-room-pass"))),
                 QStringLiteral("ROOT_ONLY"));
        QCOMPARE(
            codeOf(a.accounts.changeRoomPassword(a.caller(QStringLiteral("root")), QStringLiteral("wrong"),
                                                 QStringLiteral("new-room-pass"))),
            QStringLiteral("INVALID_CURRENT_PASSWORD"));
        QCOMPARE(codeOf(a.accounts.changeRoomPassword(a.caller(QStringLiteral("root")),
                                                      RoomFixture::passwordOf("root"),
                                                      QStringLiteral("new-room-pass"))),
                 QString());
        // A root join with the old room password now fails, while one with the new password
        // succeeds.
        QCOMPARE(a.membership.join(a.room->id, RoomFixture::root()).error().code,
                 QStringLiteral("INVALID_CREDENTIALS"));
        QVERIFY(
            a.membership.join(a.room->id, RoomFixture::root(QStringLiteral("new-room-pass"))).has_value());
        // That second root join pushed out the first with its own code.
        QCOMPARE(a.endingOf(QStringLiteral("root")), QStringLiteral("SIGNED_IN_ELSEWHERE"));
    }

    // There are six connected sessions. The last of the five per-rank counts is MEMBER with two
    // used, the member and the locked sleeper. An admin may read the overview and a member may
    // not.
    void overviewCountsAccounts() {
        Accounts a;
        const auto overview = a.management.overview(a.caller(QStringLiteral("admin")));
        QVERIFY(overview.has_value());
        QCOMPARE(overview->value(QStringLiteral("room"))
                     .toObject()
                     .value(QStringLiteral("connectedCount"))
                     .toInt(),
                 6);
        const QJsonArray counts = overview->value(QStringLiteral("accountCounts")).toArray();
        QCOMPARE(counts.size(), 5);
        QCOMPARE(counts[4].toObject().value(QStringLiteral("rank")).toString(), QStringLiteral("MEMBER"));
        QCOMPARE(counts[4].toObject().value(QStringLiteral("used")).toInt(), 2);
        QCOMPARE(a.management.overview(a.caller(QStringLiteral("member"))).error().code,
                 QStringLiteral("RANK_TOO_LOW"));
    }

    void backupRestoresTheSettings() {
        Accounts a;
        const Caller master = a.caller(QStringLiteral("master"));
        // An empty description is stored as null rather than as an empty string.
        const auto snapshot = a.management.createSnapshot(master, QStringLiteral("Before"), QString());
        QVERIFY(snapshot.has_value());
        QVERIFY(snapshot->value(QStringLiteral("description")).isNull());
        QJsonObject settings = a.room->settings.toJson();
        settings.insert(QStringLiteral("roomTitle"), QStringLiteral("Changed"));
        QVERIFY(a.config.updateSettings(master, settings).has_value());
        // Cleared so that only events caused by the restore are counted below.
        a.log.clear();
        QCOMPARE(
            codeOf(a.management.restore(master, QUuid(snapshot->value(QStringLiteral("id")).toString()))),
            QString());
        QCOMPARE(a.room->title(), QStringLiteral("Test room"));
        // A restore emits exactly one settings, one voice settings and one lock change event, even
        // though only the title had changed.
        QCOMPARE(a.log.of(QStringLiteral("RoomSettingsChanged")).size(), std::size_t{1});
        QCOMPARE(a.log.of(QStringLiteral("VoiceSettingsChanged")).size(), std::size_t{1});
        QCOMPARE(a.log.of(QStringLiteral("RoomLockChanged")).size(), std::size_t{1});
        QCOMPARE(a.management.snapshots(a.caller(QStringLiteral("superadmin"))).error().code,
                 QStringLiteral("RANK_TOO_LOW"));
        QCOMPARE(codeOf(a.management.restore(master, a.random.uuid())), QStringLiteral("SNAPSHOT_NOT_FOUND"));
    }

    // Three creations and one removal make four audit entries. Pages of two give two pages, and
    // the newest entry, the removal by root, comes first. Filtering on the creation action leaves
    // three entries, and an admin may not read the log.
    void auditLogPagesAndFilters() {
        Accounts a;
        const Caller root = a.caller(QStringLiteral("root"));
        for (int i = 0; i < 3; ++i)
            QVERIFY(a.accounts.create(root, Accounts::change(Rank::Member, QStringLiteral("new%1").arg(i))));
        QVERIFY(a.accounts.remove(root, a.account(QStringLiteral("new0"))).has_value());
        const auto all = a.management.audit(root, {}, 1, 2);
        QCOMPARE(all->value(QStringLiteral("total")).toInt(), 4);
        QCOMPARE(all->value(QStringLiteral("totalPages")).toInt(), 2);
        const QJsonArray items = all->value(QStringLiteral("items")).toArray();
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0].toObject().value(QStringLiteral("action")).toString(),
                 QStringLiteral("room.account_removed"));
        QCOMPARE(items[0].toObject().value(QStringLiteral("actorUsername")).toString(),
                 QStringLiteral("root"));
        AuditLog::Filter created;
        created.action = QStringLiteral("room.account_created");
        QCOMPARE(a.management.audit(root, created, 1, 20)->value(QStringLiteral("total")).toInt(), 3);
        QCOMPARE(a.management.audit(a.caller(QStringLiteral("admin")), {}, 1, 20).error().code,
                 QStringLiteral("RANK_TOO_LOW"));
    }
};

// QTEST_GUILESS_MAIN uses a core application, which is enough because these tests call the
// services directly without any GUI.
QTEST_GUILESS_MAIN(AccountsTest)
#include "tst_accounts.moc"
