// SPDX-License-Identifier: MIT
#include "foundation/query/QueryKey.h"

#include <QTest>

using namespace tarnwick;

namespace {

// Parameter object of a room list key. It mixes nulls, an empty string and a number, so the
// reordering check in the hash test covers members of several JSON types.
QJsonObject listParams() {
    return QJsonObject{{QStringLiteral("zone"), QJsonValue::Null},
                       {QStringLiteral("search"), QString()},
                       {QStringLiteral("page"), 1},
                       {QStringLiteral("size"), QJsonValue::Null}};
}

// The full three-element key rooms, list, parameters. Most prefix rows test against it, and the
// factory test expects list(listParams()) to equal it.
QueryKey roomList() {
    return QueryKey{QStringLiteral("rooms"), QStringLiteral("list"), listParams()};
}

} // namespace

/// How keys are built, told apart and matched by prefix.
class QueryKeysTest : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs a key with a candidate prefix. Matching runs element by element from the
    // front, so any leading run of elements matches, and the empty key matches every key.
    void prefixMatchesElementByElement_data() {
        QTest::addColumn<QueryKey>("key");
        QTest::addColumn<QueryKey>("prefix");
        QTest::addColumn<bool>("matches");
        const QString rooms = QStringLiteral("rooms");
        const QString list = QStringLiteral("list");
        QTest::newRow("empty prefix") << roomList() << QueryKey{} << true;
        QTest::newRow("root") << roomList() << QueryKey{rooms} << true;
        QTest::newRow("two elements") << roomList() << QueryKey{rooms, list} << true;
        QTest::newRow("whole key") << roomList() << roomList() << true;
        // Appending x gives a four-element prefix against a three-element key, so it fails even
        // though its first three elements agree.
        QTest::newRow("longer prefix") << roomList() << (roomList() << QStringLiteral("x")) << false;
        QTest::newRow("other root") << roomList() << QueryKey{QStringLiteral("room-management")} << false;
        // The parameters element is compared whole: an object holding only zone differs from the
        // four-member object, so a partial parameter object is no prefix.
        QTest::newRow("other parameters")
            << roomList()
            << QueryKey{rooms, list, QJsonObject{{QStringLiteral("zone"), QStringLiteral("sa")}}} << false;
        // Elements compare by JSON type as well as value, so the number 1 and the text 1 differ;
        // the next row shows the same for null and empty text.
        QTest::newRow("number is not text")
            << QueryKey{rooms, 1} << QueryKey{rooms, QStringLiteral("1")} << false;
        QTest::newRow("null is not empty text")
            << QueryKey{rooms, QJsonValue::Null} << QueryKey{rooms, QString()} << false;
        // list is the second element of the key, not the first, and matching is anchored at the
        // front.
        QTest::newRow("not a suffix") << roomList() << QueryKey{list} << false;
    }
    void prefixMatchesElementByElement() {
        QFETCH(QueryKey, key);
        QFETCH(QueryKey, prefix);
        QFETCH(bool, matches);
        QCOMPARE(keyStartsWith(key, prefix), matches);
    }

    // Hashes must follow key equality. The same members inserted in another order hash alike,
    // while keys that would merge if flattened to text must hash apart.
    void hashIsEqualExactlyForEqualKeys() {
        // Members given in another order still make the same key.
        QJsonObject reordered;
        // Inserted in the reverse order of listParams, so member order is the only difference.
        reordered.insert(QStringLiteral("size"), QJsonValue::Null);
        reordered.insert(QStringLiteral("page"), 1);
        reordered.insert(QStringLiteral("search"), QString());
        reordered.insert(QStringLiteral("zone"), QJsonValue::Null);
        QCOMPARE(keyHash(QueryKey{QStringLiteral("rooms"), QStringLiteral("list"), reordered}),
                 keyHash(roomList()));
        // A numeric 1 and a textual 1 must not share a hash.
        QVERIFY(keyHash(QueryKey{QStringLiteral("rooms"), 1}) !=
                keyHash(QueryKey{QStringLiteral("rooms"), "1"}));
        // One element a,b must not hash like the two elements a and b, so a comma-joined form of
        // the elements cannot serve as the hash.
        QVERIFY(keyHash(QueryKey{QStringLiteral("a,b")}) !=
                keyHash(QueryKey{QStringLiteral("a"), QStringLiteral("b")}));
    }

    // The factory is bound to one root. all() is the root alone, list and detail append a fixed
    // word and then their argument, and scope appends the given elements.
    void factoryBuildsKeysUnderItsRoot() {
        const QueryKeys rooms(QStringLiteral("rooms"));
        QCOMPARE(rooms.all(), QueryKey{QStringLiteral("rooms")});
        // Without parameters, list() has only two elements; nothing is appended for the
        // parameters.
        QCOMPARE(rooms.list(), (QueryKey{QStringLiteral("rooms"), QStringLiteral("list")}));
        QCOMPARE(rooms.list(listParams()), roomList());
        QCOMPARE(rooms.detail(QStringLiteral("r1")),
                 (QueryKey{QStringLiteral("rooms"), QStringLiteral("detail"), QStringLiteral("r1")}));
        QCOMPARE(rooms.scope({QStringLiteral("lockStatus"), QStringLiteral("r1")}),
                 (QueryKey{QStringLiteral("rooms"), QStringLiteral("lockStatus"), QStringLiteral("r1")}));
        // Every shape the factory builds, including detail with a numeric id, starts with all(),
        // so all() serves as a prefix for all of them.
        for (const QueryKey& key : {rooms.list(), rooms.detail(1), rooms.scope({QStringLiteral("bans")})})
            QVERIFY(keyStartsWith(key, rooms.all()));
    }
};

// Needs no GUI, so the test runs under a core application.
QTEST_GUILESS_MAIN(QueryKeysTest)
#include "tst_query_keys.moc"
