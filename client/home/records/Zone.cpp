// SPDX-License-Identifier: MIT
#include "home/records/Zone.h"

namespace tarnwick {

// Reads one zone, requiring a non-empty id and non-negative counts. decodeZones reads the zones
// answer as a plain list, each element through decodeZone.
Zone decodeZone(const JsonReader& r) {
    return Zone{
        .id = r.text(u"id", {.minLength = 1}),
        .nameEn = r.text(u"nameEn"),
        .nameAr = r.text(u"nameAr"),
        .icon = r.text(u"icon"),
        .flagCode = r.optionalText(u"flagCode"),
        .imageUrl = r.optionalText(u"imageUrl"),
        .roomCount = r.integer(u"roomCount", {.min = 0}),
        .onlineCount = r.integer(u"onlineCount", {.min = 0}),
    };
}

QList<Zone> decodeZones(const JsonReader& r) {
    return r.asList(decodeZone);
}

} // namespace tarnwick
