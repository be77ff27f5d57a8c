// SPDX-License-Identifier: MIT
#include "HomeFixture.h"
#include "TestHttpServer.h"

#include <QAbstractItemModelTester>
#include <QTest>

using namespace tarnwick;
using namespace std::chrono_literals;
using test::ScriptedReply;
using State = HomeScreenModel::ListState;

namespace {

// Drives HomeScreenModel through test::HomeParts against a scripted local server, checking which
// requests it sends and what its states, texts and list models report through searches,
// favourites, language changes, failures, cache patches and window visibility. Fixture scripts
// both routes in its constructor. open() builds the model, attaches a QAbstractItemModelTester to
// each list model, and waits until two fetches are recorded in parts.fetched. Tests then act
// through parts (preferences, favourites, translator, cache) and read the model back. Time moves
// only through parts.time, so debounce and refetch intervals are stepped to the millisecond, not
// waited for.
const QString kZones = QStringLiteral("GET /zones");
const QString kRooms = QStringLiteral("GET /rooms");

// The featured zone comes first, so it is the one the screen opens on; eg has nobody online.
QJsonArray demoZones() {
    return QJsonArray{test::zoneJson("featured", "Featured", "مميزة", 2, 40),
                      test::zoneJson("sa", "Saudi Arabia", "السعودية", 3, 12),
                      test::zoneJson("eg", "Egypt", "مصر", 2, 0)};
}

// Room 2 is given no online count; rooms 1 and 3 have 5 and 1.
QJsonArray threeRooms() {
    return QJsonArray{test::roomJson(1, "Riyadh Nights", 5), test::roomJson(2, "Cairo Coffee"),
                      test::roomJson(3, "Poetry", 1)};
}

/// The service on a local server and the screen's view-model against it.
struct Fixture {
    // The server is declared before parts because parts reads server.baseUrl() in its initializer,
    // and members are built in declaration order.
    test::TestHttpServer server;
    test::HomeParts parts{server.baseUrl()};
    std::unique_ptr<HomeScreenModel> model;
    // Every change of the two list models is checked against the model rules as it happens.
    std::unique_ptr<QAbstractItemModelTester> zonesTester;
    std::unique_ptr<QAbstractItemModelTester> roomsTester;

    // Answers are scripted before open() so the first fetches find them; a test may script a route
    // again later to replace its answer.
    explicit Fixture(const QJsonArray& zones = demoZones(), const QJsonArray& rooms = threeRooms()) {
        server.answer(kZones, ScriptedReply::json(200, zones));
        server.answer(kRooms, ScriptedReply::json(200, test::roomPage(rooms)));
    }

