// SPDX-License-Identifier: MIT
#include "home/screen/HomeScreenModel.h"

#include "foundation/i18n/Translator.h"
#include "foundation/query/QueryCache.h"
#include "foundation/theme/UiPreferences.h"
#include "home/favorites/FavoritesStore.h"
#include "home/zones/ZonePicture.h"

namespace tarnwick {

// Ties the home screen's inputs to its two queries and two list models. The typed search passes
// through the debounce. The settled search, the favourites mode and the selected zone then reduce
// to RoomListParams in followParameters, which replaces the room query only when those parameters
// differ. Query updates flow into showZones and showRooms, which refill the list models, and
// changes to the favourites mode or list also re-filter the rooms. Each of these steps ends in the
// one changed signal that all the derived properties notify on. m_deps is declared first, so it is
// set before the members whose initializers read it.
HomeScreenModel::HomeScreenModel(HomeScreenDependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_deps(std::move(dependencies))
    , m_search(m_deps.scheduler, m_deps.preferences.roomSearch())
    , m_zonesQuery(m_deps.cache)
    , m_roomsQuery(m_deps.cache)
    , m_zones(m_deps.translator, m_deps.locale, m_deps.apiBase, m_deps.pictureFailures)
    , m_rooms(m_deps.favorites) {
    UiPreferences& preferences = m_deps.preferences;
    connect(&preferences, &UiPreferences::roomSearchChanged, this,
            [this] { m_search.setTyped(m_deps.preferences.roomSearch()); });
    connect(&m_search, &SearchDebounce::settledChanged, this, &HomeScreenModel::followParameters);
    // A mode switch can drop the zone from the parameters, and it always changes which rooms pass
    // the favourites filter, so both steps run.
    connect(&preferences, &UiPreferences::favoritesModeChanged, this, [this] {
        followParameters();
        showRooms();
    });
    connect(&m_deps.favorites, &FavoritesStore::roomIdsChanged, this, &HomeScreenModel::showRooms);
    connect(&m_deps.translator, &Translator::languageChanged, this, &HomeScreenModel::changed);
    connect(&m_zonesQuery, &QueryObserver::changed, this, &HomeScreenModel::showZones);
    connect(&m_roomsQuery, &QueryObserver::changed, this, &HomeScreenModel::showRooms);

    // The queries are set directly here, because followParameters would also emit changed while
    // the model is still being built.
    m_zones.setSelected(m_selectedZone);
    m_zonesQuery.setQuery(zonesQuery(m_deps.http));
    m_params = tarnwick::roomListParams(preferences.favoritesMode(), m_search.settled(), m_selectedZone);
    m_roomsQuery.setQuery(roomListQuery(m_deps.http, m_params));
}

bool HomeScreenModel::sidebarVisible() const {
    return !m_deps.preferences.favoritesMode();
}

HomeScreenModel::ListState HomeScreenModel::zonesState() const {
    // Data wins over an error, so a failed refetch after a success stays Ready.
    if (m_zonesQuery.hasData())
        return ListState::Ready;
    return m_zonesQuery.status() == QueryStatus::Value::Error ? ListState::Failed : ListState::Loading;
}

HomeScreenModel::ListState HomeScreenModel::roomsState() const {
    // A failed background refetch keeps the list it had, without an error.
    if (m_roomsQuery.hasData())
        return m_rooms.rowCount() > 0 ? ListState::Ready : ListState::Empty;
    return m_roomsQuery.status() == QueryStatus::Value::Error ? ListState::Failed : ListState::Loading;
}

QString HomeScreenModel::headerTitle() const {
    const Translator& tr = m_deps.translator;
    if (m_deps.preferences.favoritesMode())
        return tr.translate(u"toolbar.favourites");
    if (searching())
        return tr.translate(u"home.searchResults");
    const QList<Zone>& zones = m_zones.zones();
    // When the selected zone is not in the list, for example before the zones load, the title is
    // empty and the header is hidden.
    const auto selected = std::ranges::find(zones, m_selectedZone, &Zone::id);
    return selected == zones.end() ? QString() : selected->name(tr.language());
}

QString HomeScreenModel::roomCountText() const {
    // This counts the rows after the favourites filter, not the answer's total.
    return m_roomsQuery.hasData() ? count(u"home.rooms", QString::number(m_rooms.rowCount())) : QString();
}

QString HomeScreenModel::emptyText() const {
    const Translator& tr = m_deps.translator;
    if (m_deps.preferences.favoritesMode())
        return tr.translate(u"home.noFavourites");
    return tr.translate(searching() ? u"home.noSearchResults" : u"home.noRooms");
}

QString HomeScreenModel::footerUsersText() const {
    // The one total shown with the locale's thousands separators.
    return count(u"home.users", m_deps.locale.toString(totals().online));
}

QString HomeScreenModel::footerRoomsText() const {
    return count(u"home.rooms", QString::number(totals().rooms));
}

void HomeScreenModel::selectZone(const QString& zoneId) {
    // Reselecting the current zone changes nothing and emits no signal.
    if (zoneId == m_selectedZone)
        return;
    m_selectedZone = zoneId;
    m_zones.setSelected(zoneId);
    followParameters();
    emit changed();
}

void HomeScreenModel::toggleFavourite(const QString& roomId) {
    m_deps.favorites.toggle(roomId);
}

void HomeScreenModel::join(const QString& roomId, const QString& title) {
    if (m_deps.join)
        m_deps.join(roomId, title);
}

void HomeScreenModel::pictureFailed(const QUrl& url) {
    m_deps.pictureFailures.remember(url);
}

void HomeScreenModel::followParameters() {
    const RoomListParams params =
        tarnwick::roomListParams(m_deps.preferences.favoritesMode(), m_search.settled(), m_selectedZone);
    // With equal parameters the running query is kept. changed still fires, because the header and
    // empty texts depend on the search, which can settle to the same parameters.
    if (params != m_params) {
        m_params = params;
        m_roomsQuery.setQuery(roomListQuery(m_deps.http, m_params));
    }
    emit changed();
}

void HomeScreenModel::showZones() {
    const QList<Zone>* zones = m_zonesQuery.data();
    m_zones.setZones(zones ? *zones : QList<Zone>());
    emit changed();
}

void HomeScreenModel::showRooms() {
    const Page<Room>* page = m_roomsQuery.data();
    // In favourites mode, rooms are filtered from this page, so a starred room outside the first
    // 100 is not shown.
    QList<Room> rooms = page ? page->items : QList<Room>();
    // Favourites come from the answer, in its order: ids the answer lacks never show.
    if (m_deps.preferences.favoritesMode())
        rooms.removeIf([this](const Room& room) { return !m_deps.favorites.contains(room.id); });
    m_rooms.setRooms(std::move(rooms));
    emit changed();
}

// For example, featured (online 5, rooms 2), a (3, 1) and b (4, 2) give online 7 and rooms 3.
HomeScreenModel::Totals HomeScreenModel::totals() const {
    // Featured rooms are counted again in their own zones.
    Totals sum;
    for (const Zone& zone : m_zones.zones()) {
        if (zone.id == kFeaturedZoneId)
            continue;
        sum.online += zone.onlineCount;
        sum.rooms += zone.roomCount;
    }
    return sum;
}

QString HomeScreenModel::count(QStringView key, const QString& number) const {
    // The number fills the translation's "count" placeholder.
    return m_deps.translator.translate(key, {{QStringLiteral("count"), number}});
}

} // namespace tarnwick
