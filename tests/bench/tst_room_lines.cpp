// SPDX-License-Identifier: MIT
#include "controls/emoji/EmojiMarkup.h"
#include "foundation/json/JsonReader.h"
#include "room/Lines.h"
#include "room/hub/RoomHubEvents.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTest>
#include <QUuid>
#include <cmath>

using namespace tarnwick;
using namespace tarnwick::bench;

namespace {

// The room and picture ids are fixed, so generated records can be checked against them.
const QString kRoom = QStringLiteral("6f1c2a0e-4b7d-4c1a-9e2f-3a5b7c9d1e09");
const QStringList kPictures{QStringLiteral("0b6f9f4e-4d1c-4c1a-8e2f-000000000001"),
                            QStringLiteral("0b6f9f4e-4d1c-4c1a-8e2f-000000000002")};

// One hub record as the hub connection receives it: JSON, then the separator.
QJsonObject invocation(const QByteArray& record) {
    // A valid record ends in exactly one 0x1e separator; anything else yields an empty object,
    // whose missing target then fails the caller's comparisons.
    if (!record.endsWith('\x1e') || record.count('\x1e') != 1)
        return {};
    // The trailing separator is removed before the JSON is parsed.
    return QJsonDocument::fromJson(record.chopped(1)).object();
}

} // namespace

class RoomLinesTest : public QObject {
    Q_OBJECT

private slots:
    // Equal seeds and arguments must give identical records; a different seed must give different
    // ones.
    void theSameSeedMakesTheSameRecords() {
        const RoomLines a(7, kRoom, kPictures, 40);
        const RoomLines b(7, kRoom, kPictures, 40);
        const RoomLines other(8, kRoom, kPictures, 40);
        // The indices are spread far apart, up to 9999, to cover records deep in the sequence.
        for (const int i : {0, 1, 499, 9999}) {
            QCOMPARE(a.mixedRecord(i), b.mixedRecord(i));
            QCOMPARE(a.smileyRecord(i), b.smileyRecord(i));
            // Seed 8 must change every sampled mixed record, not just some of them.
            QVERIFY(a.mixedRecord(i) != other.mixedRecord(i));
        }
        QCOMPARE(a.personJson(39), b.personJson(39));
        // A record does not depend on which were made before it.
        QCOMPARE(RoomLines(7, kRoom, kPictures, 40).mixedRecord(9999), a.mixedRecord(9999));
    }

    void everyRecordIsOneTheClientTakes() {
        // Forty people are generated, and every record's sender must be one of them.
        const RoomLines lines(20261214, kRoom, kPictures, 40);
        QSet<QString> people;
        for (int i = 0; i < lines.people().size(); ++i) {
            const QJsonObject person = lines.personJson(i);
            QCOMPARE(person.value(QStringLiteral("id")).toString(), lines.people().at(i).id);
            QVERIFY(!QUuid(person.value(QStringLiteral("id")).toString()).isNull());
            QVERIFY(!person.value(QStringLiteral("name")).toString().isEmpty());
            // Guests have no rank, members one.
            QCOMPARE(person.value(QStringLiteral("rank")).isNull(),
                     person.value(QStringLiteral("mode")).toString() == QStringLiteral("GUEST"));
            people.insert(person.value(QStringLiteral("id")).toString());
        }
        // Forty distinct ids means that no two people share an id.
        QCOMPARE(people.size(), 40);

        QSet<QString> ids;
        // Every record must be a RoomMessage call whose first argument decodes as a ChatMessage in
        // this room, sent by a known person, and carrying either one of the room's pictures or
        // non-empty text.
        const auto check = [&](const QByteArray& record) {
            const QJsonObject call = invocation(record);
            QCOMPARE(call.value(QStringLiteral("target")).toString(), QStringLiteral("RoomMessage"));
            const auto line = ChatMessage::decode(call.value(QStringLiteral("arguments")).toArray().at(0));
            QVERIFY(line.has_value());
            QCOMPARE(line->roomId, kRoom);
            QVERIFY(people.contains(line->sender.id));
            QVERIFY(line->imageId ? kPictures.contains(*line->imageId) : !line->text.isEmpty());
            ids.insert(line->id);
        };
        for (int i = 0; i < 3000; ++i) {
            check(lines.mixedRecord(i));
            check(lines.smileyRecord(i));
        }
        // 3000 mixed plus 3000 smiley records give 6000 distinct ids, so no id repeats within or
        // across the two streams.
        QCOMPARE(ids.size(), 6000);

        // The clear record must be a ChatCleared call whose argument reads as a ChatClearedEvent.
        const QJsonObject cleared = invocation(lines.clearRecord(QStringLiteral("Basel")));
        QCOMPARE(cleared.value(QStringLiteral("target")).toString(), QStringLiteral("ChatCleared"));
        QVERIFY(decodeJson(JsonNode(cleared.value(QStringLiteral("arguments")).toArray().at(0)),
                           &ChatClearedEvent::read)
                    .has_value());
    }

