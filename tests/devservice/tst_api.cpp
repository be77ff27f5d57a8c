// SPDX-License-Identifier: MIT
#include "ServiceFixture.h"

using namespace tarnwick::devservice;
using namespace tarnwick::devservice::test;

namespace {

QString riyadhPath(const QString& rest = {}) {
    return QStringLiteral("/rooms/") + demo::rooms::riyadh.toString(QUuid::WithoutBraces) + rest;
}

} // namespace

class ApiTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ServiceFixture> f;

private slots:
    // A new fixture is built before every test function and destroyed after it, so joins, bans and
    // clock changes made by one test never reach the next one.
    void init() { f = std::make_unique<ServiceFixture>(); }
    void cleanup() { f.reset(); }

    // The first zone must be "featured", and its roomCount is checked against a count made
    // directly from the service's own room directory, so the expected number follows the demo data
    // rather than a fixed constant.
    void zonesAnswerTheDemoZonesWithTheirCounts() {
        const Answer answer = f->api("GET", QStringLiteral("/zones"));
        QCOMPARE(answer.status, 200);
        const QJsonArray zones = answer.value().toArray();
        QVERIFY(zones.size() >= 6);
        QCOMPARE(zones.first().toObject().value(QStringLiteral("id")).toString(), QStringLiteral("featured"));
        int featuredRooms = 0;
        for (const auto& room : f->service.core().directory.rooms())
            featuredRooms += room->featured ? 1 : 0;
        QCOMPARE(zones.first().toObject().value(QStringLiteral("roomCount")).toInt(), featuredRooms);
        for (const QJsonValue& zone : zones) {
            const QJsonObject record = zone.toObject();
            // Every zone record must carry all six keys; QVERIFY2 reports the missing key by name.
            for (const char* key : {"id", "nameEn", "nameAr", "icon", "roomCount", "onlineCount"})
                QVERIFY2(record.contains(QLatin1String(key)), key);
            // flagCode is required to be present as a string or an explicit null, so a record that
            // omits it entirely fails.
            QVERIFY(record.value(QStringLiteral("flagCode")).isString() ||
                    record.value(QStringLiteral("flagCode")).isNull());
        }
    }

    void roomLists_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("total");

        // The demo directory holds 12 rooms in all; every row with a status of 200 expects either
        // this total or a count for a filter.
        const int rooms = 12;
        QTest::newRow("first page") << "page=1&size=100" << 200 << "" << rooms << rooms;
        QTest::newRow("default size") << "" << 200 << "" << rooms << rooms;
        // With size 5, page 2 covers rooms 6 to 10 of 12, so 5 items come back while total stays
        // 12.
        QTest::newRow("second page of five") << "page=2&size=5" << 200 << "" << 5 << rooms;
        // Page 9 of size 5 would start after room 40, so no items are returned, yet total still
        // reports all 12 rooms and the status is still 200.
        QTest::newRow("past the end") << "page=9&size=5" << 200 << "" << 0 << rooms;
        QTest::newRow("featured zone") << "zone=featured" << 200 << "" << 3 << 3;
        QTest::newRow("one zone") << "zone=sa" << 200 << "" << 2 << 2;
        // The search is case-insensitive: upper-case "ENGLISH" still finds 2 rooms.
        QTest::newRow("search, any case") << "search=ENGLISH" << 200 << "" << 2 << 2;
        // Two words narrow the result to 1 room, so a room must match both words, not just one of
        // them.
        QTest::newRow("search, two words") << "search=english+CHAT" << 200 << "" << 1 << 1;
        // The term is sent percent-encoded, as it would appear in a URL query string.
        QTest::newRow("search in Arabic") << "search=%D8%B4%D8%B9%D8%B1" << 200 << "" << 1 << 1;
        QTest::newRow("unknown zone") << "zone=atlantis" << 404 << "ZONE_NOT_FOUND" << 0 << 0;
        // Size 0, a page that is not a number, and a size of 1000 are each rejected with 400
        // VALIDATION_FAILED instead of being clamped to a valid value.
        QTest::newRow("size zero") << "size=0" << 400 << "VALIDATION_FAILED" << 0 << 0;
        QTest::newRow("page not a number") << "page=two" << 400 << "VALIDATION_FAILED" << 0 << 0;
        QTest::newRow("size too large") << "size=1000" << 400 << "VALIDATION_FAILED" << 0 << 0;
    }
    void roomLists() {
        QFETCH(QString, query);
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(int, items);
        QFETCH(int, total);
        const Answer answer = f->api("GET", QStringLiteral("/rooms?") + query);
        QCOMPARE(answer.status, status);
        // Error rows check only the status and error code, because an error answer has no page
        // object to inspect.
        if (!code.isEmpty()) {
            QCOMPARE(answer.code(), code);
            return;
        }
        const QJsonObject page = answer.value().toObject();
        QCOMPARE(page.value(QStringLiteral("items")).toArray().size(), items);
        QCOMPARE(page.value(QStringLiteral("total")).toInt(), total);
        // totalPages must be at least 1 whenever total is above zero, even for the "past the end"
        // row, which has no items.
        QVERIFY(page.value(QStringLiteral("totalPages")).toInt() >= (total > 0 ? 1 : 0));
    }

    void featuredRoomsComeFirst() {
        const QJsonArray items = f->api("GET", QStringLiteral("/rooms?size=100"))
                                     .value()
                                     .toObject()
                                     .value(QStringLiteral("items"))
                                     .toArray();
        // The order rule is checked in a single pass: once a plain room has been seen, no featured
        // room may follow it.
        bool seenPlain = false;
        for (const QJsonValue& item : items) {
            const bool featured = item.toObject().value(QStringLiteral("isFeatured")).toBool();
            QVERIFY2(!(featured && seenPlain), "a featured room after a plain one");
            seenPlain = seenPlain || !featured;
        }
    }

    void envelopesCarryTheRequestId() {
        // /rooms answers with an envelope that holds "data" and "requestId", and that id must
        // match the x-request-id header.
        const Answer wrapped = f->api("GET", QStringLiteral("/rooms"));
        const QJsonObject body = wrapped.json().toObject();
        QVERIFY(body.contains(QStringLiteral("data")));
        QCOMPARE(body.value(QStringLiteral("requestId")).toString().toLatin1(),
                 wrapped.header("x-request-id"));
        // /zones answers with a bare array and no envelope, yet it still carries its own request
        // id, and that id differs from the first request's id.
        const Answer plain = f->api("GET", QStringLiteral("/zones"));
        QVERIFY(plain.json().isArray());
        QVERIFY(!plain.header("x-request-id").isEmpty());
        QVERIFY(plain.header("x-request-id") != wrapped.header("x-request-id"));
    }

    void errors_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("field");

        // All body-validation rows post to the Riyadh join endpoint, so each one fails on its body
        // rather than on routing.
        const QString join = riyadhPath(QStringLiteral("/join"));
        // The field "_" is expected where the whole body is rejected, as with cut-off JSON, an
        // array or an empty body, instead of one named field.
        QTest::newRow("malformed json")
            << QByteArray("POST") << join << QByteArray("{\"mode\":") << 400 << "VALIDATION_FAILED"
            << "_";
        QTest::newRow("array body") << QByteArray("POST") << join << QByteArray("[1,2]") << 400
                                    << "VALIDATION_FAILED"
                                    << "_";
        QTest::newRow("empty body") << QByteArray("POST") << join << QByteArray() << 400
                                    << "VALIDATION_FAILED"
                                    << "_";
        QTest::newRow("wrong type") << QByteArray("POST") << join
                                    << QByteArray("{\"mode\":\"GUEST\",\"username\":7}") << 400
                                    << "VALIDATION_FAILED"
                                    << "username";
        // The username is 300 bytes long, which is enough for the join endpoint to refuse it as
        // oversize.
        QTest::newRow("oversize name")
            << QByteArray("POST") << join
            << QByteArray("{\"mode\":\"GUEST\",\"username\":\"" + QByteArray(300, 'n') + "\"}") << 400
            << "VALIDATION_FAILED"
            << "username";
        // A room id that is not a UUID yields 404 ROOM_NOT_FOUND, not a validation error.
        QTest::newRow("room id not a uuid") << QByteArray("POST") << QStringLiteral("/rooms/123/join")
                                            << QByteArray("{}") << 404 << "ROOM_NOT_FOUND"
                                            << "";
        QTest::newRow("unknown room")
            << QByteArray("GET") << QStringLiteral("/rooms/00000000-0000-4000-8000-000000000000")
            << QByteArray() << 404 << "ROOM_NOT_FOUND"
            << "";
        QTest::newRow("unknown path")
            << QByteArray("GET") << QStringLiteral("/nothing/here") << QByteArray() << 404 << "NOT_FOUND"
            << "";
        QTest::newRow("wrong method")
            << QByteArray("DELETE") << QStringLiteral("/zones") << QByteArray() << 405 << "METHOD_NOT_ALLOWED"
            << "";
        // Reading participants with no room token gives 401 ROOM_SESSION_REQUIRED, which is not
        // the same as the generic NOT_FOUND for an unknown route.
        QTest::newRow("no token") << QByteArray("GET") << riyadhPath(QStringLiteral("/participants"))
                                  << QByteArray() << 401 << "ROOM_SESSION_REQUIRED"
                                  << "";
        QTest::newRow("knock id not a uuid")
            << QByteArray("GET") << riyadhPath(QStringLiteral("/knocks/xyz/status")) << QByteArray() << 404
            << "KNOCK_NOT_FOUND"
            << "";
    }
    void errors() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(QString, field);
        // request() is used here with the "/api/v1" prefix written out, because these rows need
        // bodies that are not JSON objects, such as an empty body, an array or cut-off text.
        const Answer answer = f->request(method, QStringLiteral("/api/v1") + path, body);
        QCOMPARE(answer.status, status);
        QCOMPARE(answer.code(), code);
        const QJsonObject envelope = answer.json().toObject();
        // Error envelopes must carry the same requestId as the x-request-id header, just like
        // successful ones.
        QCOMPARE(envelope.value(QStringLiteral("requestId")).toString().toLatin1(),
                 answer.header("x-request-id"));
        // An empty field means the row names no field, so the fields object is not checked.
        if (!field.isEmpty())
            QVERIFY(envelope.value(QStringLiteral("error"))
                        .toObject()
                        .value(QStringLiteral("fields"))
                        .toObject()
                        .contains(field));
    }

    void guestJoinAnswersAJoinResponse() {
        const QJsonObject joined = f->joinGuest(QStringLiteral("سلمى"));
        QVERIFY(!ServiceFixture::tokenOf(joined).isEmpty());
        QCOMPARE(joined.value(QStringLiteral("room")).toObject().value(QStringLiteral("id")).toString(),
                 demo::rooms::riyadh.toString(QUuid::WithoutBraces));
        const QJsonObject identity = joined.value(QStringLiteral("identity")).toObject();
        // The join echoes back the guest's name, GUEST mode and a null rank.
        QCOMPARE(identity.value(QStringLiteral("name")).toString(), QStringLiteral("سلمى"));
        QCOMPARE(identity.value(QStringLiteral("mode")).toString(), QStringLiteral("GUEST"));
        QVERIFY(identity.value(QStringLiteral("rank")).isNull());
        const auto expires =
            QDateTime::fromString(joined.value(QStringLiteral("expiresAt")).toString(), Qt::ISODateWithMs);
        // The fixture clock is never advanced in this test, so expiresAt must equal now plus the
        // configured session lifetime exactly, down to the millisecond that ISODateWithMs keeps.
        QCOMPARE(expires, f->clock.now().addMSecs(ServiceFixture::options().service.sessionLifetime.count()));

        const Answer list =
            f->api("GET", riyadhPath(QStringLiteral("/participants")), {}, ServiceFixture::tokenOf(joined));
        QCOMPARE(list.status, 200);
        // The guest must then appear in the participant list it fetched with its own token.
        bool found = false;
        for (const QJsonValue& p : list.value().toArray())
            found =
                found || p.toObject().value(QStringLiteral("id")).toString() == ServiceFixture::idOf(joined);
        QVERIFY(found);
    }

    void eachDeviceHasItsOwnAddress() {
        // Root credentials together with the room password let the staff token moderate the gate
        // room.
        const QJsonObject root{
            {"mode", "ROOT"}, {"username", "root"}, {"password", "rootpass1"}, {"roomPassword", "roompass1"}};
        const QString staff = ServiceFixture::tokenOf(f->joinAs(root, demo::rooms::gate));
        const QString gate = QStringLiteral("/rooms/") + demo::rooms::gate.toString(QUuid::WithoutBraces);
        // Each knock sends a fresh knockId and an explicit deviceId, and returns the knock id
        // together with the answer's error code so the test can check the outcome.
        const auto knock = [&](const QString& name, const QString& device) {
            const QString knockId = QUuid::createUuid().toString(QUuid::WithoutBraces);
            const Answer answer = f->api(
                "POST", gate + QStringLiteral("/join"),
                QJsonObject{
                    {"mode", "GUEST"}, {"username", name}, {"deviceId", device}, {"knockId", knockId}});
            return std::pair{knockId, answer.code()};
        };

        // A guest join at the gate room is held as ENTRY_PENDING, and that knock id is what the
        // ADDRESS-scoped ban targets.
        const auto [banned, pending] = knock(QStringLiteral("Pest"), QStringLiteral("pest-device"));
        QCOMPARE(pending, QStringLiteral("ENTRY_PENDING"));
        QCOMPARE(
            f->api("POST", gate + QStringLiteral("/knocks/%1/ban").arg(banned), {{"scope", "ADDRESS"}}, staff)
                .status,
            201);
        // The same device is kept out by its address, another one from the same computer is not.
        QCOMPARE(knock(QStringLiteral("Pest again"), QStringLiteral("pest-device")).second,
                 QStringLiteral("BANNED"));
        // A different deviceId sent from the same host is still pending, so the address ban covers
        // only the banned device.
        QCOMPARE(knock(QStringLiteral("Neighbour"), QStringLiteral("other-device")).second,
                 QStringLiteral("ENTRY_PENDING"));

        // The member "master" is the account used to read the participant info.
        const QString master = ServiceFixture::tokenOf(
            f->joinAs({{"mode", "MEMBER"}, {"username", "master"}, {"password", "masterpass1"}}));
        const QJsonObject guest = f->joinGuest(QStringLiteral("Seen"));
        const QJsonObject info =
            f->api("GET",
                   riyadhPath(QStringLiteral("/participants/%1/info").arg(ServiceFixture::idOf(guest))), {},
                   master)
                .value()
                .toObject();
        // The expected addressId comes from clientAddress applied to the device id "Seen-device"
        // and the loopback host, so it matches only if the guest joined with that device id from
        // this machine.
        QCOMPARE(info.value(QStringLiteral("addressId")).toString(),
                 clientAddress(QStringLiteral("Seen-device"), QStringLiteral("127.0.0.1")));
    }

    void statusChangeIsStoredAndRefused_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("answer");
        QTest::newRow("away") << "AWAY" << 204;
        QTest::newRow("on the phone") << "ON_PHONE" << 204;
        // Only the exact enum spellings are accepted: a lower-case "phone" is refused just like an
        // unknown value.
        QTest::newRow("local spelling") << "phone" << 400;
        QTest::newRow("unknown") << "DANCING" << 400;
    }
    void statusChangeIsStoredAndRefused() {
        QFETCH(QString, status);
        QFETCH(int, answer);
        const QJsonObject joined = f->joinGuest(QStringLiteral("Ali"));
        const QString token = ServiceFixture::tokenOf(joined);
        QCOMPARE(
            f->api("PUT", riyadhPath(QStringLiteral("/me/status")), QJsonObject{{"status", status}}, token)
                .status,
            answer);
        const QJsonArray list =
            f->api("GET", riyadhPath(QStringLiteral("/participants")), {}, token).value().toArray();
        // A refused change must leave the participant at AVAILABLE, while an accepted one must
        // show the new status in the list.
        for (const QJsonValue& p : list) {
            if (p.toObject().value(QStringLiteral("id")).toString() == ServiceFixture::idOf(joined))
                QCOMPARE(p.toObject().value(QStringLiteral("status")).toString(),
                         answer == 204 ? status : QStringLiteral("AVAILABLE"));
        }
    }

    void everyCatalogueEndpointIsRouted_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        // Every {id} is replaced with a syntactically valid UUID that names no record, so handlers
        // can answer with domain errors while the route itself still resolves.
        const QString other = QStringLiteral("00000000-0000-4000-8000-00000000000a");
        const QList<std::pair<QByteArray, QString>> endpoints{
            {"GET", "/participants"},
            {"PUT", "/me/status"},
            {"PUT", "/me/speaker"},
            {"GET", "/me/permissions"},
            {"PUT", "/me/password"},
            {"GET", "/participants/{id}/info"},
            {"POST", "/participants/{id}/mute"},
            {"DELETE", "/participants/{id}/mute"},
            {"POST", "/participants/{id}/kick"},
            {"POST", "/participants/{id}/warn"},
            {"POST", "/participants/{id}/ban"},
            {"GET", "/bans"},
            {"DELETE", "/bans/{id}"},
            {"GET", "/knocks"},
            {"GET", "/knocks/{id}/status"},
            {"DELETE", "/knocks/{id}"},
            {"POST", "/knocks/{id}/accept"},
            {"POST", "/knocks/{id}/reject"},
            {"POST", "/knocks/{id}/ban"},
            {"GET", "/lock"},
            {"PUT", "/lock"},
            {"GET", "/lock/allowed"},
            {"PUT", "/lock/allowed"},
            {"GET", "/accounts"},
            {"POST", "/accounts"},
            {"PUT", "/accounts/{id}"},
            {"DELETE", "/accounts/{id}"},
            {"PUT", "/accounts/{id}/rank"},
            {"PUT", "/accounts/{id}/password"},
            {"GET", "/accounts/permissions/catalogue"},
            {"PUT", "/room-password"},
            {"POST", "/broadcast"},
            {"POST", "/votes"},
            {"DELETE", "/votes/{id}"},
            {"POST", "/votes/{id}/ballots"},
            {"POST", "/votes/{id}/finish"},
            {"DELETE", "/chat"},
            {"DELETE", "/chat/messages/{id}"},
            {"GET", "/chat/images/{id}"},
            {"POST", "/voice/token"},
            {"POST", "/voice/permissions"},
            {"GET", "/voice/settings"},
            {"PUT", "/voice/settings"},
            {"POST", "/voice/mic"},
            {"DELETE", "/voice/mic"},
            {"POST", "/voice/hand"},
            {"DELETE", "/voice/hand"},
            {"POST", "/voice/participants/{id}/mic"},
            {"DELETE", "/voice/participants/{id}/mic"},
            {"DELETE", "/voice/participants/{id}/hand"},
            {"POST", "/voice/camera"},
            {"DELETE", "/voice/camera"},
            {"DELETE", "/voice/participants/{id}/camera"},
            {"GET", "/overview"},
            {"GET", "/settings"},
            {"PUT", "/settings"},
            {"GET", "/country-blocks"},
            {"POST", "/country-blocks"},
            {"DELETE", "/country-blocks/{id}"},
            {"GET", "/snapshots"},
            {"POST", "/snapshots"},
            {"POST", "/snapshots/{id}/restore"},
            {"GET", "/audit"},
            {"GET", "/moderators/reports"},
            {"POST", "/leave"},
        };
        for (const auto& [method, rest] : endpoints) {
            QString path = rest;
            path.replace(QStringLiteral("{id}"), other);
            // Each row is named by its method plus the path template, for example "DELETE
            // /bans/{id}", so a failure points straight at the catalogue entry.
            QTest::newRow(qPrintable(method + ' ' + rest)) << method << riyadhPath(path);
        }
    }
    void everyCatalogueEndpointIsRouted() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        const QJsonObject root{
            {"mode", "ROOT"}, {"username", "root"}, {"password", "rootpass1"}, {"roomPassword", "roompass1"}};
        // Root is used so that permission checks do not hide whether a route exists.
        const QString token = ServiceFixture::tokenOf(f->joinAs(root));
        const Answer answer =
            f->request(method, QStringLiteral("/api/v1") + path,
                       method == "GET" || method == "DELETE" ? QByteArray() : QByteArray("{}"), token);
        // Any answer other than the router's NOT_FOUND or METHOD_NOT_ALLOWED shows that the route
        // exists, including validation or not-found errors from the handler.
        QVERIFY2(answer.code() != QLatin1String("NOT_FOUND") &&
                     answer.code() != QLatin1String("METHOD_NOT_ALLOWED"),
                 answer.body.constData());
        // Server errors are tolerated only as VOICE_UNAVAILABLE; the body is printed on failure to
        // show the error.
        QVERIFY2(answer.status < 500 || answer.code() == QLatin1String("VOICE_UNAVAILABLE"),
                 answer.body.constData());
        QVERIFY(!answer.header("x-request-id").isEmpty());
    }

    void keepAliveCarriesPipelinedRequests() {
        // Both requests go out in one write on a single connection, and the second one asks for
        // room "x", which is not a valid room id.
        const QByteArray two =
            "GET /api/v1/zones HTTP/1.1\r\nHost: x\r\n\r\nGET /api/v1/rooms/x HTTP/1.1\r\nHost: x\r\n\r\n";
        const QByteArray answers = f->raw(two);
        // The answers must come back in request order, 200 for zones first, and then the 404 for
        // the unknown room, with exactly two status lines in total.
        QVERIFY(answers.startsWith("HTTP/1.1 200 OK"));
        QCOMPARE(answers.count("HTTP/1.1 "), 2);
        QVERIFY(answers.contains("HTTP/1.1 404 Not Found"));
    }

    void chunkedBodiesAreRead() {
        const QByteArray body = "{\"mode\":\"GUEST\",\"username\":\"Chunky\"}";
        // The chunk size is written in hex: this body is 36 bytes, so its chunk header is "24",
        // and a zero-size chunk ends the body.
        const QByteArray request =
            "POST /api/v1" + riyadhPath(QStringLiteral("/join")).toUtf8() +
            " HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n" +
            QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n0\r\n\r\n";
        const QByteArray answer = f->raw(request);
        // A 200 answer that echoes the name shows the body was put back together from its chunks
        // before the JSON was parsed.
        QVERIFY2(answer.startsWith("HTTP/1.1 200 OK"), answer.constData());
        QVERIFY(answer.contains("\"name\":\"Chunky\""));
    }
};

QTEST_GUILESS_MAIN(ApiTest)
#include "tst_api.moc"