    /// Opens the screen and waits for both lists.
    void open(const QLocale& locale = QLocale::c()) {
        model = parts.open(locale);
        zonesTester = std::make_unique<QAbstractItemModelTester>(
            model->zones(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        roomsTester = std::make_unique<QAbstractItemModelTester>(
            model->rooms(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Two fetches: the zones list and the first room list. waitFetches expects exactly the
        // given total, so an extra fetch also fails the wait.
        waitFetches(2);
    }
    void waitFetches(int total) const { QTRY_COMPARE(parts.fetched.size(), total); }

    // The log is read newest first, so this is the query of the latest rooms request; with none
    // sent it returns an empty map.
    QMap<QString, QString> lastRoomQuery() const {
        for (auto it = server.requests().rbegin(); it != server.requests().rend(); ++it) {
            if (it->route() == kRooms)
                return test::queryOf(it->query);
        }
        return {};
    }

    // Ids in the room model's row order, which the favourites test checks against the service's
    // order.
    QStringList shownRoomIds() const {
        QStringList ids;
        for (const Room& room : model->rooms()->rooms())
            ids << room.id;
        return ids;
    }
};

} // namespace

class HomeScreenModelTest : public QObject {
    Q_OBJECT

private slots:
    void typingQuicklySendsOneSearch() {
        Fixture f;
        f.open();
        QCOMPARE(f.server.count(kRooms), 1);
        // The opening room query asks for the featured zone, page 1, 100 per page, and carries no
        // search.
        QCOMPARE(f.lastRoomQuery(),
                 (QMap<QString, QString>{{"zone", "featured"}, {"page", "1"}, {"size", "100"}}));

        // Each change restarts a 300 ms wait. After 120, 120 and 299 ms, the last change is still
        // 1 ms short, so no search has gone out and the params still hold an empty search.
        f.parts.preferences.setRoomSearch(QStringLiteral("a"));
        f.parts.time.advance(120ms);
        f.parts.preferences.setRoomSearch(QStringLiteral("ab"));
        f.parts.time.advance(120ms);
        f.parts.preferences.setRoomSearch(QStringLiteral(" abc "));
        f.parts.time.advance(299ms);
        QCOMPARE(f.model->roomListParams().search, QString());
        QCOMPARE(f.server.count(kRooms), 1);

        // The 300th millisecond since the last change sends one search with the text trimmed to
        // "abc"; while searching the query drops the zone. Three fetches are zones, the first
        // rooms and this one.
        f.parts.time.advance(1ms);
        f.waitFetches(3);
        QCOMPARE(f.server.count(kRooms), 2);
        QCOMPARE(f.lastRoomQuery(),
                 (QMap<QString, QString>{{"search", "abc"}, {"page", "1"}, {"size", "100"}}));
        QCOMPARE(f.model->headerTitle(), QStringLiteral("Search results"));

        // Spaces around the same word change nothing.
        f.parts.preferences.setRoomSearch(QStringLiteral("abc"));
        f.parts.time.advance(300ms);
        QCOMPARE(f.server.count(kRooms), 2);
    }

    void favouritesFilterTheAnswerInItsOrder() {
        Fixture f;
        f.open();
        // Stars are kept in the order given: 3, then 9, which the service will not return, then 1
        // through the model.
        f.parts.favorites.toggle(test::roomId(3));
        f.parts.favorites.toggle(test::roomId(9)); // gone from the service: never matches
        f.model->toggleFavourite(test::roomId(1));
        QCOMPARE(f.parts.favorites.roomIds(),
                 (QStringList{test::roomId(3), test::roomId(9), test::roomId(1)}));

        // Favourites mode hides the sidebar and fetches rooms with neither zone nor search, then
        // keeps only the starred ones in the answer's order: 1 before 3, not the star order 3, 1;
        // 9 never matches.
        f.parts.preferences.setFavoritesMode(true);
        QVERIFY(!f.model->sidebarVisible());
        f.waitFetches(3);
        QCOMPARE(f.lastRoomQuery(), (QMap<QString, QString>{{"page", "1"}, {"size", "100"}}));
        QCOMPARE(f.shownRoomIds(), (QStringList{test::roomId(1), test::roomId(3)}));
        QCOMPARE(f.model->roomCountText(), QStringLiteral("2 Rooms"));
        const QModelIndex first = f.model->rooms()->index(0);
        QVERIFY(first.data(RoomListModel::FavouriteRole).toBool());

        // Un-starring shows at once, without asking the service.
        f.model->toggleFavourite(test::roomId(1));
        QCOMPARE(f.shownRoomIds(), QStringList{test::roomId(3)});
        QCOMPARE(f.server.count(kRooms), 2);

        // Back to the zone: all its rooms again.
        f.parts.preferences.setFavoritesMode(false);
        // The zone's three rooms are back with no wait for a fetch in between.
        QCOMPARE(f.shownRoomIds().size(), 3);
    }

    void headerAndEmptyTextFollowModeAndLanguage_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("emptyText");
        // Each row gives a mode for the test to set up, the language, and the header title and
        // empty text expected. "unknown" selects a zone id not in the list, which leaves an empty
        // title; "favourites+search" sets both, and favourites decides the texts.
        QTest::newRow("zone en") << "zone"
                                 << "en"
                                 << "Featured"
                                 << "No rooms found.";
        QTest::newRow("zone ar") << "zone"
                                 << "ar"
                                 << "مميزة"
                                 << "لم يُعثر على غرف.";
        QTest::newRow("unknown zone") << "unknown"
                                      << "en"
                                      << ""
                                      << "No rooms found.";
        QTest::newRow("search en") << "search"
                                   << "en"
                                   << "Search results"
                                   << "No rooms match your search.";
        QTest::newRow("search ar") << "search"
                                   << "ar"
                                   << "نتائج البحث"
                                   << "لا توجد غرف تطابق بحثك.";
        QTest::newRow("favourites en") << "favourites"
                                       << "en"
                                       << "Favourites"
                                       << "No favourited rooms yet. Tap ★ on any room to save it.";
        QTest::newRow("favourites ar") << "favourites"
                                       << "ar"
                                       << "المفضلة"
                                       << "لا توجد غرف مفضلة بعد. اضغط ★ على أي غرفة لحفظها.";
        QTest::newRow("favourites while searching")
            << "favourites+search"
            << "en"
            << "Favourites"
            << "No favourited rooms yet. Tap ★ on any room to save it.";
    }
    void headerAndEmptyTextFollowModeAndLanguage() {
        QFETCH(QString, mode);
        QFETCH(QString, language);
        QFETCH(QString, title);
        QFETCH(QString, emptyText);
        // No rooms at all, so every mode ends in the Empty state and shows its empty text.
        Fixture f(demoZones(), {});
        f.open();
        if (mode == u"unknown")
            f.model->selectZone(QStringLiteral("atlantis"));
        if (mode.contains(u"search")) {
            f.parts.preferences.setRoomSearch(QStringLiteral("zz"));
            f.parts.time.advance(300ms);
        }
        if (mode.startsWith(u"favourites"))
            f.parts.preferences.setFavoritesMode(true);
        // "zone" waits for the two opening fetches; every other mode also waits for the fetch it
        // caused.
        f.waitFetches(mode == u"zone" ? 2 : 3);
        // The language changes after the fetches, so the texts must follow it without another
        // request.
        f.parts.translator.setLanguage(*languageFromCode(language));

        QCOMPARE(f.model->roomsState(), State::Empty);
        QCOMPARE(f.model->headerTitle(), title);
        QCOMPARE(f.model->emptyText(), emptyText);
        // The sidebar is hidden exactly in the favourites modes.
        QCOMPARE(f.model->sidebarVisible(), !mode.startsWith(u"favourites"));
    }

    void failedLoadsShowTheirErrorUntilRetried() {
        Fixture f;
        // A zone with an empty id, and a room list the service does not know.
        f.server.answer(kZones, ScriptedReply::json(200, QJsonArray{test::zoneJson("", "X", "X", 1, 1)}));
        f.server.answer(
            kRooms, ScriptedReply::json(404, QJsonObject{{"error", QJsonObject{{"code", "ZONE_NOT_FOUND"}}},
                                                         {"requestId", "req-7"}}));
        // parts.open() is called directly, not f.open(), so the Loading states can be seen before
        // any answer and no fetch count is awaited.
        f.model = f.parts.open();
        QCOMPARE(f.model->zonesState(), State::Loading);
        QCOMPARE(f.model->roomsState(), State::Loading);
        QTRY_COMPARE(f.model->zonesState(), State::Failed);
        QTRY_COMPARE(f.model->roomsState(), State::Failed);
        QCOMPARE(f.model->zonesError().kind, ErrorKind::Validation);
        QVERIFY(f.model->zonesError().fieldErrors.contains(QStringLiteral("0.id")));
        // The room error takes its code from the body's error.code and its trace id from
        // requestId.
        QCOMPARE(f.model->roomsError().code, QStringLiteral("ZONE_NOT_FOUND"));
        QCOMPARE(f.model->roomsError().traceId, QStringLiteral("req-7"));
        QVERIFY(f.model->roomCountText().isEmpty());
        // Neither is retryable: one request each.
        QCOMPARE(f.server.count(kRooms), 1);

        // The route is scripted again before the retry, so the retried request gets the good page.
        f.server.answer(kRooms, ScriptedReply::json(200, test::roomPage(threeRooms())));
        f.model->retryRooms();
        QTRY_COMPARE(f.model->roomsState(), State::Ready);
        QCOMPARE(f.model->roomCountText(), QStringLiteral("3 Rooms"));
    }

    // A record that does not decode fails its query with the field's path; nothing of it shows.
    void malformedAnswerFailsWithItsFieldPath_data() {
        // Each row says which list gets the bad answer, the answer itself, and the field path the
        // validation error must name. Paths index arrays by position; room records sit under
        // "items.", and the page's own fields are top-level, as "total".
        QTest::addColumn<bool>("zones");
        QTest::addColumn<QJsonValue>("answer");
        QTest::addColumn<QString>("field");
        QJsonObject noId = test::zoneJson("eg", "Egypt", "مصر", 2, 0);
        noId.remove("id");
        QJsonObject textCount = test::zoneJson("sa", "Saudi Arabia", "السعودية", 3, 12);
        textCount.insert("roomCount", "3");
        // The fourth argument is the capacity, as the expected path items.1.capacity shows; 0 is
        // refused.
        QJsonObject full = test::roomJson(2, "Cairo Coffee", 3, 0);
        QJsonObject badId = test::roomJson(1, "Riyadh Nights");
        badId.insert("id", "room-1");
        QJsonObject noTotal = test::roomPage(threeRooms());
        noTotal.remove("total");
        const QJsonObject sa = test::zoneJson("sa", "Saudi Arabia", "السعودية", 3, 12);
        QTest::newRow("zone missing id") << true << QJsonValue(QJsonArray{sa, noId}) << "1.id";
        QTest::newRow("zone count as text") << true << QJsonValue(QJsonArray{textCount}) << "0.roomCount";
        QTest::newRow("room with capacity 0")
            << false << QJsonValue(test::roomPage({test::roomJson(1, "Riyadh Nights"), full}))
            << "items.1.capacity";
        QTest::newRow("room id not a UUID") << false << QJsonValue(test::roomPage({badId})) << "items.0.id";
        QTest::newRow("page without total") << false << QJsonValue(noTotal) << "total";
    }
    void malformedAnswerFailsWithItsFieldPath() {
        QFETCH(bool, zones);
        QFETCH(QJsonValue, answer);
        QFETCH(QString, field);
        Fixture f;
        // Only one route gets the bad answer; the other keeps the fixture's good one, which is why
        // the other list still reaches Ready.
        f.server.answer(zones ? kZones : kRooms, ScriptedReply::json(200, answer));
        f.model = f.parts.open();
        QTRY_COMPARE(zones ? f.model->zonesState() : f.model->roomsState(), State::Failed);
        const AppError error = zones ? f.model->zonesError() : f.model->roomsError();
        QCOMPARE(error.kind, ErrorKind::Validation);
        QVERIFY2(error.fieldErrors.contains(field), qPrintable(error.fieldErrors.keys().join(u' ')));
        QCOMPARE(f.server.count(zones ? kZones : kRooms), 1); // not retried
        // With zones failed there are no rows, the footer counts 0 users and the header title is
        // empty, yet the rooms still load.
        if (zones) {
            QCOMPARE(f.model->zones()->rowCount(), 0);
            QCOMPARE(f.model->footerUsersText(), QStringLiteral("0 Users"));
            QCOMPARE(f.model->headerTitle(), QString());
            QTRY_COMPARE(f.model->roomsState(), State::Ready);
        } else {
            QCOMPARE(f.model->rooms()->rowCount(), 0);
            QVERIFY(f.model->roomCountText().isEmpty());
            QTRY_COMPARE(f.model->zonesState(), State::Ready);
        }
    }

    void failedBackgroundRefetchKeepsTheList_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonValue>("answer");
        QTest::addColumn<int>("kind");
        QTest::newRow("not found") << 404 << QJsonValue(QJsonObject{}) << int(ErrorKind::NotFound);
        QTest::newRow("room with capacity 0")
            << 200 << QJsonValue(test::roomPage({test::roomJson(1, "Riyadh Nights", 5, 0)}))
            << int(ErrorKind::Validation);
    }
    void failedBackgroundRefetchKeepsTheList() {
        QFETCH(int, status);
        QFETCH(QJsonValue, answer);
        QFETCH(int, kind);
        Fixture f;
        f.open();
        // The list shown before the refetch, kept to compare against after the refetch fails.
        const QList<Room> shown = f.model->rooms()->rooms();
        f.server.answer(kRooms, ScriptedReply::json(status, answer));
        // 30 s is the refetch interval, so this starts one background refetch of both lists.
        f.parts.time.advance(30000ms);
        // The failure is recorded as the room error, but the state stays Ready and the previous
        // rows, count text and full opacity remain.
        QTRY_COMPARE(f.model->roomsError().kind, ErrorKind(kind));
        QCOMPARE(f.model->roomsState(), State::Ready);
        QCOMPARE(f.model->rooms()->rooms(), shown);
        QCOMPARE(f.model->roomCountText(), QStringLiteral("3 Rooms"));
        QVERIFY(!f.model->dimmed());
    }

    // Live events patch the held records; the screen follows without asking the service.
    void patchedRecordsReachTheScreen() {
        Fixture f;
        f.open();
        const auto requests = f.server.requests().size();
        // Patching the cached page under the key of the current room params changes the rows
        // directly; the call returns true here.
        QVERIFY(f.parts.cache.setQueryData<Page<Room>>(roomListKey(f.model->roomListParams()),
                                                       [](const Page<Room>& held) {
                                                           Page<Room> page = held;
                                                           page.items[1].onlineCount = 42;
                                                           return page;
                                                       }));
        // Row 1 is room 2 with its online count patched to 42; the tooltip joins it to the room's
        // capacity, here 50.
        QCOMPARE(f.model->rooms()->index(1).data(RoomListModel::OnlineTextRole).toString(),
                 QStringLiteral("42"));
        QCOMPARE(f.model->rooms()->index(1).data(RoomListModel::OnlineTooltipRole).toString(),
                 QStringLiteral("42 / 50"));

        // zones[2] is eg, patched from 0 to 30 online. The footer then reads 42: sa's 12 plus eg's
        // 30, with featured's 40 left out.
        QVERIFY(f.parts.cache.setQueryData<QList<Zone>>(zonesKey(), [](const QList<Zone>& held) {
            QList<Zone> zones = held;
            zones[2].onlineCount = 30;
            return zones;
        }));
        QCOMPARE(f.model->footerUsersText(), QStringLiteral("42 Users"));
        QVERIFY(f.model->anyoneOnline());
        // Both patches reach the screen without any request to the service.
        QCOMPARE(f.server.requests().size(), requests);
    }

    void previousListIsDimmedWhileNewParametersLoad() {
        Fixture f;
        f.open();
        // The new zone's answer is held by the server, so the switch can be observed before the
        // rooms arrive.
        f.server.answer(kRooms, ScriptedReply::json(200, test::roomPage({test::roomJson(4, "Alexandria")})));
        f.server.hold(kRooms);
        // Selection and header follow at once, while the old three rooms stay on show, dimmed, in
        // the Ready state.
        f.model->selectZone(QStringLiteral("eg"));
        QCOMPARE(f.model->selectedZoneId(), QStringLiteral("eg"));
        QVERIFY(f.model->dimmed());
        QCOMPARE(f.model->roomsState(), State::Ready);
        QCOMPARE(f.shownRoomIds().size(), 3);
        QCOMPARE(f.model->headerTitle(), QStringLiteral("Egypt"));

        // Release only after the server holds the request, or there would be nothing to let go.
        QTRY_COMPARE(f.server.heldCount(), 1);
        f.server.release();
        f.waitFetches(3);
        QVERIFY(!f.model->dimmed());
        QCOMPARE(f.shownRoomIds(), QStringList{test::roomId(4)});
        QCOMPARE(f.lastRoomQuery().value(QStringLiteral("zone")), QStringLiteral("eg"));
    }

    void refetchEvery30SecondsOnlyWhileOnScreen() {
        Fixture f;
        f.open();
        // One millisecond short of the 30 s interval, still only the two opening requests.
        f.parts.time.advance(29999ms);
        QCOMPARE(f.server.count(kZones) + f.server.count(kRooms), 2);
        // At exactly 30 s both lists are fetched again: two requests each.
        f.parts.time.advance(1ms);
        f.waitFetches(4);
        QCOMPARE(f.server.count(kZones), 2);
        QCOMPARE(f.server.count(kRooms), 2);

        // While the window is hidden, four intervals pass without a single request; processEvents
        // lets any queued request go out before the count.
        f.parts.cache.setWindowVisible(false);
        f.parts.time.advance(120000ms);
        QCoreApplication::processEvents();
        QCOMPARE(f.server.count(kZones) + f.server.count(kRooms), 4);

        // Visible again, one more interval brings one more fetch of each list.
        f.parts.cache.setWindowVisible(true);
        f.parts.time.advance(30000ms);
        f.waitFetches(6);
        QCOMPARE(f.server.count(kZones), 3);
        QCOMPARE(f.server.count(kRooms), 3);
    }

    // Separators on the users total and the zones' online counts only; room counts stay plain.
    void footerCountsRealZonesWithTheLocalesSeparators_data() {
        // Each row gives a locale with the footer users text and sa's online text expected in it.
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("users");
        QTest::addColumn<QString>("zoneOnline");
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates) << "1,234,567 Users"
                                 << "1,234,000";
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << "1.234.567 Users"
                                << "1.234.000";
    }
    void footerCountsRealZonesWithTheLocalesSeparators() {
        QFETCH(QLocale, locale);
        QFETCH(QString, users);
        QFETCH(QString, zoneOnline);
        // Featured's 9 rooms and 999999 online are left out of the footer: users are 1234000 plus
        // 567, 1234567; rooms are 1203 plus 2, 1205, printed without separators.
        Fixture f(QJsonArray{test::zoneJson("featured", "Featured", "مميزة", 9, 999999),
                             test::zoneJson("sa", "Saudi Arabia", "السعودية", 1203, 1234000),
                             test::zoneJson("eg", "Egypt", "مصر", 2, 567)});
        f.open(locale);
        QCOMPARE(f.model->footerUsersText(), users);
        QCOMPARE(f.model->footerRoomsText(), QStringLiteral("1205 Rooms"));
        QCOMPARE(f.model->zones()->index(1).data(ZoneListModel::RoomsTextRole).toString(),
                 QStringLiteral("1203 Rooms"));
        QVERIFY(f.model->anyoneOnline());
        QCOMPARE(f.model->zones()->index(1).data(ZoneListModel::OnlineTextRole).toString(), zoneOnline);
    }

