// SPDX-License-Identifier: MIT
// Runs against a real Secret Service: ctest starts it through with-secret-service.sh, which gives the
// test a private D-Bus session and an unlocked throw-away keyring.
#include "host/native/NativeCommands.h"
#include "host/native/SecretServiceVault.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

using namespace tarnwick;
using namespace Qt::StringLiterals;

namespace {

const QString kService = u"Tarnwick"_s;

// Each call builds a new command host over its own vault, so a test that calls this twice acts
// like two program starts that share only the keyring. The publisher defaults to none, and only
// installerLanguageIsNullOffWindows passes one.
std::unique_ptr<NativeCommands> realCommands(std::optional<QString> publisher = std::nullopt) {
    return std::make_unique<NativeCommands>(std::make_unique<SecretServiceVault>(kService),
                                            NativeHostInfo{kService, std::move(publisher)});
}

// Argument object for load_credential and delete_credential. A key of QString() is still a JSON
// string, so it reaches the empty-key check rather than the missing-key check.
QJsonObject keyArgs(const QString& key) {
    return QJsonObject{{u"key"_s, key}};
}

// Argument object for save_credential. Both members are always JSON strings, even when the secret
// is empty.
QJsonObject saveArgs(const QString& key, const QString& secret) {
    return QJsonObject{{u"key"_s, key}, {u"secret"_s, secret}};
}

/// What secret-tool finds under our service name and `key`: the number of items and all their
/// lines (it prints the attributes on the error channel, so lines of several items would interleave).
struct SecretToolView {
    // Each line of standard output that begins with '[' counts as one item.
    int items = 0;
    // Standard output lines come first and standard error lines after them, so tests look lines up
    // with contains() and never by position.
    QStringList lines;
};

SecretToolView secretToolSearch(const QString& key) {
    QProcess tool;
    // With --all, secret-tool lists every match instead of only the first, so a duplicated entry
    // shows up as more than one item.
    tool.start(u"secret-tool"_s, {u"search"_s, u"--all"_s, u"service"_s, kService, u"username"_s, key});
    SecretToolView view;
    // If secret-tool does not finish within 30 s, the view is returned empty: zero items and no
    // lines.
    if (!tool.waitForFinished(30000))
        return view;
    for (const QString& line : QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n')) {
        if (line.startsWith(u'['))
            ++view.items;
        view.lines << line;
    }
    view.lines << QString::fromUtf8(tool.readAllStandardError()).split(u'\n');
    return view;
}

/// A vault whose every operation fails with the given text.
class FailingVault final : public CredentialVault {
public:
    explicit FailingVault(QString text)
        : m_text(std::move(text)) {}
    // Fails with m_text whatever the key. The tests use this text as a marker to tell vault errors
    // apart from argument errors.
    std::expected<std::optional<QString>, QString> load(const QString&) override {
        return std::unexpected(m_text);
    }
    std::expected<void, QString> save(const QString&, const QString&) override {
        return std::unexpected(m_text);
    }
    std::expected<void, QString> remove(const QString&) override { return std::unexpected(m_text); }

private:
    // The one error text returned by load, save and remove.
    QString m_text;
};

} // namespace

class NativeCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Never write test entries into a developer's own keyring.
        const QByteArray mode = qgetenv("TARNWICK_TEST_SECRET_SERVICE");
        // Any other value, including an unset variable, fails the whole run before any test can
        // touch a keyring.
        if (mode != "private" && mode != "unreachable")
            QFAIL("run through tests/host/with-secret-service.sh");
        // In "unreachable" mode, only the tests that need no service run, plus the one that
        // expects every vault command to fail.
        m_reachable = mode == "private";
    }

    void loadOfANeverSavedKeyIsNull() {
        requireService();
        const auto answer =
            realCommands()->invoke(u"load_credential"_s, keyArgs(u"join:all:member:nobody"_s));
        // The message reads error() only when the answer failed, because calling error() on a
        // std::expected that holds a value is not allowed.
        QVERIFY2(answer, qPrintable(answer ? QString() : answer.error()));
        QVERIFY(answer->isNull());
    }

    // Each row uses its own key, so rows never see each other's entries. The rows cover Arabic
    // text, characters stored as UTF-16 surrogate pairs, JSON with escaped quotes, an empty secret
    // and control characters.
    void saveThenLoadRoundTrips_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("secret");

        QTest::newRow("plain") << u"join:all:member:ali"_s << u"hunter2"_s;
        QTest::newRow("arabic") << u"join:all:member:علي"_s << u"كلمة السر ١٢٣"_s;
        QTest::newRow("outside the basic plane") << u"join:all:member:emoji"_s << u"key 🔑 and 𝄞"_s;
        QTest::newRow("json secret") << u"join:all:registered:owner"_s
                                     << u"{\"password\":\"p\\\"w\",\"roomPassword\":\"غرفة\"}"_s;
        QTest::newRow("empty secret") << u"join:all:member:blank"_s << QString();
        QTest::newRow("line breaks") << u"join:all:member:lines"_s << u"a\nb\r\nc\t"_s;
    }
    void saveThenLoadRoundTrips() {
        requireService();
        QFETCH(QString, key);
        QFETCH(QString, secret);
        const auto commands = realCommands();

        const auto saved = commands->invoke(u"save_credential"_s, saveArgs(key, secret));
        QVERIFY2(saved, qPrintable(saved ? QString() : saved.error()));
        // A successful save answers JSON null.
        QVERIFY(saved->isNull());

        const auto loaded = commands->invoke(u"load_credential"_s, keyArgs(key));
        QVERIFY2(loaded, qPrintable(loaded ? QString() : loaded.error()));
        // For the empty-secret row, this check tells a stored empty secret apart from a missing
        // entry, which would load as null.
        QVERIFY(loaded->isString());
        QCOMPARE(loaded->toString(), secret);

        // A second host (another program start) reaches the same entry.
        const auto again = realCommands()->invoke(u"load_credential"_s, keyArgs(key));
        QVERIFY(again);
        QCOMPARE(again->toString(), secret);
    }

    // Checks what ends up in the keyring: the service attribute, the key as the username
    // attribute, and a label made of "Tarnwick: " followed by the key.
    void entryIsTheServiceAndKeyItem() {
        requireService();
        const QString key = u"join:all:member:attributes"_s;
        QVERIFY(realCommands()->invoke(u"save_credential"_s, saveArgs(key, u"s1"_s)));

        const SecretToolView found = secretToolSearch(key);
        // Exactly one item means the save made a single entry.
        QCOMPARE(found.items, 1);
        QVERIFY(found.lines.contains(u"attribute.service = Tarnwick"_s));
        QVERIFY(found.lines.contains(u"attribute.username = "_s + key));
        QVERIFY(found.lines.contains(u"label = Tarnwick: "_s + key));
    }

    void saveAgainReplaces() {
        requireService();
        const QString key = u"join:all:member:replaced"_s;
        const auto commands = realCommands();
        QVERIFY(commands->invoke(u"save_credential"_s, saveArgs(key, u"first"_s)));
        QVERIFY(commands->invoke(u"save_credential"_s, saveArgs(key, u"second"_s)));

        const auto loaded = commands->invoke(u"load_credential"_s, keyArgs(key));
        QVERIFY(loaded);
        QCOMPARE(loaded->toString(), u"second"_s);
        // The second save updated the existing item instead of adding another, so secret-tool
        // still finds one.
        QCOMPARE(secretToolSearch(key).items, 1);
    }

    // The two keys differ only in the case of one letter. Deleting the upper-case one must leave
    // the lower-case one, so keys are compared case-sensitively.
    void keysAreSeparateEntries() {
        requireService();
        const auto commands = realCommands();
        const QString lower = u"join:all:member:sara"_s;
        const QString upper = u"join:all:member:Sara"_s;
        QVERIFY(commands->invoke(u"save_credential"_s, saveArgs(lower, u"lower"_s)));
        QVERIFY(commands->invoke(u"save_credential"_s, saveArgs(upper, u"upper"_s)));
        QVERIFY(commands->invoke(u"delete_credential"_s, keyArgs(upper)));

        const auto kept = commands->invoke(u"load_credential"_s, keyArgs(lower));
        QVERIFY(kept);
        QCOMPARE(kept->toString(), u"lower"_s);
        const auto gone = commands->invoke(u"load_credential"_s, keyArgs(upper));
        QVERIFY(gone);
        QVERIFY(gone->isNull());
    }

    // Deleting a key that is absent counts as success and answers null.
    void deleteOfANeverSavedKeySucceeds() {
        requireService();
        const auto answer =
            realCommands()->invoke(u"delete_credential"_s, keyArgs(u"join:all:member:ghost"_s));
        QVERIFY2(answer, qPrintable(answer ? QString() : answer.error()));
        QVERIFY(answer->isNull());
    }

    void deleteThenLoadIsNull() {
        requireService();
        const QString key = u"join:all:registered:deleted"_s;
        const auto commands = realCommands();
        QVERIFY(commands->invoke(u"save_credential"_s, saveArgs(key, u"secret"_s)));
        const auto deleted = commands->invoke(u"delete_credential"_s, keyArgs(key));
        QVERIFY(deleted);
        QVERIFY(deleted->isNull());

        const auto loaded = commands->invoke(u"load_credential"_s, keyArgs(key));
        QVERIFY(loaded);
        QVERIFY(loaded->isNull());
        // After the delete, the entry is gone from the keyring itself, not just hidden from load.
        QCOMPARE(secretToolSearch(key).items, 0);
        // Deleting twice is as good as once.
        QVERIFY(commands->invoke(u"delete_credential"_s, keyArgs(key)));
    }

    // The mentions column holds the argument name for bad arguments and the command name for
    // unknown commands. The empty-command row checks for the words "unknown command", because any
    // string contains the empty command name.
    void badArgumentsAnswerAnErrorText_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QJsonObject>("args");
        QTest::addColumn<QString>("mentions");

        QTest::newRow("load without key") << u"load_credential"_s << QJsonObject() << u"key"_s;
        QTest::newRow("load with numeric key")
            << u"load_credential"_s << QJsonObject{{u"key"_s, 5}} << u"key"_s;
        QTest::newRow("load with null key")
            << u"load_credential"_s << QJsonObject{{u"key"_s, QJsonValue::Null}} << u"key"_s;
        QTest::newRow("load with empty key") << u"load_credential"_s << keyArgs(QString()) << u"key"_s;
        QTest::newRow("save without key")
            << u"save_credential"_s << QJsonObject{{u"secret"_s, u"s"_s}} << u"key"_s;
        QTest::newRow("save without secret") << u"save_credential"_s << keyArgs(u"k"_s) << u"secret"_s;
        QTest::newRow("save with object secret")
            << u"save_credential"_s << QJsonObject{{u"key"_s, u"k"_s}, {u"secret"_s, QJsonObject()}}
            << u"secret"_s;
        QTest::newRow("delete with list key")
            << u"delete_credential"_s << QJsonObject{{u"key"_s, QJsonArray{u"k"_s}}} << u"key"_s;
        QTest::newRow("unknown command") << u"read_registry"_s << QJsonObject() << u"read_registry"_s;
        // Command names are matched case-sensitively: GET_APP_INFO is refused even though
        // get_app_info works.
        QTest::newRow("command in other case") << u"GET_APP_INFO"_s << QJsonObject() << u"GET_APP_INFO"_s;
        QTest::newRow("empty command") << QString() << QJsonObject() << u"unknown command"_s;
    }
    // This test never calls requireService and never touches a real vault, so it runs in both
    // modes.
    void badArgumentsAnswerAnErrorText() {
        QFETCH(QString, command);
        QFETCH(QJsonObject, args);
        QFETCH(QString, mentions);
        // A vault that would notice being called proves the arguments are checked first.
        NativeCommands commands(std::make_unique<FailingVault>(u"vault was called"_s),
                                NativeHostInfo{kService, {}});
        const auto answer = commands.invoke(command, args);
        QVERIFY(!answer);
        QVERIFY2(answer.error().contains(mentions), qPrintable(answer.error()));
        QVERIFY(!answer.error().contains(u"vault was called"_s));
    }

    void vaultFailuresAreTheCommandsErrorText_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QJsonObject>("args");

        QTest::newRow("load") << u"load_credential"_s << keyArgs(u"k"_s);
        QTest::newRow("save") << u"save_credential"_s << saveArgs(u"k"_s, u"s"_s);
        QTest::newRow("delete") << u"delete_credential"_s << keyArgs(u"k"_s);
    }
    // The vault's text comes back unchanged: QCOMPARE needs exact equality, so no prefix or
    // wrapping is allowed.
    void vaultFailuresAreTheCommandsErrorText() {
        QFETCH(QString, command);
        QFETCH(QJsonObject, args);
        NativeCommands commands(
            std::make_unique<FailingVault>(u"Cannot create an item in a locked collection"_s),
            NativeHostInfo{kService, {}});
        const auto answer = commands.invoke(command, args);
        QVERIFY(!answer);
        QCOMPARE(answer.error(), u"Cannot create an item in a locked collection"_s);
    }

    // Runs only in "unreachable" mode, where the real vault cannot reach a session bus.
    void unreachableServiceFailsTheCommands() {
        if (m_reachable)
            QSKIP("runs where no session bus is reachable");
        const auto commands = realCommands();
        const auto loaded = commands->invoke(u"load_credential"_s, keyArgs(u"k"_s));
        QVERIFY(!loaded);
        // The failure must carry a text that is not empty.
        QVERIFY(!loaded.error().isEmpty());
        QVERIFY(!commands->invoke(u"save_credential"_s, saveArgs(u"k"_s, u"s"_s)));
        QVERIFY(!commands->invoke(u"delete_credential"_s, keyArgs(u"k"_s)));
    }

    // This test does not call requireService, so it runs in both modes.
    void appInfo() {
        // Extra arguments are ignored rather than refused.
        const auto answer = realCommands()->invoke(u"get_app_info"_s, QJsonObject{{u"ignored"_s, 1}});
        QVERIFY(answer);
        QVERIFY(answer->isObject());
        const QJsonObject info = answer->toObject();
        // QJsonObject::keys() returns the keys in sorted order, so this comparison also proves
        // there are no further fields.
        QCOMPARE(info.keys(), (QStringList{u"platform"_s, u"qtVersion"_s, u"version"_s}));
        QCOMPARE(info.value(u"version").toString(), u"0.1.0"_s);
        QCOMPARE(info.value(u"qtVersion").toString(), QString::fromLatin1(qVersion()));
        QCOMPARE(info.value(u"platform").toString(), u"linux"_s);
    }

    void installerLanguageIsNullOffWindows_data() {
        QTest::addColumn<std::optional<QString>>("publisher");
        QTest::newRow("publisher not set") << std::optional<QString>();
        QTest::newRow("publisher set") << std::optional(u"Tarnwick Ltd"_s);
    }
    // Whether or not a publisher is set, installer_language answers null here.
    void installerLanguageIsNullOffWindows() {
        QFETCH(std::optional<QString>, publisher);
        const auto answer = realCommands(publisher)->invoke(u"installer_language"_s, {});
        QVERIFY(answer);
        QVERIFY(answer->isNull());
    }

private:
    void requireService() const {
        if (!m_reachable)
            QSKIP("needs the private Secret Service");
    }

    // Set only in initTestCase. It stays false in "unreachable" mode, and requireService reads it
    // to skip tests that need the real keyring.
    bool m_reachable = false;
};

QTEST_GUILESS_MAIN(NativeCommandsTest)
#include "tst_native_commands.moc"
