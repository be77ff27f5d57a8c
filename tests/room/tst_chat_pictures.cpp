// SPDX-License-Identifier: MIT
#include "RoomFixture.h"
#include "foundation/async/Deferred.h"
#include "room/session/RoomSessionStore.h"
#include "room/timeline/ChatPictures.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTest>

using namespace tarnwick;
using namespace tarnwick::test;
using namespace std::chrono_literals;

namespace {

// A 4-by-4 red image encoded as PNG in memory; decoded loads are checked for that 4-by-4 size.
QByteArray png() {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QString imageId(int n) {
    // The number is zero-padded to 12 digits, so imageId(7) ends in "000000000007" and distinct
    // numbers give distinct ids.
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

// A cache whose fetches wait until the test settles them.
struct Scripted {
    ManualScheduler time;
    RoomSessionStore session{time};
    // Fetches are kept in request order, so tests settle fetches[i] by index to answer the i-th
    // request.
    std::vector<std::pair<QString, Deferred<PictureBytes>>> fetches; // image id, pending answer
    // The fetcher ignores room and token and hands back an unsettled result, leaving each load in
    // progress until the test settles it.
    ChatPictureCache cache{session, [this](const QString&, const QString& id, const QString&) {
                               Deferred<PictureBytes> answer;
                               fetches.emplace_back(id, answer);
                               return answer.result();
                           }};

    // The join response expires 3,600,000 ms (an hour) after the scheduler's current time, so the
    // session stays valid through each test.
    Scripted() { session.enterRoom(joinResponse(time.now().count() + 3'600'000), 3); }
};

} // namespace

class ChatPicturesTest : public QObject {
    Q_OBJECT

private slots:
    void oneLoadPerPicture() {
        Scripted s;
        const auto first = s.cache.picture(kRoomId, imageId(1));
        const auto again = s.cache.picture(kRoomId, imageId(1));
        // A second request for the same image returns the same load object and starts no second
        // fetch.
        QCOMPARE(first, again);
        QCOMPARE(s.fetches.size(), std::size_t(1));
        QSignalSpy settled(first.get(), &PictureLoad::settled);
        s.fetches[0].second.settle(PictureBytes{png()});
        // QTRY waits because the settled answer may reach the load through the event loop.
        QTRY_COMPARE(settled.size(), 1);
        QCOMPARE(first->state(), PictureLoad::State::Loaded);
        QCOMPARE(first->image().size(), QSize(4, 4));
    }

    void aFailedLoadLeavesTheCache() {
        Scripted s;
        const auto load = s.cache.picture(kRoomId, imageId(1));
        QSignalSpy settled(load.get(), &PictureLoad::settled);
        s.fetches[0].second.settle(
            std::unexpected(AppError::make(ErrorKind::NotFound, QStringLiteral("gone"))));
        QTRY_COMPARE(settled.size(), 1);
        QCOMPARE(load->state(), PictureLoad::State::Failed);
        // A failed load is dropped from the cache, so the next request builds a new load and
        // fetches again.
        QVERIFY(!s.cache.holds(kRoomId, imageId(1)));
        // Shown again: tried again.
        QVERIFY(s.cache.picture(kRoomId, imageId(1)) != load);
        QCOMPARE(s.fetches.size(), std::size_t(2));
        // Bytes that are no picture fail the same way.
        QSignalSpy second(s.cache.picture(kRoomId, imageId(1)).get(), &PictureLoad::settled);
        // Bytes that do not decode as an image fail and are dropped just like a fetch error.
        s.fetches[1].second.settle(PictureBytes{"not a picture"});
        QTRY_COMPARE(second.size(), 1);
        QVERIFY(!s.cache.holds(kRoomId, imageId(1)));
    }

    void theFortyFirstEvictsTheFirst() {
        Scripted s;
        const auto first = s.cache.picture(kRoomId, imageId(1));
        // Ids 1 to 40 fill the cache; asking for id 1 again does not move it, so id 41 evicts id 1
        // as the oldest entry.
        for (int n = 2; n <= 40; ++n)
            s.cache.picture(kRoomId, imageId(n));
        // Use does not refresh a place.
        s.cache.picture(kRoomId, imageId(1));
        QCOMPARE(s.cache.size(), 40);
        s.cache.picture(kRoomId, imageId(41));
        QCOMPARE(s.cache.size(), 40);
        QVERIFY(!s.cache.holds(kRoomId, imageId(1)));
        QVERIFY(s.cache.holds(kRoomId, imageId(2)));
        // The evicted load still finishes for whoever holds it.
        QSignalSpy settled(first.get(), &PictureLoad::settled);
        // fetches[0] is id 1's request; eviction drops only the cache's hold, so the settled bytes
        // still reach the load.
        s.fetches[0].second.settle(PictureBytes{png()});
        QTRY_COMPARE(settled.size(), 1);
        QCOMPARE(first->state(), PictureLoad::State::Loaded);
    }

    void noSessionFailsAtOnce() {
        ManualScheduler time;
        RoomSessionStore session(time);
        int fetched = 0;
        ChatPictureCache cache(session, [&fetched](const QString&, const QString&, const QString&) {
            ++fetched;
            return Deferred<PictureBytes>().result();
        });
        // No room was entered, so the load fails before the fetcher is called and is not kept in
        // the cache.
        const auto load = cache.picture(kRoomId, imageId(1));
        QCOMPARE(load->state(), PictureLoad::State::Failed);
        QCOMPARE(fetched, 0);
        QCOMPARE(cache.size(), 0);
    }

    void fetchSendsTheRoomTokenAndReadsTheBytes() {
        HttpParts parts;
        const QString route = QStringLiteral("GET /rooms/%1/chat/images/%2").arg(kRoomId, imageId(7));
        parts.server.enqueue(
            route, ScriptedReply{.status = 200, .body = png(), .headers = {{"Content-Type", "image/png"}}});
        // The route is queued twice: the first request gets the PNG and the second gets a 404.
        parts.server.enqueue(route, ScriptedReply{.status = 404, .body = "{}", .headers = {}});
        RoomSessionStore session(parts.time);
        session.enterRoom(joinResponse(parts.time.now().count() + 3'600'000), 3);
        ChatPictureCache cache(session,
                               [&parts](const QString& room, const QString& id, const QString& token) {
                                   return fetchChatPicture(parts.http, parts.time, room, id, token);
                               });
        const auto load = cache.picture(kRoomId, imageId(7));
        QTRY_VERIFY(load->state() != PictureLoad::State::Loading);
        QCOMPARE(load->state(), PictureLoad::State::Loaded);
        // The request carries the joined session's room token as a bearer Authorization header.
        QCOMPARE(parts.server.requests().back().header("Authorization"), QByteArray("Bearer room-token"));

        // A picture the service no longer has.
        cache.picture(kRoomId, imageId(7)); // still held: no request
        // Asking again while the picture is held sends nothing, so the route still counts one
        // request.
        QCOMPARE(parts.server.count(route), 1);
        // A second cache shares the session but not the entries, so it requests again and receives
        // the queued 404.
        ChatPictureCache otherWindow(session,
                                     [&parts](const QString& room, const QString& id, const QString& token) {
                                         return fetchChatPicture(parts.http, parts.time, room, id, token);
                                     });
        const auto other = otherWindow.picture(kRoomId, imageId(7));
        QTRY_VERIFY(other->state() != PictureLoad::State::Loading);
        QCOMPARE(other->state(), PictureLoad::State::Failed);
    }
};

// No painting or fonts are needed, so the tests run without a GUI.
QTEST_GUILESS_MAIN(ChatPicturesTest)
#include "tst_chat_pictures.moc"
