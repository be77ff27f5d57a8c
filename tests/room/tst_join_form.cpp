// SPDX-License-Identifier: MIT
#include "JoinFixture.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace tarnwick;
using namespace tarnwick::test;
using namespace std::chrono_literals;

namespace {

// Builds the key the scripted server uses to answer and count requests: the method, a space, then
// the path, for example "GET " + knockPath(id) + "/status".
QString statusPath(const QString& knockId) {
    return QStringLiteral("GET ") + knockPath(knockId) + QStringLiteral("/status");
}

// A 200 reply whose JSON body holds only the knock's status string.
ScriptedReply knockStatus(const QString& status) {
    return ScriptedReply::json(200, QJsonObject{{"status", status}});
}

} // namespace

class JoinFormTest : public QObject {
    Q_OBJECT

private slots:
    // A fresh form starts as a Guest with an empty name and avatar 0; once accounts are saved, the
    // form opens with the most recently saved one (the later Member save with avatar 7), and never
    // with a password from the list.
    void startsFromTheMostRecentSavedAccount() {
        JoinParts p;
        auto fresh = p.open();
        QCOMPARE(fresh->mode(), JoinForm::Mode::Guest);
        QCOMPARE(fresh->username(), QString());
        QCOMPARE(fresh->avatarIndex(), 0);
        QCOMPARE(fresh->statusText(), "Ready to connect");

        // Each SavedAccounts object writes to the same p.storage, so the form opened afterwards
        // reads both entries.
        SavedAccounts(&p.storage, 1).save({JoinChoice::Guest, "Sara", 2});
        SavedAccounts(&p.storage, 1).save({JoinChoice::Member, "Ali", 7});
        auto form = p.open();
        QCOMPARE(form->mode(), JoinForm::Mode::Member);
        QCOMPARE(form->username(), "Ali");
        QCOMPARE(form->avatarIndex(), 7);
        QCOMPARE(form->password(), QString());
    }

    // Two nextAvatar() calls from 0 give avatar 2, which joined hands over as its second argument
    // next to the session.
    void joinSendsTheTrimmedRequestAndHandsTheSessionOver() {
        JoinParts p;
        p.server.answer(kJoinPath, ScriptedReply::json(200, joinAnswerJson()));
        // Holding the scripted answer until release() keeps the request in flight, so the busy and
        // Connecting state can be checked before any reply arrives.
        p.server.hold(kJoinPath);
        auto form = p.open();
        form->setUsername("   Ali  ");
        form->nextAvatar();
        form->nextAvatar();
        QSignalSpy joined(form.get(), &JoinForm::joined);
        form->join();
        QVERIFY(form->busy());
        QVERIFY(!form->cancelEnabled());
        QCOMPARE(form->statusKind(), JoinForm::StatusKind::Connecting);
        QCOMPARE(form->statusText(), "Connecting…");
        // Nothing can change while the request is out.
        form->setMode(JoinForm::Mode::Member);
        form->join();
        QCOMPARE(form->mode(), JoinForm::Mode::Guest);

        QTRY_COMPARE(p.joinBodies().size(), 1);
        p.server.release();
        QTRY_COMPARE(joined.size(), 1);
        QCOMPARE(joined.front().at(0).value<JoinResponse>().sessionToken, "room-token");
        QCOMPARE(joined.front().at(1).toInt(), 2);
        const QJsonObject body = p.joinBodies().front();
        // The guest body has exactly four fields: the mode, the trimmed name, the device id and
        // the knock id. It has no password fields and, as the next check shows, no authorization
        // header.
        QCOMPARE(body, (QJsonObject{{"mode", "GUEST"},
                                    {"username", "Ali"},
                                    {"deviceId", "0c6f8a52-4b1e-4c1a-9d2e-3f4a5b6c7d8e"},
                                    {"knockId", knockId(1)}}));
        QVERIFY(p.server.requests().front().header("authorization").isEmpty());
    }

