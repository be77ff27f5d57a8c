// SPDX-License-Identifier: MIT
#include "FakeNativeBridge.h"
#include "foundation/i18n/Translator.h"
#include "foundation/json/JsonReader.h"
#include "room/join/JoinApi.h"
#include "room/join/JoinRules.h"
#include "room/join/JoinVault.h"
#include "room/join/SavedAccounts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace tarnwick;

// Lets QFETCH columns and signal arguments carry these types; the alias is needed because the
// comma inside std::expected's template arguments would split the macro's argument.
Q_DECLARE_METATYPE(tarnwick::JoinChoice)
Q_DECLARE_METATYPE(tarnwick::JoinField)
Q_DECLARE_METATYPE(std::optional<tarnwick::JoinCredential>)
using NativeAnswer = std::expected<QJsonValue, QString>;
Q_DECLARE_METATYPE(NativeAnswer)

class JoinRulesTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the choice, the raw name, both passwords, and the field and translation key
    // expected; an empty key means the input must pass.
    void validation_data() {
        QTest::addColumn<JoinChoice>("choice");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("roomPassword");
        QTest::addColumn<JoinField>("field");
        QTest::addColumn<QString>("key");

        const auto guest = JoinChoice::Guest;
        // Thirty letters is the upper limit: 31 fails, while 30 padded with spaces passes, so the
        // name is trimmed before it is measured.
        const QString thirty(30, u'a');
        QTest::newRow("one character") << guest << "a"
                                       << ""
                                       << "" << JoinField::Name << "join.nameLength";
        QTest::newRow("31 characters") << guest << thirty + u'b' << ""
                                       << "" << JoinField::Name << "join.nameLength";
        QTest::newRow("blank") << guest << "    "
                               << ""
                               << "" << JoinField::Name << "join.nameLength";
        QTest::newRow("30 once trimmed") << guest << "   " + thirty + "   "
                                         << ""
                                         << "" << JoinField::None << "";
        // A smiley beyond the basic plane counts two code units.
        QTest::newRow("29 and a smiley") << guest << QString(29, u'a') + "😀"
                                         << ""
                                         << "" << JoinField::Name << "join.nameLength";
        // Length counts UTF-16 code units: 28 letters plus a two-unit smiley make 30 and pass,
        // where the row above makes 31 and fails.
        QTest::newRow("28 and a smiley") << guest << QString(28, u'a') + "😀"
                                         << ""
                                         << "" << JoinField::None << "";
        QTest::newRow("Arabic and emoji") << guest << "علي 🦊"
                                          << ""
                                          << "" << JoinField::None << "";
        // Invisible, direction-changing and control characters fail with their own key, apart from
        // the length rule, even though the name is long enough.
        QTest::newRow("zero-width space") << guest << "Al\u200Bi"
                                          << ""
                                          << "" << JoinField::Name << "join.nameInvalidChars";
        QTest::newRow("right-to-left override") << guest << "Al\u202Ei"
                                                << ""
                                                << "" << JoinField::Name << "join.nameInvalidChars";
        QTest::newRow("control character") << guest << "Al\u0007i"
                                           << ""
                                           << "" << JoinField::Name << "join.nameInvalidChars";
        QTest::newRow("C1 control") << guest << "Al\u0085i"
                                    << ""
                                    << "" << JoinField::Name << "join.nameInvalidChars";
        QTest::newRow("word joiner") << guest << "Al\u2060i"
                                     << ""
                                     << "" << JoinField::Name << "join.nameInvalidChars";
        QTest::newRow("byte-order mark") << guest << "Al\uFEFFi"
                                         << ""
                                         << "" << JoinField::Name << "join.nameInvalidChars";
        QTest::newRow("left-to-right mark") << guest << "Al\u200Ei"
                                            << ""
                                            << "" << JoinField::Name << "join.nameInvalidChars";
        QTest::newRow("member without password") << JoinChoice::Member << "Ali"
                                                 << ""
                                                 << "" << JoinField::Password << "join.enterPassword";
        QTest::newRow("member with password") << JoinChoice::Member << "Ali"
                                              << "pw"
                                              << "" << JoinField::None << "";
        // With both Registered passwords empty, the room password is reported first; the root
        // password is checked only once the room password is present.
        QTest::newRow("registered, both empty: room password first")
            << JoinChoice::Registered << "Ali"
            << ""
            << "" << JoinField::RoomPassword << "join.enterRoomPassword";
        QTest::newRow("registered without root password")
            << JoinChoice::Registered << "Ali"
            << ""
            << "room" << JoinField::Password << "join.enterRootPassword";
        QTest::newRow("registered complete") << JoinChoice::Registered << "Ali"
                                             << "root"
                                             << "room" << JoinField::None << "";
        QTest::newRow("guest ignores passwords") << guest << "Ali"
                                                 << ""
                                                 << "" << JoinField::None << "";
    }

    // A row with an empty key must produce no problem at all; otherwise the key and the marked
    // field must both match.
    void validation() {
        QFETCH(JoinChoice, choice);
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, roomPassword);
        QFETCH(JoinField, field);
        QFETCH(QString, key);
        const auto problem = validateJoin(choice, name, password, roomPassword);
        if (key.isEmpty()) {
            QVERIFY2(!problem, qPrintable(problem ? problem->key : QString()));
            return;
        }
        QVERIFY(problem);
        QCOMPARE(problem->key, key);
        QCOMPARE(problem->field, field);
    }

    // The length problem carries its bounds, 2 and 30, as parameters for the translated message.
    void nameLengthNamesItsBounds() {
        const auto problem = validateJoin(JoinChoice::Guest, u"a", u"", u"");
        QVERIFY(problem);
        QCOMPARE(problem->params.value("min").toInt(), 2);
        QCOMPARE(problem->params.value("max").toInt(), 30);
    }

    // toJson sends only what each mode needs: Guest sends neither password, Member adds the
    // password, and Registered goes out as "ROOT" with the room password too.
    void requestCarriesOnlyWhatTheModeNeeds() {
        JoinRequest request{JoinChoice::Guest, "Ali", "secret", "room", "dev", "knock"};
        QJsonObject body = request.toJson();
        QCOMPARE(body.value("mode").toString(), "GUEST");
        QVERIFY(!body.contains("password"));
        QVERIFY(!body.contains("roomPassword"));
        QCOMPARE(body.value("deviceId").toString(), "dev");
        QCOMPARE(body.value("knockId").toString(), "knock");

        request.choice = JoinChoice::Member;
        body = request.toJson();
        QCOMPARE(body.value("mode").toString(), "MEMBER");
        QCOMPARE(body.value("password").toString(), "secret");
        QVERIFY(!body.contains("roomPassword"));

        request.choice = JoinChoice::Registered;
        body = request.toJson();
        QCOMPARE(body.value("mode").toString(), "ROOT");
        QCOMPARE(body.value("roomPassword").toString(), "room");
    }

    // Known strings map to their status; EXPIRED, a value the client does not list, reads as Gone;
    // a status that is not a string fails to decode.
    void knockStatusReadsUnknownValuesAsGone() {
        const auto read = [](const QJsonValue& status) {
            return decodeJson(QJsonObject{{"status", status}}, &readKnockStatus);
        };
        QCOMPARE(*read("PENDING"), KnockStatus::Pending);
        QCOMPARE(*read("ACCEPTED"), KnockStatus::Accepted);
        QCOMPARE(*read("REJECTED"), KnockStatus::Rejected);
        QCOMPARE(*read("GONE"), KnockStatus::Gone);
        QCOMPARE(*read("EXPIRED"), KnockStatus::Gone);
        QVERIFY(!read(QJsonValue(3)));
    }

    // Only entries with a known mode, a string name and a numeric avatar survive, so 3 of the 7
    // are left. The avatar is folded into 0 to 43: -45.7 truncates to -45, and 45 mod 44 gives 1.
    // Even 1e300 must land in range.
    void savedListKeepsOnlyWellFormedEntries() {
        const QJsonArray stored{
            QJsonObject{{"mode", "member"}, {"username", "Ali"}, {"avatarIndex", 3}},
            QJsonObject{{"mode", "admin"}, {"username", "Bad mode"}, {"avatarIndex", 1}},
            QJsonObject{{"mode", "guest"}, {"username", 7}, {"avatarIndex", 1}},
            QJsonObject{{"mode", "guest"}, {"username", "No avatar"}},
            QJsonObject{{"mode", "guest"}, {"username", "Wrapped"}, {"avatarIndex", -45.7}},
            QJsonObject{{"mode", "registered"}, {"username", "Huge"}, {"avatarIndex", 1e300}},
            "not an object",
        };
        const QList<SavedAccount> accounts =
            SavedAccounts::parse(QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact)));
        QCOMPARE(accounts.size(), 3);
        QCOMPARE(accounts.at(0), (SavedAccount{JoinChoice::Member, "Ali", 3}));
        QCOMPARE(accounts.at(1), (SavedAccount{JoinChoice::Guest, "Wrapped", 1})); // |trunc(-45.7)| mod 44
        QVERIFY(accounts.at(2).avatarIndex >= 0 && accounts.at(2).avatarIndex < 44);
        // Text that is not JSON, or JSON that is not a list, gives an empty list.
        QVERIFY(SavedAccounts::parse("{not json").isEmpty());
        QVERIFY(SavedAccounts::parse(R"({"mode":"guest"})").isEmpty());
    }

    // save returns true only when it replaced an entry with the same mode and the same trimmed,
    // case-insensitive name; the replacement moves to the front and keeps the name exactly as
    // typed, spaces included.
    void savingTheSameAccountEditsIt() {
        QTemporaryDir dir;
        LocalStorage storage(dir.filePath("storage.json"));
        const SavedAccounts accounts(&storage, 1);
        QVERIFY(!accounts.save({JoinChoice::Member, "ali", 1}));
        QVERIFY(!accounts.save({JoinChoice::Guest, "Ali", 2})); // another mode: another account
        QVERIFY(accounts.save({JoinChoice::Member, "  Ali ", 5}));
        const QList<SavedAccount> list = accounts.read();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.first(), (SavedAccount{JoinChoice::Member, "  Ali ", 5}));
        QCOMPARE(list.last().choice, JoinChoice::Guest);

        // remove matches names the same way and returns true only when something was removed.
        QVERIFY(accounts.remove(JoinChoice::Member, u"ALI"));
        QVERIFY(!accounts.remove(JoinChoice::Member, u"ALI"));
        QCOMPARE(accounts.read().size(), 1);
    }

    // 105 saves, newest first, are cut to 100, so the five oldest, name0 to name4, are dropped.
    void listIsCappedAtAHundred() {
        QTemporaryDir dir;
        LocalStorage storage(dir.filePath("storage.json"));
        const SavedAccounts accounts(&storage, 1);
        for (int i = 0; i < 105; ++i)
            accounts.save({JoinChoice::Guest, QStringLiteral("name%1").arg(i), 0});
        const QList<SavedAccount> list = accounts.read();
        QCOMPARE(list.size(), 100);
        QCOMPARE(list.first().username, "name104");
        QCOMPARE(list.last().username, "name5");
    }

    // The list under the old key is merged in after the current list, skipping entries that match
    // one already present by mode and trimmed, case-insensitive name, as the trailing-space guest
    // does. Within the old list the first of two matching entries wins. The old key is then
    // deleted and the merged list written back, so the merge happens only once.
    void olderListIsMergedOnce() {
        QTemporaryDir dir;
        LocalStorage storage(dir.filePath("storage.json"));
        QVERIFY(storage.setItem(
            SavedAccounts::kKey,
            SavedAccounts::serialize({{JoinChoice::Member, "Ali", 1}, {JoinChoice::Guest, "Sara", 2}})));
        QVERIFY(storage.setItem(SavedAccounts::kOldKey,
                                SavedAccounts::serialize({{JoinChoice::Guest, "SARA ", 9},
                                                          {JoinChoice::Registered, "Root", 4},
                                                          {JoinChoice::Registered, "root", 6}})));
        const SavedAccounts accounts(&storage, 1);
        const QList<SavedAccount> expected{{JoinChoice::Member, "Ali", 1},
                                           {JoinChoice::Guest, "Sara", 2},
                                           {JoinChoice::Registered, "Root", 4}};
        QCOMPARE(accounts.read(), expected);
        QVERIFY(!storage.getItem(SavedAccounts::kOldKey));
        QCOMPARE(SavedAccounts::parse(*storage.getItem(SavedAccounts::kKey)), expected);
    }

    // With no storage, reads are empty and save reports false.
    void withoutStorageTheListIsEmptyAndWritesAreDropped() {
        const SavedAccounts accounts(nullptr, 1);
        QVERIFY(!accounts.save({JoinChoice::Guest, "Ali", 0}));
        QVERIFY(accounts.read().isEmpty());
    }

    // The bridge's answer to load_credential must be a JSON string with both fields; null, text
    // that is not JSON, or a bridge error all give no credential.
    void vaultLoadsOffTheInterfaceThread_data() {
        QTest::addColumn<NativeAnswer>("answer");
        QTest::addColumn<std::optional<JoinCredential>>("loaded");
        QTest::newRow("saved") << NativeAnswer(R"({"password":"p","roomPassword":"r"})")
                               << std::optional(JoinCredential{"p", "r"});
        QTest::newRow("nothing saved") << NativeAnswer(QJsonValue::Null) << std::optional<JoinCredential>();
        QTest::newRow("not a secret") << NativeAnswer("not json") << std::optional<JoinCredential>();
        QTest::newRow("vault failed")
            << NativeAnswer(std::unexpected(QStringLiteral("locked"))) << std::optional<JoinCredential>();
    }
    void vaultLoadsOffTheInterfaceThread() {
        QFETCH(NativeAnswer, answer);
        QFETCH(std::optional<JoinCredential>, loaded);
        test::FakeNativeBridge bridge;
        bridge.answers.insert(QStringLiteral("load_credential"), answer);
        Translator translator(Translations::builtIn());
        BridgeJoinVault vault(&bridge, translator);
        // The nested optional tells "no answer yet" apart from "answered with no credential",
        // since both rows end in an empty optional.
        std::optional<std::optional<JoinCredential>> result;
        QCoro::connect(vault.load(JoinCredentialMode::Registered, QStringLiteral("Ali")), this,
                       [&result](const std::optional<JoinCredential>& r) { result = r; });
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, loaded);
        // One load makes exactly one bridge call, by that command name.
        QCOMPARE(bridge.calls, QStringList{QStringLiteral("load_credential")});
    }

    // The device id is 36 characters, the text form of a UUID, and is kept in storage so it
    // survives reopening the same file. Without storage each call makes a new one, and a stored
    // value that is not a valid id is replaced.
    void deviceIdIsKeptForGood() {
        QTemporaryDir dir;
        LocalStorage storage(dir.filePath("storage.json"));
        const QString first = deviceId(&storage, 1);
        QCOMPARE(first.size(), 36);
        QCOMPARE(deviceId(&storage, 1), first);
        LocalStorage reopened(dir.filePath("storage.json"));
        QCOMPARE(deviceId(&reopened, 1), first);
        // Without storage every request gets a fresh one.
        QVERIFY(deviceId(nullptr, 1) != deviceId(nullptr, 1));
        // A stored value that is not an id is replaced.
        QVERIFY(storage.setItem(kDeviceIdKey, "garbage"));
        const QString replaced = deviceId(&storage, 1);
        QVERIFY(replaced != "garbage" && replaced.size() == 36);
    }
};

QTEST_GUILESS_MAIN(JoinRulesTest)
#include "tst_join_rules.moc"
