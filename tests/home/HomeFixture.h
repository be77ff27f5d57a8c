// SPDX-License-Identifier: MIT
#pragma once

#include "ManualScheduler.h"
#include "foundation/http/HttpClient.h"
#include "foundation/i18n/Translator.h"
#include "foundation/query/QueryCache.h"
#include "foundation/storage/SecureStorage.h"
#include "foundation/theme/UiPreferences.h"
#include "home/favorites/FavoritesStore.h"
#include "home/screen/HomeScreenModel.h"
#include "home/zones/ZonePicture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <memory>

namespace tarnwick::test {

/// A room record as the service sends it; `n` makes the id.
inline QJsonObject roomJson(int n, const QString& title, int online = 0, int capacity = 50) {
    // The last two hex digits of the id are n zero-padded in base 10. For example, n = 1 gives
    // "…9e01" and n = 12 gives "…9e12", so ids differ for n from 0 to 99. Every room is in zone
    // "sa" and allows guests.
    return QJsonObject{
        {"id", QStringLiteral("6f1c2a0e-4b7d-4c1a-9e2f-3a5b7c9d1e%1").arg(n, 2, 10, QLatin1Char('0'))},
        {"title", title},
        {"topic", QJsonValue::Null},
        {"zone", "sa"},
        {"isFeatured", false},
        {"capacity", capacity},
        {"onlineCount", online},
        {"allowGuests", true},
    };
}

inline QString roomId(int n) {
    // Built from roomJson, so it always matches the id of a record made with the same n.
    return roomJson(n, {}).value(u"id").toString();
}

/// The pagination envelope around `items`, as page 1 of 100.
inline QJsonObject roomPage(const QJsonArray& items) {
    // total follows the item count, while page, size and totalPages are fixed, as for a single
    // page.
    return QJsonObject{
        {"items", items}, {"total", items.size()}, {"page", 1}, {"size", 100}, {"totalPages", 1}};
}

inline QJsonObject zoneJson(const QString& id, const QString& nameEn, const QString& nameAr, int rooms,
                            int online) {
    // flagCode repeats the id and imageUrl is null, so the picture comes from the flag code.
    return QJsonObject{{"id", id},           {"nameEn", nameEn},     {"nameAr", nameAr},
                       {"icon", "🌍"},        {"flagCode", id},       {"imageUrl", QJsonValue::Null},
                       {"roomCount", rooms}, {"onlineCount", online}};
}

/// The parameters of a recorded request's query string, by name.
inline QMap<QString, QString> queryOf(const QByteArray& query) {
    QMap<QString, QString> params;
    // Values are fully decoded. If a name repeats, QMap::insert keeps the last value.
    for (const auto& [name, value] : QUrlQuery(QString::fromUtf8(query)).queryItems(QUrl::FullyDecoded))
        params.insert(name, value);
    return params;
}

/// A home screen's view-model over the window's parts, each made here: a manual clock, its own
/// storage folder, a real HTTP client against `baseUrl`.
struct HomeParts {
    explicit HomeParts(const QUrl& baseUrl)
        : apiBase(baseUrl) {
        // English is set up front so translated texts in assertions compare predictably.
        translator.setLanguage(Language::En);
    }

    std::unique_ptr<HomeScreenModel> open(const QLocale& locale = QLocale::c()) {
        // Each call builds a new model over the same shared parts. The join callback records each
        // requested room in joined instead of opening anything.
        return std::make_unique<HomeScreenModel>(HomeScreenDependencies{
            .cache = cache,
            .http = http,
            .scheduler = time,
            .translator = translator,
            .preferences = preferences,
            .favorites = favorites,
            .pictureFailures = failures,
            .apiBase = apiBase,
            .locale = locale,
            .join =
                [this](const QString& id, const QString& title) {
                    joined.append({id, title});
                },
        });
    }

    QUrl apiBase;
    // The manual scheduler also serves as the cache's clock. Time moves only when a test advances
    // it.
    ManualScheduler time;
    QTemporaryDir dir;
    // The storage file lives in the temporary folder, so it goes away with these parts.
    LocalStorage storage{dir.filePath(QStringLiteral("storage.json"))};
    Translator translator{Translations::builtIn()};
    TokenStore tokens{SecureStorage{KeyValueAdapter::inMemory(QStringLiteral("tarnwick.secure")), false}};
    HttpClient http{HttpClientConfig{apiBase, std::chrono::milliseconds(15000)}, tokens, time, translator};
    QueryCache cache{time, time};
    UiPreferences preferences{&storage, 1, nullptr};
    FavoritesStore favorites{&storage, 1};
    PictureFailures failures;
    // The spy is attached at construction, so it records every fetch the cache makes during the
    // test.
    QSignalSpy fetched{&cache, &QueryCache::fetched};
    QList<std::pair<QString, QString>> joined;
};

} // namespace tarnwick::test