    // Validation runs before anything is sent: in Registered mode with no room password that field
    // is reported first; fixing the order of checks changes which error a user sees.
    void validationFailureSendsNothing() {
        JoinParts p;
        auto form = p.open();
        form->setMode(JoinForm::Mode::Registered);
        form->setUsername("Ali");
        form->join();
        QCOMPARE(form->statusKind(), JoinForm::StatusKind::Error);
        QCOMPARE(form->statusText(), "Enter the room password.");
        QCOMPARE(form->errorField(), JoinForm::Field::RoomPassword);
        // A one-letter name now fails the 2-to-30 length rule and moves the marked field to Name.
        form->setUsername("A");
        form->join();
        QCOMPARE(form->statusText(), "The name must be 2 to 30 characters.");
        QCOMPARE(form->errorField(), JoinForm::Field::Name);
        // Changing the mode clears the error.
        form->setMode(JoinForm::Mode::Guest);
        QCOMPARE(form->statusKind(), JoinForm::StatusKind::Ready);
        // None of the three join attempts above may have reached the server.
        QVERIFY(p.server.requests().empty());
    }

    // Each row gives a service error code, the text the form must show, the field it marks,
    // whether both password fields are emptied, and whether focusNameRequested fires once.
    void serviceErrors_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<JoinForm::Field>("field");
        QTest::addColumn<bool>("passwordsEmptied");
        QTest::addColumn<bool>("focusName");
        QTest::newRow("name reserved")
            << "NAME_RESERVED"
            << "This name belongs to an account in the room. Pick another name or join as a member."
            << JoinForm::Field::Name << false << true;
        QTest::newRow("invalid credentials")
            << "INVALID_CREDENTIALS"
            << "The login details are incorrect." << JoinForm::Field::None << true << false;
        QTest::newRow("guests not allowed")
            << "GUESTS_NOT_ALLOWED"
            << "This room doesn't accept guests." << JoinForm::Field::None << false << false;
        QTest::newRow("banned") << "BANNED"
                                << "You're banned from this room." << JoinForm::Field::None << false << false;
    }

    // Registered mode with both passwords filled, so that emptying them after a credentials error
    // can be seen; the name must survive every error.
    void serviceErrors() {
        QFETCH(QString, code);
        QFETCH(QString, text);
        QFETCH(JoinForm::Field, field);
        QFETCH(bool, passwordsEmptied);
        QFETCH(bool, focusName);
        JoinParts p;
        p.server.answer(kJoinPath, serviceError(400, code));
        auto form = p.open();
        form->setMode(JoinForm::Mode::Registered);
        form->setUsername("Ali");
        form->setPassword("root");
        form->setRoomPassword("room");
        QSignalSpy focus(form.get(), &JoinForm::focusNameRequested);
        form->join();
        QTRY_VERIFY(!form->busy());
        QCOMPARE(form->statusText(), text);
        QCOMPARE(form->errorField(), field);
        QCOMPARE(form->username(), "Ali");
        QCOMPARE(form->password().isEmpty(), passwordsEmptied);
        QCOMPARE(form->roomPassword().isEmpty(), passwordsEmptied);
        QCOMPARE(focus.size(), focusName ? 1 : 0);
    }

    // ROOM_ON_HOLD is not shown as an ordinary error: the form hands it on through held with its
    // message.
    void roomOnHoldIsHandedOn() {
        JoinParts p;
        p.server.answer(kJoinPath, serviceError(403, "ROOM_ON_HOLD"));
        auto form = p.open();
        form->setUsername("Ali");
        QSignalSpy held(form.get(), &JoinForm::held);
        form->join();
        QTRY_COMPARE(held.size(), 1);
        QCOMPARE(held.front().at(0).toString(), "This room is on hold until the subscription is renewed.");
    }

    // Scripted order: joins answer wait, wait, then success; status polls answer PENDING, a 500,
    // ACCEPTED, ACCEPTED. Traced: join waits, poll 1 is pending, poll 2 fails and changes nothing,
    // poll 3 accepts so the join is resent, that join waits again, poll 4 accepts, and the third
    // join succeeds.
    void knockingPollsUntilLetInWithTheSameKnock() {
        JoinParts p;
        p.server.enqueue(kJoinPath, serviceError(403, "ENTRY_PENDING"));
        p.server.enqueue(kJoinPath, serviceError(403, "ENTRY_PENDING"));
        p.server.enqueue(kJoinPath, ScriptedReply::json(200, joinAnswerJson()));
        p.server.enqueue(statusPath(knockId(1)), knockStatus("PENDING"));
        p.server.enqueue(statusPath(knockId(1)), ScriptedReply{500});
        p.server.enqueue(statusPath(knockId(1)), knockStatus("ACCEPTED"));
        p.server.enqueue(statusPath(knockId(1)), knockStatus("ACCEPTED"));
        auto form = p.open();
        form->setUsername("Ali");
        QSignalSpy joined(form.get(), &JoinForm::joined);
        form->join();
        QTRY_COMPARE(form->statusKind(), JoinForm::StatusKind::Knocking);
        QCOMPARE(form->statusText(), "The room is locked. Knocking… waiting for its staff to let you in.");
        QVERIFY(form->busy());
        QVERIFY(form->cancelEnabled());
        QCOMPARE(form->pendingKnockId(), std::optional<QString>(knockId(1)));

        // The next poll is armed once the answer is in.
        const auto nextPollArmed = [&p] {
            return p.time.nextDelay() == std::optional(3000ms);
        };
        // At 2999 ms no poll has gone out; one more millisecond sends it, so the interval is
        // exactly 3000 ms.
        p.time.advance(2999ms);
        QCOMPARE(p.count(statusPath(knockId(1))), 0);
        p.time.advance(1ms);
        QTRY_COMPARE(p.count(statusPath(knockId(1))), 1); // pending
        QTRY_VERIFY(nextPollArmed());
        p.time.advance(3000ms);
        QTRY_COMPARE(p.count(statusPath(knockId(1))), 2); // a failed poll changes nothing
        QTRY_VERIFY(nextPollArmed());
        QCOMPARE(form->statusKind(), JoinForm::StatusKind::Knocking);
        p.time.advance(3000ms);
        // Accepted: the very same request again, which the service answers with another wait.
        QTRY_COMPARE(p.joinBodies().size(), 2);
        QCOMPARE(p.joinBodies().at(1), p.joinBodies().at(0));
        QTRY_COMPARE(p.joinBodies().size(), 2);
        QTRY_VERIFY(nextPollArmed());
        QCOMPARE(form->statusKind(), JoinForm::StatusKind::Knocking);
        p.time.advance(3000ms);
        QTRY_COMPARE(joined.size(), 1);
        QCOMPARE(p.joinBodies().size(), 3);
        QCOMPARE(p.joinBodies().at(2).value("knockId").toString(), knockId(1));
        // The whole exchange counts as a single knock, despite three joins.
        QCOMPARE(p.knocks, 1);
    }

    // REJECTED has its own message; GONE and any status the client does not know, such as LOST,
    // both read as a timed-out knock.
    void knockEndings_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("rejected") << "REJECTED"
                                  << "The room's staff didn't let you in.";
        QTest::newRow("gone") << "GONE"
                              << "Your knock timed out. Try joining again.";
        QTest::newRow("unknown") << "LOST"
                                 << "Your knock timed out. Try joining again.";
    }

    void knockEndings() {
        QFETCH(QString, status);
        QFETCH(QString, text);
        JoinParts p;
        p.server.answer(kJoinPath, serviceError(403, "ENTRY_PENDING"));
        p.server.answer(statusPath(knockId(1)), knockStatus(status));
        auto form = p.open();
        form->setUsername("Ali");
        form->join();
        QTRY_COMPARE(form->statusKind(), JoinForm::StatusKind::Knocking);
        p.time.advance(3000ms);
        // One poll with a final status ends the knock: the form shows the error, leaves busy and
        // forgets the knock id.
        QTRY_COMPARE(form->statusKind(), JoinForm::StatusKind::Error);
        QCOMPARE(form->statusText(), text);
        QVERIFY(!form->busy());
        QVERIFY(!form->pendingKnockId());
        // No more polls once the knock is over.
        p.time.advance(9000ms);
        QTest::qWait(20);
        QCOMPARE(p.count(statusPath(knockId(1))), 1);
    }

    // Cancel during a knock returns to Ready at once, withdraws the knock with a DELETE and keeps
    // the window open; 6000 ms later, two intervals, no status poll has gone out.
    void cancelWithdrawsAKnockAndKeepsTheWindow() {
        JoinParts p;
        p.server.answer(kJoinPath, serviceError(403, "ENTRY_PENDING"));
        p.server.answer(QStringLiteral("DELETE ") + knockPath(knockId(1)), ScriptedReply{204});
        auto form = p.open();
        form->setUsername("Ali");
        QSignalSpy close(form.get(), &JoinForm::closeRequested);
        form->join();
        QTRY_COMPARE(form->statusKind(), JoinForm::StatusKind::Knocking);
        form->cancel();
        QVERIFY(!form->busy());
        QCOMPARE(form->statusKind(), JoinForm::StatusKind::Ready);
        QCOMPARE(close.size(), 0);
        QTRY_COMPARE(p.count(QStringLiteral("DELETE ") + knockPath(knockId(1))), 1);
        p.time.advance(6000ms);
        QCOMPARE(p.count(statusPath(knockId(1))), 0);
        // Outside a knock, Cancel closes the window.
        form->cancel();
        QCOMPARE(close.size(), 1);
    }

    void saveAndDeleteAccounts() {
        JoinParts p;
        auto form = p.open();
        // Saving with no name fails on the Name field before touching the list or vault.
        form->saveAccount();
        QCOMPARE(form->statusText(), "Type the name to save first.");
        QCOMPARE(form->errorField(), JoinForm::Field::Name);

        form->setMode(JoinForm::Mode::Registered);
        form->setUsername("ali");
        form->setPassword("root");
        form->setRoomPassword("room");
        form->chooseAvatar(5);
        form->saveAccount();
        QCOMPARE(form->statusKind(), JoinForm::StatusKind::Information);
        QCOMPARE(form->statusText(), "Account saved.");
        // In Registered mode saving also sends the vault one entry holding both the root and room
        // passwords.
        QCOMPARE(p.vault.saved.size(), 1u);
        QCOMPARE(p.vault.saved.front(), std::make_tuple(JoinCredentialMode::Registered, QString("ali"),
                                                        JoinCredential{"root", "room"}));

        // Typing in the name clears the information; the same account in other letters is edited.
        form->setUsername("Ali ");
        QCOMPARE(form->statusKind(), JoinForm::StatusKind::Ready);
        form->saveAccount();
        QCOMPARE(form->statusText(), "Account edited.");
        QCOMPARE(SavedAccounts(&p.storage, 1).read(),
                 (QList<SavedAccount>{{JoinChoice::Registered, "Ali", 5}}));
        QCOMPARE(form->recentAccounts().size(), 1);

        // Deleting clears the name and both passwords and removes the entry from both the vault
        // and the list; a second delete for the same name finds nothing and says so.
        form->deleteAccount();
        QCOMPARE(form->statusText(), "Account deleted.");
        QCOMPARE(form->username(), QString());
        QCOMPARE(form->password(), QString());
        QCOMPARE(form->roomPassword(), QString());
        QCOMPARE(p.vault.removed.size(), 1u);
        QVERIFY(SavedAccounts(&p.storage, 1).read().isEmpty());
        form->setUsername("Ali");
        form->deleteAccount();
        QCOMPARE(form->statusText(), "No saved account with this name.");
    }

    // In Guest mode the vault is never used, not even when a password was typed in.
    void guestAccountsKeepNoPasswords() {
        JoinParts p;
        auto form = p.open();
        form->setUsername("Sara");
        form->setPassword("typed in another mode");
        form->saveAccount();
        form->deleteAccount();
        QVERIFY(p.vault.saved.empty());
        QVERIFY(p.vault.removed.empty());
        QVERIFY(p.vault.loads.empty());
    }

    // Recent accounts are filtered by the form's mode, newest first: the two guests appear, the
    // member does not. Picking index 1 takes the older guest, with avatar 8, and clears the name
    // error.
    void recentNamesOfTheModeFillNameAndAvatar() {
        JoinParts p;
        SavedAccounts(&p.storage, 1).save({JoinChoice::Member, "Omar", 3});
        SavedAccounts(&p.storage, 1).save({JoinChoice::Guest, "Sara", 8});
        SavedAccounts(&p.storage, 1).save({JoinChoice::Guest, "Lina", 9});
        auto form = p.open();
        const QVariantList recent = form->recentAccounts();
        QCOMPARE(recent.size(), 2);
        QCOMPARE(recent.at(0).toMap().value("name").toString(), "Lina");
        QCOMPARE(recent.at(1).toMap().value("name").toString(), "Sara");
        form->setUsername("x");
        form->join(); // a name error, cleared by picking
        QCOMPARE(form->statusKind(), JoinForm::StatusKind::Error);
        form->pickRecent(1);
        QCOMPARE(form->username(), "Sara");
        QCOMPARE(form->avatarIndex(), 8);
        QCOMPARE(form->statusKind(), JoinForm::StatusKind::Ready);
        form->setMode(JoinForm::Mode::Member);
        QCOMPARE(form->recentAccounts().size(), 1);
    }

    // There are 44 avatars, 0 to 43, and both arrows wrap. chooseAvatar(-45) also wraps: -45 + 2 ×
    // 44 = 43.
    void avatarArrowsWrapAround() {
        JoinParts p;
        auto form = p.open();
        form->previousAvatar();
        QCOMPARE(form->avatarIndex(), 43);
        form->nextAvatar();
        QCOMPARE(form->avatarIndex(), 0);
        form->chooseAvatar(-45);
        QCOMPARE(form->avatarIndex(), 43);
    }

    // Vault loads are keyed by mode and the name trimmed and lowercased, and started only when
    // there is a name. Loads are numbered in order: 0 for the first name, 1 for the second, 2 for
    // "Zed", 3 after switching to Member.
    void passwordsFillInFromTheVault() {
        JoinParts p;
        auto form = p.open();
        form->setMode(JoinForm::Mode::Registered);
        QVERIFY(p.vault.loads.empty()); // no name yet
        form->setUsername("Ali");
        QCOMPARE(p.vault.loads.size(), 1u);
        QCOMPARE(p.vault.loads.at(0).mode, JoinCredentialMode::Registered);
        QCOMPARE(p.vault.loads.at(0).name, "ali");
        p.vault.answer(0, JoinCredential{"root1", "room1"});
        QTRY_COMPARE(form->password(), "root1");
        QCOMPARE(form->roomPassword(), "room1");

        // Spaces and letter case give the same key as before, so no new load starts.
        form->setUsername(" ALI "); // the same account
        QCOMPARE(p.vault.loads.size(), 1u);

        // Another account: what the vault filled in and is still there goes; what was typed stays.
        form->setPassword("typed");
        form->setUsername("Omar");
        QCOMPARE(form->password(), "typed");
        QCOMPARE(form->roomPassword(), QString());
        QCOMPARE(p.vault.loads.size(), 2u);
        // A load that ends after the name moved on is dropped.
        form->setUsername("Zed");
        // Load 1 belongs to a name already replaced, so its answer is dropped; load 2 is current
        // and fills only the still-empty room password.
        p.vault.answer(1, JoinCredential{"late", "late"});
        p.vault.answer(2, JoinCredential{"zp", "zr"});
        QTRY_COMPARE(form->roomPassword(), "zr");
        QCOMPARE(form->password(), "typed"); // only empty fields are filled

        // Member mode has no room password, so it is cleared; the mode change starts a new load,
        // and an empty answer leaves the typed password alone.
        form->setMode(JoinForm::Mode::Member);
        QCOMPARE(form->roomPassword(), QString());
        QCOMPARE(p.vault.loads.size(), 4u);
        QCOMPARE(p.vault.loads.at(3).mode, JoinCredentialMode::Member);
        p.vault.answer(3, std::nullopt);
        QTest::qWait(20);
        QCOMPARE(form->password(), "typed");
        // Switching to Guest starts no load.
        form->setMode(JoinForm::Mode::Guest);
        QCOMPARE(p.vault.loads.size(), 4u);
    }
};

QTEST_MAIN(JoinFormTest)
#include "tst_join_form.moc"