    void theMixIsArabicEnglishSmileysAndAFewPictures() {
        const RoomLines lines(20261214, kRoom, kPictures, 40);
        QHash<LineKind, int> kinds;
        // 4000 lines are enough for the share windows below to hold for this seed.
        constexpr int n = 4000;
        for (int i = 0; i < n; ++i) {
            const LineKind kind = lines.mixedKind(i);
            ++kinds[kind];
            const QString text = lines.mixedLine(i).value(QStringLiteral("text")).toString();
            const bool picture = !lines.mixedLine(i).value(QStringLiteral("imageId")).isNull();
            // A line carries an imageId exactly when its kind is Picture.
            QCOMPARE(picture, kind == LineKind::Picture);
            if (kind == LineKind::Smileys)
                QVERIFY2(emojiClusters(text).size() >= 6, qPrintable(text));
        }
        const auto share = [&](LineKind kind) {
            return 100.0 * kinds.value(kind) / n;
        };
        // Each share must fall in a window a few percentage points wide, given as a percentage of
        // the 4000 lines.
        QVERIFY(share(LineKind::Arabic) > 30 && share(LineKind::Arabic) < 38);
        QVERIFY(share(LineKind::English) > 24 && share(LineKind::English) < 32);
        QVERIFY(share(LineKind::Mixed) > 13 && share(LineKind::Mixed) < 19);
        QVERIFY(share(LineKind::Smileys) > 17 && share(LineKind::Smileys) < 23);
        QVERIFY(share(LineKind::Picture) > 1 && share(LineKind::Picture) < 3);

        // Without pictures in the room, those lines become smiley-heavy ones.
        const RoomLines bare(20261214, kRoom, {}, 40);
        // With an empty picture list, no line is of kind Picture or carries an imageId.
        for (int i = 0; i < n; ++i) {
            QVERIFY(bare.mixedKind(i) != LineKind::Picture);
            QVERIFY(bare.mixedLine(i).value(QStringLiteral("imageId")).isNull());
        }
    }

    void arrivalsKeepTheRateWithoutLockingToAFrameClock() {
        const RoomLines lines(20261214, kRoom, kPictures, 40);
        QSet<int> phases; // the millisecond within a 60 Hz frame at which each line arrives
        for (int k = 0; k < 1000; ++k) {
            // Rate 20 spaces the arrivals 1000 / 20 = 50ms apart; each arrival may lag its slot by
            // less than one 60 Hz frame of 1000 / 60 ≈ 16.67ms.
            const double at = lines.arrivalMs(k, 20);
            QVERIFY(at >= k * 50.0 && at < k * 50.0 + 1000.0 / 60);
            // Arrival times depend on the seed and index only, not on the picture list.
            QCOMPARE(at, RoomLines(20261214, kRoom, {}, 40).arrivalMs(k, 20));
            phases.insert(static_cast<int>(std::fmod(at, 1000.0 / 60)));
        }
        // 17 distinct whole-millisecond phases, 0 through 16, means arrivals land across the whole
        // frame rather than at one fixed point in it.
        QCOMPARE(phases.size(), 17);
    }

    void smileyLinesAreHeavyInSmileys() {
        // A different seed from the other tests, checked over 500 lines.
        const RoomLines lines(3, kRoom, kPictures, 40);
        int sequences = 0;
        for (int i = 0; i < 500; ++i) {
            const QStringList clusters =
                emojiClusters(lines.smileyLine(i).value(QStringLiteral("text")).toString());
            // Each smiley line holds at least six emoji clusters.
            QVERIFY(clusters.size() >= 6);
            for (const QString& cluster : clusters)
                sequences += cluster.size() > 2 ? 1 : 0; // joined, toned, flags, keycaps
        }
        // More than 500 multi-unit clusters over 500 lines means more than one such sequence per
        // line on average.
        QVERIFY(sequences > 500);
    }
};

QTEST_GUILESS_MAIN(RoomLinesTest)
#include "tst_room_lines.moc"
