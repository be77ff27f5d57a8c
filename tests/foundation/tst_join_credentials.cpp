// SPDX-License-Identifier: MIT
#include "LogCapture.h"
#include "foundation/i18n/Translator.h"
#include "foundation/native/JoinCredentials.h"

#include <QJsonObject>
#include <QMap>
#include <QTest>

using namespace tarnwick;
using namespace Qt::StringLiterals;

namespace {

/// A host with an in-memory vault behind the three credential commands; it can be told to fail.
class VaultBridge final : public NativeBridge {
public:
    // One recorded command with its arguments; every invocation is kept in order, failed ones
    // included.
    struct Call {
        QString command;
        QJsonObject args;
    };

    // The vault itself: credential key to stored secret text.
    QMap<QString, QString> entries;
    // When set, every command fails with this text before the vault is read or changed.
    std::optional<QString> failure;
    QList<Call> calls;

    // Records the call before anything else so failures are counted, then serves load, save and
    // delete from the map; load answers JSON null for a missing key, and any other command fails.
    std::expected<QJsonValue, QString> invoke(const QString& command, const QJsonObject& args) override {
        calls.append({command, args});
        if (failure)
            return std::unexpected(*failure);
        const QString key = args.value(u"key").toString();
        if (command == u"load_credential")
            return entries.contains(key) ? QJsonValue(entries.value(key)) : QJsonValue(QJsonValue::Null);
        if (command == u"save_credential") {
            entries.insert(key, args.value(u"secret").toString());
            return QJsonValue(QJsonValue::Null);
        }
        if (command == u"delete_credential") {
            entries.remove(key);
            return QJsonValue(QJsonValue::Null);
        }
        return std::unexpected(u"unknown command: "_s + command);
    }
};

// Renders a credential as "{password | roomPassword}" or "(none)", so an empty room password shows
// as "{secret | }" and comparisons print readably.
QString shown(const std::optional<JoinCredential>& credential) {
    return credential ? u"{"_s + credential->password + u" | "_s + credential->roomPassword + u'}'
                      : u"(none)"_s;
}

} // namespace

// Needed so JoinCredentialMode can be a QTest data column.
Q_DECLARE_METATYPE(JoinCredentialMode)

class JoinCredentialsTest : public QObject {
    Q_OBJECT

private slots:
    // The key joins "join", the scope, the mode and the name with colons; the name is trimmed at
    // both ends and lower-cased, so "  Ali " becomes "join:all:member:ali".
    void keyFromScopeModeAndName_data() {
        QTest::addColumn<JoinCredentialMode>("mode");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");

        QTest::newRow("member, capital and blanks")
            << JoinCredentialMode::Member << u"  Ali "_s << u"join:all:member:ali"_s;
        QTest::newRow("registered") << JoinCredentialMode::Registered << u"RoomOwner"_s
                                    << u"join:all:registered:roomowner"_s;
        // Only outer blanks go: "\tBig  Boss\n" keeps its two inner spaces.
        QTest::newRow("inner blanks stay")
            << JoinCredentialMode::Member << u"\tBig  Boss\n"_s << u"join:all:member:big  boss"_s;
        QTest::newRow("arabic name") << JoinCredentialMode::Member << u" علي "_s << u"join:all:member:علي"_s;
        // A colon in the name is not escaped, so "A:B" yields "join:all:registered:a:b".
        QTest::newRow("colon in name")
            << JoinCredentialMode::Registered << u"A:B"_s << u"join:all:registered:a:b"_s;
    }
    void keyFromScopeModeAndName() {
        QFETCH(JoinCredentialMode, mode);
        QFETCH(QString, name);
        QFETCH(QString, key);
        QCOMPARE(joinCredentialKey(kJoinCredentialScope, mode, name), key);

        // The functions send exactly that key.
        VaultBridge bridge;
        // Saving must make exactly one bridge call, carrying the same key joinCredentialKey gives.
        saveJoinCredential(&bridge, m_translator, kJoinCredentialScope, mode, name, {u"p"_s, QString()});
        QCOMPARE(bridge.calls.size(), 1);
        QCOMPARE(bridge.calls[0].args.value(u"key").toString(), key);
    }

    // The secret is a JSON object with password and roomPassword; quotes are escaped and Arabic
    // text is stored as is.
    void saveSendsTheSecretJson() {
        VaultBridge bridge;
        saveJoinCredential(&bridge, m_translator, kJoinCredentialScope, JoinCredentialMode::Registered,
                           u"Owner"_s, {u"pw \"1\""_s, u"غرفة"_s});
        QCOMPARE(bridge.calls.size(), 1);
        QCOMPARE(bridge.calls[0].command, u"save_credential"_s);
        // The arguments hold only key and secret, nothing more.
        QCOMPARE(bridge.calls[0].args.keys(), (QStringList{u"key"_s, u"secret"_s}));
        QCOMPARE(bridge.entries.value(u"join:all:registered:owner"_s),
                 u"{\"password\":\"pw \\\"1\\\"\",\"roomPassword\":\"غرفة\"}"_s);
    }

