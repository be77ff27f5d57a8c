// SPDX-License-Identifier: MIT
#include "HomeFixture.h"
#include "devservice/launch/DevServiceProcess.h"

#include <QTest>

using namespace tarnwick;
using namespace std::chrono_literals;
using State = HomeScreenModel::ListState;

namespace {

// A cold service answers its first requests slowly on a busy machine.
constexpr int kAnswerWaitMs = 15000;

QUrl pictureOf(const HomeScreenModel& model, const QString& zoneId) {
    // zones() is not const, which is why the const model is cast. A zone that is not listed gives
    // an empty URL, so the comparison fails instead of the lookup crashing.
    ZoneListModel& zones = *const_cast<HomeScreenModel&>(model).zones();
    for (int row = 0; row < zones.rowCount(); ++row) {
        if (zones.index(row).data(ZoneListModel::ZoneIdRole).toString() == zoneId)
            return zones.index(row).data(ZoneListModel::PictureRole).toUrl();
    }
    return {};
}

} // namespace

/// The home screen's view-model against the real local service.
class HomeDevServiceTest : public QObject {
    Q_OBJECT

private slots:
    void loadsZonesAndRoomsFromTheService() {
        // The fixed seed is what gives the service the zones and rooms that the checks below name.
        const devservice::DevServiceProcess service({QStringLiteral("--seed"), QStringLiteral("7")});
        const QString origin = service.origin();
        // An empty origin means the service process never came up.
        QVERIFY2(!origin.isEmpty(), "the service did not start");
        test::HomeParts parts(QUrl(origin + QStringLiteral("/api/v1")));
        const auto model = parts.open(QLocale(QLocale::English, QLocale::UnitedStates));

        QTRY_COMPARE_WITH_TIMEOUT(model->zonesState(), State::Ready, kAnswerWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(model->roomsState(), State::Ready, kAnswerWaitMs);
        const QList<Zone>& zones = model->zones()->zones();
        // The featured pseudo-zone comes first, and the header shows its English name.
        QCOMPARE(zones.front().id, QStringLiteral("featured"));
        QCOMPARE(model->headerTitle(), zones.front().nameEn);
        // sa, eg and arab resolve to bundled flag SVGs. gulf and levant resolve to images served
        // under the service origin.
        QCOMPARE(pictureOf(*model, "sa"), QUrl(QStringLiteral("qrc:/tarnwick/flags/sa.svg")));
        QCOMPARE(pictureOf(*model, "eg"), QUrl(QStringLiteral("qrc:/tarnwick/flags/eg.svg")));
        QCOMPARE(pictureOf(*model, "gulf"), QUrl(origin + QStringLiteral("/media/zones/gulf.png")));
        QCOMPARE(pictureOf(*model, "levant"), QUrl(origin + QStringLiteral("/media/zones/levant.png")));
        QCOMPARE(pictureOf(*model, "arab"), QUrl(QStringLiteral("qrc:/tarnwick/flags/arab.svg")));

        // The featured pseudo-zone lists featured rooms only, the Riyadh room among them.
        const QList<Room>& featured = model->rooms()->rooms();
        QVERIFY(!featured.isEmpty());
        QVERIFY(std::ranges::all_of(featured, &Room::isFeatured));
        QVERIFY(std::ranges::any_of(
            featured, [](const Room& room) { return room.id == u"6f1c2a0e-4b7d-4c1a-9e2f-3a5b7c9d1e01"; }));

        // A search spans the zones.
        parts.preferences.setRoomSearch(QStringLiteral("English"));
        // The search waits on the manual clock. Advancing it by 300 ms lets the query go out.
        parts.time.advance(300ms);
        QTRY_COMPARE_WITH_TIMEOUT(model->dimmed(), false, kAnswerWaitMs);
        // A search drops the zone filter, which is why matching rooms can come from any zone.
        QCOMPARE(model->roomListParams(), (RoomListParams{std::nullopt, QStringLiteral("English")}));
        QVERIFY(std::ranges::any_of(model->rooms()->rooms(),
                                    [](const Room& room) { return room.title == u"English Chat"; }));
    }
};

QTEST_GUILESS_MAIN(HomeDevServiceTest)
#include "tst_home_devservice.moc"
