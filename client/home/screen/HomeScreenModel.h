// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/errors/AppError.h"
#include "foundation/query/QueryObserver.h"
#include "home/queries/RoomQueries.h"
#include "home/screen/RoomListModel.h"
#include "home/screen/ZoneListModel.h"
#include "home/search/SearchDebounce.h"

#include <QLocale>
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace tarnwick {

class FavoritesStore;
class HttpClient;
class PictureFailures;
class QueryCache;
class Scheduler;
class Translator;
class UiPreferences;

/// What a home screen works with; the window gives its own, tests their fakes.
struct HomeScreenDependencies {
    QueryCache& cache;
    HttpClient& http;
    Scheduler& scheduler;
    const Translator& translator;
    UiPreferences& preferences;
    FavoritesStore& favorites;
    PictureFailures& pictureFailures;
    QUrl apiBase;
    QLocale locale;
    /// Starts joining a room (id, title).
    std::function<void(const QString&, const QString&)> join;
};

/// The room directory's view-model: the zones of the sidebar, the rooms of the selected zone, of
/// a search or of the favourites, the header, and the totals of the footer. One per shown screen;
/// the selected zone starts at "featured" each time.
class HomeScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by Home.createScreen")
    Q_PROPERTY(tarnwick::ZoneListModel* zones READ zones CONSTANT)
    Q_PROPERTY(tarnwick::RoomListModel* rooms READ rooms CONSTANT)
    Q_PROPERTY(QString selectedZoneId READ selectedZoneId NOTIFY changed)
    /// The sidebar shows only outside the favourites view.
    Q_PROPERTY(bool sidebarVisible READ sidebarVisible NOTIFY changed)
    Q_PROPERTY(ListState zonesState READ zonesState NOTIFY changed)
    Q_PROPERTY(tarnwick::AppError zonesError READ zonesError NOTIFY changed)
    Q_PROPERTY(ListState roomsState READ roomsState NOTIFY changed)
    Q_PROPERTY(tarnwick::AppError roomsError READ roomsError NOTIFY changed)
    /// "Favourites", "Search results" or the selected zone's name; empty hides the header.
    Q_PROPERTY(QString headerTitle READ headerTitle NOTIFY changed)
    /// "{count} Rooms" for the rooms shown, once the list has loaded; empty before.
    Q_PROPERTY(QString roomCountText READ roomCountText NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    /// The list shows the previous answer while one for new parameters loads.
    Q_PROPERTY(bool dimmed READ dimmed NOTIFY changed)
    Q_PROPERTY(bool anyoneOnline READ anyoneOnline NOTIFY changed)
    Q_PROPERTY(QString footerUsersText READ footerUsersText NOTIFY changed)
    Q_PROPERTY(QString footerRoomsText READ footerRoomsText NOTIFY changed)

public:
    /// Failed: loading failed with nothing to show. Empty: loaded, nothing to list.
    enum class ListState { Loading, Failed, Empty, Ready };
    Q_ENUM(ListState)

    explicit HomeScreenModel(HomeScreenDependencies dependencies, QObject* parent = nullptr);

    ZoneListModel* zones() { return &m_zones; }
    RoomListModel* rooms() { return &m_rooms; }
    const QString& selectedZoneId() const { return m_selectedZone; }
    bool sidebarVisible() const;
    ListState zonesState() const;
    AppError zonesError() const { return m_zonesQuery.errorValue(); }
    ListState roomsState() const;
    AppError roomsError() const { return m_roomsQuery.errorValue(); }
    QString headerTitle() const;
    QString roomCountText() const;
    QString emptyText() const;
    bool dimmed() const { return m_roomsQuery.isPlaceholder(); }
    bool anyoneOnline() const { return totals().online > 0; }
    QString footerUsersText() const;
    QString footerRoomsText() const;
    /// The parameters the room list is read with now.
    const RoomListParams& roomListParams() const { return m_params; }

    Q_INVOKABLE void selectZone(const QString& zoneId);
    Q_INVOKABLE void retryZones() { m_zonesQuery.refetch(); }
    Q_INVOKABLE void retryRooms() { m_roomsQuery.refetch(); }
    Q_INVOKABLE void toggleFavourite(const QString& roomId);
    Q_INVOKABLE void join(const QString& roomId, const QString& title);
    /// A zone picture did not load: the window stops trying that address.
    Q_INVOKABLE void pictureFailed(const QUrl& url);

signals:
    void changed();

private:
    struct Totals {
        qint64 online = 0;
        qint64 rooms = 0;
    };

    void followParameters();
    void showZones();
    void showRooms();
    Totals totals() const;
    bool searching() const { return !m_search.settled().isEmpty(); }
    QString count(QStringView key, const QString& number) const;

    HomeScreenDependencies m_deps;
    SearchDebounce m_search;
    QString m_selectedZone = kFeaturedZoneId;
    RoomListParams m_params;
    TypedQueryObserver<QList<Zone>> m_zonesQuery;
    TypedQueryObserver<Page<Room>> m_roomsQuery;
    ZoneListModel m_zones;
    RoomListModel m_rooms;
};

} // namespace tarnwick