    // Names that differ only in case and outer blanks reach one entry: saved as "Ali " and loaded
    // as "  aLI".
    void sameEntryWithOtherCaseAndBlanks() {
        VaultBridge bridge;
        const auto mode = JoinCredentialMode::Member;
        saveJoinCredential(&bridge, m_translator, kJoinCredentialScope, mode, u"Ali "_s,
                           {u"secret"_s, QString()});
        QCOMPARE(shown(loadJoinCredential(&bridge, m_translator, kJoinCredentialScope, mode, u"  aLI"_s)),
                 u"{secret | }"_s);
        QCOMPARE(bridge.entries.size(), 1);

        // Another mode is another entry.
        QCOMPARE(shown(loadJoinCredential(&bridge, m_translator, kJoinCredentialScope,
                                          JoinCredentialMode::Registered, u"Ali"_s)),
                 u"(none)"_s);

        // Deleting with yet another spelling, "ALI", removes that same entry.
        deleteJoinCredential(&bridge, m_translator, kJoinCredentialScope, mode, u"ALI"_s);
        QVERIFY(bridge.entries.isEmpty());
        QCOMPARE(bridge.calls.last().command, u"delete_credential"_s);
        QCOMPARE(shown(loadJoinCredential(&bridge, m_translator, kJoinCredentialScope, mode, u"Ali"_s)),
                 u"(none)"_s);
    }

    // Stored text that is not a JSON object loads as none; an object loads, and a field that is
    // missing or not a string reads as empty.
    void loadReadsTheStoredSecret_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("loaded");

