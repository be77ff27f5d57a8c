// SPDX-License-Identifier: MIT
#include "LogCapture.h"
#include "foundation/storage/KeyValueAdapter.h"
#include "foundation/storage/LocalStorage.h"
#include "foundation/storage/PersistedStore.h"
#include "foundation/storage/SecureStorage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <array>

using namespace tarnwick;

namespace {

// A small store with two persisted fields and one that is not persisted.
class SampleStore : public PersistedStore {
public:
    // The adapter's namespace "tarnwick.ui" and the store name "ui" make the stored key
    // "tarnwick.ui:ui", which later tests read directly. reload() runs here so that any stored
    // state is merged before a test looks at the fields. The version is compared with the version
    // that was saved.
    SampleStore(LocalStorage* storage, int version = 1)
        : PersistedStore(KeyValueAdapter(storage, QStringLiteral("tarnwick.ui")), QStringLiteral("ui"),
                         version) {
        reload();
    }
    QString theme = QStringLiteral("light");
    bool collapsed = false;
    QString search; // not persisted

    // Writes through at once with persist(), so the stored key changes on every call rather than
    // at some later point.
    void setTheme(const QString& value) {
        theme = value;
        persist();
    }

protected:
    // Only theme and sidebarCollapsed go into the saved state, under the JSON names that
    // mergePersisted reads back.
    QJsonObject persistedState() const override {
        return {{QStringLiteral("theme"), theme}, {QStringLiteral("sidebarCollapsed"), collapsed}};
    }
    // Each field is taken only when its JSON type matches. A missing or wrongly typed field keeps
    // its current value, which is how the "wrong field type" row and
    // mergeKeepsFieldsTheStoredStateLacks keep their defaults.
    void mergePersisted(const QJsonObject& state) override {
        if (state.value(QStringLiteral("theme")).isString())
            theme = state.value(QStringLiteral("theme")).toString();
        if (state.value(QStringLiteral("sidebarCollapsed")).isBool())
            collapsed = state.value(QStringLiteral("sidebarCollapsed")).toBool();
    }
};

// Returns a null string when the file cannot be opened, so a missing file makes the comparison
// fail instead of erroring.
QString readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// If the open fails, QVERIFY marks the test as failed and leaves this helper before it writes
// anything.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class StorageTest : public QObject {
    Q_OBJECT

private slots:
    // The "nested" folder does not exist yet, so the write must create it. The first object is
    // destroyed in its own scope before the reopen, which proves the values came from disk. The
    // removed key stays gone, and keys() lists only the one that survived.
    void valuesOutliveTheStoreObject() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("nested/local-storage.json"));
        {
            LocalStorage storage(path);
            QVERIFY(storage.setItem(QStringLiteral("tarnwick:deviceId"), QStringLiteral("abc")));
            QVERIFY(storage.setItem(QStringLiteral("gone"), QStringLiteral("x")));
            QVERIFY(storage.removeItem(QStringLiteral("gone")));
        }
        LocalStorage reopened(path);
        QCOMPARE(reopened.getItem(QStringLiteral("tarnwick:deviceId")), QStringLiteral("abc"));
        QCOMPARE(reopened.getItem(QStringLiteral("gone")), std::nullopt);
        QCOMPARE(reopened.keys(), QStringList{QStringLiteral("tarnwick:deviceId")});
    }

    // The third argument names the writer. A change signal fires only when the stored state really
    // changes, so the repeated set and the second remove add nothing. That leaves two signals,
    // whose second arguments carry writers 7 and 9.
    void changesNameTheirWriter() {
        QTemporaryDir dir;
        LocalStorage storage(dir.filePath(QStringLiteral("s.json")));
        QSignalSpy spy(&storage, &LocalStorage::changed);
        QVERIFY(storage.setItem(QStringLiteral("k"), QStringLiteral("1"), 7));
        QVERIFY(storage.setItem(QStringLiteral("k"), QStringLiteral("1"), 7)); // unchanged: no event
        QVERIFY(storage.removeItem(QStringLiteral("k"), 9));
        QVERIFY(storage.removeItem(QStringLiteral("k"), 9)); // absent: no event
        QCOMPARE(spy.size(), 2);
        QCOMPARE(spy.at(0).at(1).value<StorageWriter>(), StorageWriter(7));
        QCOMPARE(spy.at(1).at(1).value<StorageWriter>(), StorageWriter(9));
    }

    // An earlier ".corrupt" copy already exists, so the truncated JSON must go to ".corrupt-2"
    // rather than overwrite it. The store then starts empty and logs a warning.
    void unreadableFileIsSetAsideKeepingEarlierCopies() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.json"));
        writeFile(path + QStringLiteral(".corrupt"), "first damage");
        writeFile(path, "{\"a\": \"1\"");
        test::LogCapture capture;
        LocalStorage storage(path);
        QVERIFY(storage.keys().isEmpty());
        QCOMPARE(readFile(path + QStringLiteral(".corrupt")), QStringLiteral("first damage"));
        QCOMPARE(readFile(path + QStringLiteral(".corrupt-2")), QStringLiteral("{\"a\": \"1\""));
        QVERIFY(capture.contains(LogLevel::Warn, QStringLiteral("app:storage"),
                                 QStringLiteral("Local storage file was unreadable and was set aside")));
    }

    // A value that is not text costs its own key, not the language and favourites beside it.
    void badValueCostsOnlyItsKey() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.json"));
        // Two values are strings and kept. The array and the null are not text and are dropped,
        // which leaves two keys. The file still parses, so it is not set aside.
        const QJsonObject file{
            {"tarnwick.preferences:language", R"({"state":{"language":"en"},"version":0})"},
            {"tarnwick:recentEmojis", QJsonArray{"x"}},
            {"tarnwick.rooms:favorites", "{}"},
            {"n", QJsonValue::Null},
        };
        writeFile(path, QJsonDocument(file).toJson());
        test::LogCapture capture;
        LocalStorage storage(path);
        QCOMPARE(storage.getItem(QStringLiteral("tarnwick.rooms:favorites")), QStringLiteral("{}"));
        QVERIFY(storage.getItem(QStringLiteral("tarnwick.preferences:language"))->contains(u"\"en\""));
        QCOMPARE(storage.keys().size(), 2);
        QVERIFY(!QFile::exists(path + QStringLiteral(".corrupt")));
        QVERIFY(capture.contains(LogLevel::Warn, QStringLiteral("app:storage"),
                                 QStringLiteral("Dropped stored values that are not text")));
        // The next write leaves the good keys on disk and drops the bad ones.
        QVERIFY(storage.setItem(QStringLiteral("k"), QStringLiteral("v")));
        // The keys come back sorted because QJsonObject keeps its keys in order, which is why "k"
        // comes first. The dropped array and null keys are absent from the file.
        const QJsonObject onDisk = QJsonDocument::fromJson(readFile(path).toUtf8()).object();
        QCOMPARE(onDisk.keys(),
                 (QStringList{QStringLiteral("k"), QStringLiteral("tarnwick.preferences:language"),
                              QStringLiteral("tarnwick.rooms:favorites")}));
    }

    // Each copy of the program holds its own LocalStorage over the same file.
    void writesChangeOnlyTheirOwnKey() {
        // Two objects over one file stand in for two copies of the program. The second's write
        // does not erase the first's key, so each write merges into what the file currently holds.
        // Removing a key that is not there still succeeds.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.json"));
        LocalStorage first(path);
        LocalStorage second(path);
        QVERIFY(first.setItem(QStringLiteral("tarnwick.ui:ui"), QStringLiteral("dark")));
        QVERIFY(second.setItem(QStringLiteral("tarnwick.rooms:favorites"), QStringLiteral("[1]")));
        QVERIFY(first.removeItem(QStringLiteral("absent")));
        const LocalStorage reopened(path);
        QCOMPARE(reopened.getItem(QStringLiteral("tarnwick.ui:ui")), QStringLiteral("dark"));
        QCOMPARE(reopened.getItem(QStringLiteral("tarnwick.rooms:favorites")), QStringLiteral("[1]"));
    }

    // Both of theirs' changes happen before the spy exists. Reloading compares the file with what
    // mine held and emits one signal per key that differs: one added and one removed, both marked
    // kOutsideWriter. The second reload finds no difference.
    void changesFromOtherProcessesAreAnnounced() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.json"));
        LocalStorage mine(path);
        LocalStorage theirs(path);
        QVERIFY(mine.setItem(QStringLiteral("kept"), QStringLiteral("1"), 3));
        QVERIFY(theirs.setItem(QStringLiteral("tarnwick.ui:ui"), QStringLiteral("dark"), 5));
        QVERIFY(theirs.removeItem(QStringLiteral("kept"), 5));
        QSignalSpy spy(&mine, &LocalStorage::changed);
        mine.reloadFromFile();
        QCOMPARE(mine.getItem(QStringLiteral("tarnwick.ui:ui")), QStringLiteral("dark"));
        QCOMPARE(mine.getItem(QStringLiteral("kept")), std::nullopt);
        QCOMPARE(spy.size(), 2);
        for (const auto& signal : spy)
            QCOMPARE(signal.at(1).value<StorageWriter>(), kOutsideWriter);
        mine.reloadFromFile(); // nothing new: nothing announced
        QCOMPARE(spy.size(), 2);
    }

    // Starts this same test program with --write-keys, handled in main, so that a real separate
    // process writes the file. With N=1 the only key written is "other0". QTRY_COMPARE runs the
    // event loop until the file watcher has reloaded the file.
    void fileWatcherDeliversOutsideChanges() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.json"));
        LocalStorage mine(path);
        QVERIFY(mine.setItem(QStringLiteral("a"), QStringLiteral("1")));
        QSignalSpy spy(&mine, &LocalStorage::changed);
        QProcess writer;
        writer.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--write-keys"), path, QStringLiteral("other"), QStringLiteral("1")});
        QVERIFY(writer.waitForFinished(10000));
        QCOMPARE(writer.exitCode(), 0);
        QTRY_COMPARE(mine.getItem(QStringLiteral("other0")), QStringLiteral("x"));
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("other0"));
        QCOMPARE(spy.at(0).at(1).value<StorageWriter>(), kOutsideWriter);
    }

    // Two running copies of the program writing at the same moment: every key survives.
    void concurrentProcessesKeepEveryKey() {
        // Each process writes 40 keys one at a time, with prefix a or b. A write that replaced the
        // file with a stale view would lose the other process's keys, so the total must be exactly
        // 2 × 40 = 80.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.json"));
        constexpr int kKeys = 40;
        std::array<QProcess, 2> writers;
        const std::array<QString, 2> prefixes{QStringLiteral("a"), QStringLiteral("b")};
        for (std::size_t i = 0; i < writers.size(); ++i)
            writers[i].start(QCoreApplication::applicationFilePath(),
                             {QStringLiteral("--write-keys"), path, prefixes[i], QString::number(kKeys)});
        for (QProcess& writer : writers) {
            QVERIFY(writer.waitForFinished(30000));
            QCOMPARE(writer.exitCode(), 0);
        }
        const LocalStorage result(path);
        QCOMPARE(result.keys().size(), 2 * kKeys);
    }

    // A file placed where the folder should be makes the first write fail. Once it is removed, the
    // next write stores both keys. The failed value therefore stayed in memory and went out with
    // the next write.
    void failedWriteIsRetriedWithTheNextOne() {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("data"));
        const QString path = folder + QStringLiteral("/s.json");
        LocalStorage storage(path);
        writeFile(folder, "a file where the folder should be");
        QVERIFY(!storage.setItem(QStringLiteral("lost?"), QStringLiteral("no")));
        QVERIFY(QFile::remove(folder));
        QVERIFY(storage.setItem(QStringLiteral("next"), QStringLiteral("1")));
        const LocalStorage reopened(path);
        QCOMPARE(reopened.getItem(QStringLiteral("lost?")), QStringLiteral("no"));
        QCOMPARE(reopened.getItem(QStringLiteral("next")), QStringLiteral("1"));
    }

    // On a missing file, probe reports that storage can be written but creates no file, leaves no
    // entries in the folder and emits no signal. On an existing file it leaves the content byte
    // for byte the same.
    void probeAnswersWithoutWriting() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("data/s.json"));
        LocalStorage storage(path);
        QSignalSpy spy(&storage, &LocalStorage::changed);
        QVERIFY(storage.probe());
        QVERIFY(!QFile::exists(path));
        QCOMPARE(
            QDir(dir.filePath(QStringLiteral("data"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
            QStringList());
        QCOMPARE(spy.count(), 0);
        QVERIFY(storage.setItem(QStringLiteral("kept"), QStringLiteral("1")));
        const QString before = readFile(path);
        QVERIFY(storage.probe());
        QCOMPARE(readFile(path), before);

        // A file standing where the parent folder would be makes probe return false.
        writeFile(dir.filePath(QStringLiteral("blocker")), "file, not a folder");
        QVERIFY(!LocalStorage(dir.filePath(QStringLiteral("blocker/s.json"))).probe());
    }

    // The adapter checks the storage when it is built. If the storage cannot be written, it keeps
    // values in memory and logs a warning. Those values live only in that adapter, so a second
    // adapter over the same storage sees nothing. A null storage also means memory only.
    void adapterFallsBackToMemoryWhenStorageCannotBeWritten() {
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("blocker")), "file, not a folder");
        LocalStorage storage(dir.filePath(QStringLiteral("blocker/s.json")));
        test::LogCapture capture;
        KeyValueAdapter adapter(&storage, QStringLiteral("tarnwick.rooms"));
        QVERIFY(adapter.isInMemory());
        QVERIFY(
            capture.contains(LogLevel::Warn, QStringLiteral("app:storage"),
                             QStringLiteral("localStorage unavailable, falling back to in-memory storage")));
        adapter.set(QStringLiteral("favorites"), QStringLiteral("[1]"));
        QCOMPARE(adapter.get(QStringLiteral("favorites")), QStringLiteral("[1]"));
        // Another window (or the next start) does not see it.
        QCOMPARE(KeyValueAdapter(&storage, QStringLiteral("tarnwick.rooms")).get(QStringLiteral("favorites")),
                 std::nullopt);
        QCOMPARE(KeyValueAdapter(nullptr, QStringLiteral("x")).isInMemory(), true);
    }

    // The adapter is built while the folder is writable, so it is not in memory. The folder is
    // then replaced by a file so that the next write fails. The failure is logged and the value
    // can still be read from the adapter.
    void failedWriteIsLoggedAndKeptInMemory() {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("data"));
        LocalStorage storage(folder + QStringLiteral("/s.json"));
        KeyValueAdapter adapter(&storage, QStringLiteral("tarnwick"));
        QVERIFY(!adapter.isInMemory());
        QVERIFY(QDir(folder).removeRecursively());
        writeFile(folder, "now a file");
        test::LogCapture capture;
        adapter.set(QStringLiteral("deviceId"), QStringLiteral("abc"));
        QVERIFY(capture.contains(LogLevel::Warn, QStringLiteral("app:storage"),
                                 QStringLiteral("Failed to persist value")));
        QCOMPARE(adapter.get(QStringLiteral("deviceId")), QStringLiteral("abc"));
    }

    // clear removes only keys that start with "tarnwick.secure:". "tarnwick.securedX:y" shares the
    // text "tarnwick.secure" but not the colon, so it survives; the prefix includes the separator.
    void clearRemovesOnlyItsNamespace() {
        QTemporaryDir dir;
        LocalStorage storage(dir.filePath(QStringLiteral("s.json")));
        KeyValueAdapter secure(&storage, QStringLiteral("tarnwick.secure"));
        KeyValueAdapter ui(&storage, QStringLiteral("tarnwick.ui"));
        secure.set(QStringLiteral("auth.refreshToken"), QStringLiteral("t"));
        ui.set(QStringLiteral("ui"), QStringLiteral("{}"));
        QVERIFY(storage.setItem(QStringLiteral("tarnwick.securedX:y"), QStringLiteral("other namespace")));
        secure.clear();
        QCOMPARE(storage.getItem(QStringLiteral("tarnwick.secure:auth.refreshToken")), std::nullopt);
        QCOMPARE(storage.getItem(QStringLiteral("tarnwick.ui:ui")), QStringLiteral("{}"));
        QCOMPARE(storage.getItem(QStringLiteral("tarnwick.securedX:y")), QStringLiteral("other namespace"));
    }

    // An absent key keeps the default and writes nothing. The same version loads. A different
    // version ignores the state but keeps the key. A version given as the string "2" is not
    // treated as a mismatch, so the state loads. A theme of 5 is skipped by the merge.
    void persistedStoreLoadRules_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<bool>("keyKept");
        QTest::newRow("absent") << QString() << "light" << false;
        QTest::newRow("same version") << R"({"state":{"theme":"dark"},"version":1})"
                                      << "dark" << true;
        QTest::newRow("other version") << R"({"state":{"theme":"dark"},"version":2})"
                                       << "light" << true;
        QTest::newRow("version not a number") << R"({"state":{"theme":"dark"},"version":"2"})"
                                              << "dark" << true;
        QTest::newRow("wrong field type") << R"({"state":{"theme":5},"version":1})"
                                          << "light" << true;
    }
    // isLoaded holds in every row, including the one where nothing was stored.
    void persistedStoreLoadRules() {
        QFETCH(QString, stored);
        QFETCH(QString, theme);
        QFETCH(bool, keyKept);
        QTemporaryDir dir;
        LocalStorage storage(dir.filePath(QStringLiteral("s.json")));
        if (!stored.isNull())
            QVERIFY(storage.setItem(QStringLiteral("tarnwick.ui:ui"), stored));
        const SampleStore store(&storage);
        QVERIFY(store.isLoaded());
        QCOMPARE(store.theme, theme);
        QCOMPARE(storage.getItem(QStringLiteral("tarnwick.ui:ui")).has_value(), keyKept);
    }

    // "{" cannot be parsed, so the default theme stays, the key is deleted, and the warning names
    // the full key.
    void corruptStateIsRemovedWithAWarning() {
        QTemporaryDir dir;
        LocalStorage storage(dir.filePath(QStringLiteral("s.json")));
        QVERIFY(storage.setItem(QStringLiteral("tarnwick.ui:ui"), QStringLiteral("{")));
        test::LogCapture capture;
        const SampleStore store(&storage);
        QCOMPARE(store.theme, QStringLiteral("light"));
        QCOMPARE(storage.getItem(QStringLiteral("tarnwick.ui:ui")), std::nullopt);
        QVERIFY(capture.contains(LogLevel::Warn, QStringLiteral("app:store:persist"),
                                 QStringLiteral("Discarding corrupt persisted state: tarnwick.ui:ui")));
    }

    // The stored state lacks theme but has sidebarCollapsed. After setTheme, the written object
    // holds both fields and version 1 from the store.
    void mergeKeepsFieldsTheStoredStateLacks() {
        QTemporaryDir dir;
        LocalStorage storage(dir.filePath(QStringLiteral("s.json")));
        QVERIFY(storage.setItem(QStringLiteral("tarnwick.ui:ui"),
                                QStringLiteral(R"({"state":{"sidebarCollapsed":true},"version":1})")));
        SampleStore store(&storage);
        QCOMPARE(store.theme, QStringLiteral("light"));
        QVERIFY(store.collapsed);
        store.setTheme(QStringLiteral("dark"));
        const QJsonObject written =
            QJsonDocument::fromJson(storage.getItem(QStringLiteral("tarnwick.ui:ui"))->toUtf8()).object();
        QCOMPARE(written.value(QStringLiteral("version")).toInt(), 1);
        QCOMPARE(written.value(QStringLiteral("state")).toObject(),
                 (QJsonObject{{QStringLiteral("theme"), QStringLiteral("dark")},
                              {QStringLiteral("sidebarCollapsed"), true}}));
    }

    // On desktop, credentials are kept in memory with an Info line. Development without a host
    // uses shared storage under "tarnwick.secure" with a warning. A release build without a host
    // uses memory. isSecure is false in all three.
    void secureStorageSituations_data() {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<bool>("development");
        QTest::addColumn<bool>("inMemory");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("line");
        QTest::newRow("desktop") << true << true << true << int(LogLevel::Info)
                                 << "Native vault detected; secure store commands are not implemented yet.";
        QTest::newRow("dev without host") << false << true << false << int(LogLevel::Warn)
                                          << "Using localStorage for credentials — DEV ONLY, not secure.";
        QTest::newRow("release without host")
            << false << false << true << int(LogLevel::Info)
            << "No native vault available; credentials are kept in memory for this session only.";
    }
    // Storing a refresh token and then reading the raw storage key shows whether choose backed the
    // store with the shared storage or kept it in memory.
    void secureStorageSituations() {
        QFETCH(bool, desktop);
        QFETCH(bool, development);
        QFETCH(bool, inMemory);
        QFETCH(int, level);
        QFETCH(QString, line);
        QTemporaryDir dir;
        LocalStorage storage(dir.filePath(QStringLiteral("s.json")));
        test::LogCapture capture;
        SecureStorage secure = SecureStorage::choose(desktop, development, &storage, 1);
        QVERIFY(!secure.isSecure);
        QVERIFY(capture.contains(LogLevel(level), QStringLiteral("app:secure-storage"), line));
        secure.store.set(QStringLiteral("auth.refreshToken"), QStringLiteral("r"));
        QCOMPARE(storage.getItem(QStringLiteral("tarnwick.secure:auth.refreshToken")).has_value(), !inMemory);
    }
};

// "--write-keys FILE PREFIX N": a second copy of the program writing N keys, one at a time.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // Child mode needs exactly five arguments. It writes keys PREFIX0 to PREFIX(N-1), each with
    // the value "x", and exits with 1 on the first failed write, which the parent's exitCode check
    // catches. Any other command line runs the tests.
    if (args.size() == 5 && args[1] == u"--write-keys") {
        LocalStorage storage(args[2]);
        for (int i = 0; i < args[4].toInt(); ++i) {
            if (!storage.setItem(args[3] + QString::number(i), QStringLiteral("x")))
                return 1;
        }
        return 0;
    }
    StorageTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_storage.moc"
