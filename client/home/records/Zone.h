// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/i18n/Language.h"
#include "foundation/json/JsonReader.h"

#include <QString>
#include <optional>

namespace tarnwick {

/// One zone of the room directory, as GET /zones lists it.
struct Zone {
    QString id; ///< "featured" names the pseudo-zone of featured rooms
    QString nameEn;
    QString nameAr;
    QString icon; ///< an emoji or short symbol; a flag emoji doubles as a country code
    std::optional<QString> flagCode;
    std::optional<QString> imageUrl; ///< may be relative to API_BASE_URL
    qint64 roomCount = 0;
    qint64 onlineCount = 0;

    /// The Arabic name in Arabic, the English one otherwise.
    QString name(Language language) const { return language == Language::Ar ? nameAr : nameEn; }

    friend bool operator==(const Zone&, const Zone&) = default;
};

/// The id of the pseudo-zone of featured rooms, selected when the home screen opens.
inline const QString kFeaturedZoneId = QStringLiteral("featured");

Zone decodeZone(const JsonReader& reader);
QList<Zone> decodeZones(const JsonReader& reader);

} // namespace tarnwick