        QTest::newRow("both passwords") << u"{\"password\":\"a\",\"roomPassword\":\"b\"}"_s << u"{a | b}"_s;
        QTest::newRow("not json") << u"hunter2"_s << u"(none)"_s;
        QTest::newRow("truncated json") << u"{\"password\":\"a\""_s << u"(none)"_s;
        // A numeric password is read as empty while the room password is kept, giving "{ | b}".
        QTest::newRow("numeric password") << u"{\"password\":5,\"roomPassword\":\"b\"}"_s << u"{ | b}"_s;
        QTest::newRow("only a numeric password") << u"{\"password\": 5}"_s << u"{ | }"_s;
        QTest::newRow("null room password") << u"{\"password\":\"a\",\"roomPassword\":null}"_s << u"{a | }"_s;
        QTest::newRow("empty object") << u"{}"_s << u"{ | }"_s;
        QTest::newRow("extra fields ignored") << u"{\"password\":\"a\",\"name\":\"x\"}"_s << u"{a | }"_s;
        QTest::newRow("array") << u"[\"a\",\"b\"]"_s << u"(none)"_s;
        // An empty stored text loads as none, like any other unreadable value.
        QTest::newRow("empty text") << QString() << u"(none)"_s;
    }
    void loadReadsTheStoredSecret() {
        QFETCH(QString, stored);
        QFETCH(QString, loaded);
        VaultBridge bridge;
        bridge.entries.insert(u"join:all:member:ali"_s, stored);
        // Any malformed secret must load without writing a log line.
        test::LogCapture capture;
        QCOMPARE(shown(loadJoinCredential(&bridge, m_translator, kJoinCredentialScope,
                                          JoinCredentialMode::Member, u"Ali"_s)),
                 loaded);
        QCOMPARE(bridge.calls.size(), 1);
        QCOMPARE(bridge.calls[0].command, u"load_credential"_s);
        // A load sends only the key.
        QCOMPARE(bridge.calls[0].args, (QJsonObject{{u"key"_s, u"join:all:member:ali"_s}}));
        QVERIFY(capture.records().empty());
    }

    // A missing entry answers JSON null and loads as none after a single call.
    void nothingSavedLoadsAsNone() {
        VaultBridge bridge;
        QCOMPARE(shown(loadJoinCredential(&bridge, m_translator, kJoinCredentialScope,
                                          JoinCredentialMode::Member, u"nobody"_s)),
                 u"(none)"_s);
        QCOMPARE(bridge.calls.size(), 1);
    }

    void failureUsesTheFallbackAndLogs_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("command");

        QTest::newRow("save") << u"save"_s << u"save_credential"_s;
        QTest::newRow("load") << u"load"_s << u"load_credential"_s;
        QTest::newRow("delete") << u"delete"_s << u"delete_credential"_s;
    }
    void failureUsesTheFallbackAndLogs() {
        QFETCH(QString, operation);
        QFETCH(QString, command);
        VaultBridge bridge;
        // A stored entry whose password is "kept" lets the test check that a failed call leaves
        // the vault alone and leaks nothing to the log.
        bridge.entries.insert(u"join:all:member:ali"_s, u"{\"password\":\"kept\",\"roomPassword\":\"\"}"_s);
        bridge.failure = u"The secret service is locked"_s;
        test::LogCapture capture;

        const auto mode = JoinCredentialMode::Member;
        if (operation == u"save") {
            saveJoinCredential(&bridge, m_translator, kJoinCredentialScope, mode, u"Ali"_s,
                               {u"TopSecret1"_s, u"RoomSecret2"_s});
        } else if (operation == u"load") {
            QCOMPARE(shown(loadJoinCredential(&bridge, m_translator, kJoinCredentialScope, mode, u"Ali"_s)),
                     u"(none)"_s);
        } else {
            deleteJoinCredential(&bridge, m_translator, kJoinCredentialScope, mode, u"Ali"_s);
        }

        QCOMPARE(bridge.calls.size(), 1);
        QCOMPARE(bridge.calls[0].command, command);
        // Each failure writes exactly two lines: the bridge's error naming the command, then a
        // warning that the fallback is used.
        QCOMPARE(capture.lines(),
                 (QStringList{u"[app:native-bridge] IPC command failed: "_s + command,
                              u"[app:native-bridge] Native operation failed, using fallback"_s}));
        QVERIFY(
            capture.contains(LogLevel::Error, u"app:native-bridge"_s, u"IPC command failed: "_s + command));
        QVERIFY(capture.contains(LogLevel::Warn, u"app:native-bridge"_s,
                                 u"Native operation failed, using fallback"_s));

        // The warning is the last record; its context names kind native, code IPC_ plus the
        // upper-cased command (save_credential gives IPC_SAVE_CREDENTIAL), the translated message
        // and the bridge's text as cause.
        const LogRecord& warn = capture.records().back();
        QVERIFY(warn.context);
        const QJsonObject context = warn.context->toObject();
        QCOMPARE(context.value(u"kind").toString(), u"native"_s);
        QCOMPARE(context.value(u"code").toString(), u"IPC_"_s + command.toUpper());
        QCOMPARE(context.value(u"message").toString(), m_translator.translate(u"errors.native.failed"));
        QCOMPARE(context.value(u"cause").toString(), u"The secret service is locked"_s);

        // The vault is untouched and no password reaches a log line.
        QCOMPARE(bridge.entries.size(), 1);
        // consoleLine includes the context, so this also checks the context: the cause text may
        // appear, but no password does.
        for (const LogRecord& record : capture.records()) {
            const QString all = logging::consoleLine(record);
            QVERIFY2(!all.contains(u"TopSecret1"_s) && !all.contains(u"RoomSecret2"_s) &&
                         !all.contains(u"kept"_s),
                     qPrintable(all));
        }
    }

    // With no bridge every operation does nothing, loads none and logs nothing.
    void withoutABridgeNothingHappens() {
        test::LogCapture capture;
        const auto mode = JoinCredentialMode::Registered;
        saveJoinCredential(nullptr, m_translator, kJoinCredentialScope, mode, u"Ali"_s, {u"a"_s, u"b"_s});
        QCOMPARE(shown(loadJoinCredential(nullptr, m_translator, kJoinCredentialScope, mode, u"Ali"_s)),
                 u"(none)"_s);
        deleteJoinCredential(nullptr, m_translator, kJoinCredentialScope, mode, u"Ali"_s);
        QVERIFY2(capture.records().empty(), qPrintable(capture.lines().join(u'\n')));
    }

    // Building a secret and parsing it back must give the same credential.
    void secretRoundTrips_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("roomPassword");

        QTest::newRow("member") << u"pw"_s << QString();
        QTest::newRow("registered") << u"owner pw"_s << u"room pw"_s;
        // A room password of "{}" looks like JSON but must come back as plain text.
        QTest::newRow("quotes and backslashes") << u"a\"b\\c"_s << u"{}"_s;
        QTest::newRow("arabic and emoji") << u"سرّ 🔑"_s << u"غرفة"_s;
    }
    void secretRoundTrips() {
        QFETCH(QString, password);
        QFETCH(QString, roomPassword);
        const JoinCredential credential{password, roomPassword};
        QCOMPARE(parseJoinCredentialSecret(joinCredentialSecret(credential)), std::optional(credential));
    }

private:
    // Built from the built-in translations and passed to every credential call.
    Translator m_translator{Translations::builtIn()};
};

QTEST_GUILESS_MAIN(JoinCredentialsTest)
#include "tst_join_credentials.moc"
