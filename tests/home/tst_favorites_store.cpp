// SPDX-License-Identifier: MIT
#include "home/favorites/FavoritesStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tarnwick;

namespace {

// The favorites store keeps its state under this key, as {"state":{"roomIds":[…]},"version":1}.
const QString kKey = QStringLiteral("tarnwick.rooms:favorites");

QJsonObject stored(const LocalStorage& storage) {
    // A missing key or unreadable JSON gives an empty object, so comparisons fail instead of
    // crashing.
    return QJsonDocument::fromJson(storage.getItem(kKey).value_or(QString()).toUtf8()).object();
}

} // namespace

class FavoritesStoreTest : public QObject {
    Q_OBJECT

private slots:
    void toggleKeepsTheOrderOfAddingAndPersists() {
        QTemporaryDir dir;
        LocalStorage storage(dir.filePath(QStringLiteral("storage.json")));
        FavoritesStore favorites(&storage, 1);
        // Toggling appends an absent id and removes a present one. Tracing the calls: r3, then r3
        // r1, then r3 r1 r2. Removing r1 gives r3 r2, and adding it again gives r3 r2 r1.
        favorites.toggle(QStringLiteral("r3"));
        favorites.toggle(QStringLiteral("r1"));
        favorites.toggle(QStringLiteral("r2"));
        favorites.toggle(QStringLiteral("r1")); // removed
        favorites.toggle(QStringLiteral("r1")); // and added again, last
        const QStringList expected{QStringLiteral("r3"), QStringLiteral("r2"), QStringLiteral("r1")};
        QCOMPARE(favorites.roomIds(), expected);
        QCOMPARE(
            stored(storage),
            (QJsonObject{{"state", QJsonObject{{"roomIds", QJsonArray{"r3", "r2", "r1"}}}}, {"version", 1}}));

        // A restart reads them back.
        LocalStorage reopened(dir.filePath(QStringLiteral("storage.json")));
        // A new storage object on the same file reads the saved list back in the same order.
        QCOMPARE(FavoritesStore(&reopened, 2).roomIds(), expected);
    }

    void storedStateOfAnotherShapeIsNotTaken_data() {
        QTest::addColumn<QString>("value");
        QTest::newRow("other version") << R"({"state":{"roomIds":["r1"]},"version":2})";
        QTest::newRow("ids not a list") << R"({"state":{"roomIds":"r1"},"version":1})";
        QTest::newRow("an id not a text") << R"({"state":{"roomIds":["r1",7]},"version":1})";
        QTest::newRow("corrupt") << "{";
    }
    // Any mismatch gives an empty list. Nothing is taken partly, so in the ["r1",7] row, r1 is
    // dropped along with 7.
    void storedStateOfAnotherShapeIsNotTaken() {
        QFETCH(QString, value);
        QTemporaryDir dir;
        LocalStorage storage(dir.filePath(QStringLiteral("storage.json")));
        QVERIFY(storage.setItem(kKey, value).has_value());
        QVERIFY(FavoritesStore(&storage, 1).roomIds().isEmpty());
    }

    void anotherWindowsWriteIsHeard() {
        QTemporaryDir dir;
        LocalStorage storage(dir.filePath(QStringLiteral("storage.json")));
        // Both stores share one storage object. A toggle in either must show up in the other and
        // emit roomIdsChanged once.
        FavoritesStore here(&storage, 1);
        FavoritesStore there(&storage, 2);
        QSignalSpy changed(&here, &FavoritesStore::roomIdsChanged);
        there.toggle(QStringLiteral("r9"));
        QCOMPARE(here.roomIds(), QStringList{QStringLiteral("r9")});
        QCOMPARE(changed.size(), 1);
        here.toggle(QStringLiteral("r4"));
        // here appends r4 after the r9 it picked up from there, and there sees both.
        QCOMPARE(there.roomIds(), (QStringList{QStringLiteral("r9"), QStringLiteral("r4")}));
    }
};

QTEST_GUILESS_MAIN(FavoritesStoreTest)
#include "tst_favorites_store.moc"