    // Featured has 40 online and eg none; with featured left out, nobody counts as online and the
    // dot stays grey.
    void onlyTheFeaturedZoneOnlineLeavesTheDotGrey() {
        Fixture f(QJsonArray{test::zoneJson("featured", "Featured", "مميزة", 2, 40),
                             test::zoneJson("eg", "Egypt", "مصر", 2, 0)});
        f.open();
        QVERIFY(!f.model->anyoneOnline());
        QCOMPARE(f.model->footerUsersText(), QStringLiteral("0 Users"));
        QCOMPARE(f.model->footerRoomsText(), QStringLiteral("2 Rooms"));
    }

    void failedPictureFallsBackForThatAddressOnly() {
        QJsonObject gulf = test::zoneJson("gulf", "Gulf", "الخليج", 1, 1);
        gulf.insert("flagCode", QJsonValue::Null);
        // A relative picture path, resolved against the server's base URL, as the comparison on
        // the first row shows.
        gulf.insert("imageUrl", "/media/zones/gulf.png");
        Fixture f(QJsonArray{gulf, test::zoneJson("sa", "Saudi Arabia", "السعودية", 3, 1)});
        f.open();
        const auto picture = [&f](int row) {
            return f.model->zones()->index(row).data(ZoneListModel::PictureRole).toUrl();
        };
        QUrl origin = f.server.baseUrl();
        origin.setPath(QStringLiteral("/media/zones/gulf.png"));
        QCOMPARE(picture(0), origin);
        QCOMPARE(picture(1), QUrl(QStringLiteral("qrc:/tarnwick/flags/sa.svg")));

        // The failure is tied to that address: row 0 loses its picture and falls back to the globe
        // text, while row 1's flag is untouched.
        f.model->pictureFailed(origin);
        QCOMPARE(picture(0), QUrl());
        QCOMPARE(f.model->zones()->index(0).data(ZoneListModel::FallbackTextRole).toString(),
                 QStringLiteral("🌍"));
        QCOMPARE(picture(1), QUrl(QStringLiteral("qrc:/tarnwick/flags/sa.svg")));
        // The memory is the window's: a new showing of the screen does not try again.
        const auto again = f.parts.open();
        QTRY_COMPARE(again->zonesState(), State::Ready);
        QCOMPARE(again->zones()->index(0).data(ZoneListModel::PictureRole).toUrl(), QUrl());
    }
};

QTEST_GUILESS_MAIN(HomeScreenModelTest)
#include "tst_home_screen_model.moc"
