// SPDX-License-Identifier: MIT
#include "devservice/demo/Voices.h"

#include "devservice/core/Time.h"
#include "devservice/demo/DemoData.h"
#include "devservice/domain/MediaToken.h"
#include "devservice/domain/Room.h"

#include <QJsonArray>

namespace tarnwick::devservice::demo {

namespace {

// Long enough for a demo evening; the program fetches fresh ones whenever it reconnects.
constexpr qint64 kTokenSeconds = 6 * 3600;

// The grant starts 10 seconds before now and runs kTokenSeconds (6 hours) ahead. Each entry
// carries its own token and expiry.
void addSpeakers(const ServiceCore& core, const Room& room, QJsonArray& out) {
    const QDateTime now = core.now();
    for (const Participant& p : room.participants) {
        const MediaPermission permission = mediaPermission(p, now);
        // The permission is worked out for everyone. Non-scripted participants, and scripted ones
        // who may not publish now, add no entry.
        if (!p.scripted || !permission.canPublish())
            continue;
        const MediaGrant grant{idText(room.id), idText(p.id),     p.name,
                               permission,      now.addSecs(-10), now.addSecs(kTokenSeconds)};
        // mediaAccessToken dereferences options.media. It is reached only through
        // scriptedSpeakers, which checks that media is set before calling addSpeakers.
        out.append(QJsonObject{{QStringLiteral("roomId"), idText(room.id)},
                               {QStringLiteral("roomName"), grant.roomName},
                               {QStringLiteral("roomTitle"), room.title()},
                               {QStringLiteral("identity"), grant.identity},
                               {QStringLiteral("name"), p.name},
                               {QStringLiteral("language"), spokenLanguage(room.id)},
                               {QStringLiteral("microphone"), permission.microphone},
                               {QStringLiteral("camera"), permission.camera},
                               {QStringLiteral("token"), mediaAccessToken(*core.options.media, grant)},
                               {QStringLiteral("expiresAt"), isoTime(grant.expiresAt)}});
    }
}

} // namespace

// An exact, case-sensitive match (QStringList::contains defaults to Qt::CaseSensitive), so a
// visitor who happens to share a name also counts.
bool isVoicedResident(const QString& name) {
    static const QStringList voiced{QStringLiteral("أبو فهد"), QStringLiteral("Sara"),
                                    QStringLiteral("Mona"),    QStringLiteral("Emma"),
                                    QStringLiteral("Layla"),   QStringLiteral("المنسق")};
    return voiced.contains(name);
}

bool isCameraResident(const QString& name) {
    return name == QLatin1String("Emma");
}

QString spokenLanguage(const QUuid& roomId) {
    // Only the listed rooms speak Arabic. Every other id, unknown ones included, gets "en".
    const bool arabic = roomId == rooms::riyadh || roomId == rooms::cairo || roomId == rooms::handRaise ||
                        roomId == rooms::poetry || roomId == rooms::held || roomId == rooms::noGuests;
    return arabic ? QStringLiteral("ar") : QStringLiteral("en");
}

// Without a media option, `speakers` stays empty and `url` is an empty string. A nullopt roomId
// covers every room.
QJsonObject scriptedSpeakers(const ServiceCore& core, std::optional<QUuid> roomId) {
    QJsonArray speakers;
    if (core.options.media) {
        for (const auto& room : core.directory.rooms()) {
            if (!roomId || room->id == *roomId)
                addSpeakers(core, *room, speakers);
        }
    }
    return QJsonObject{{QStringLiteral("url"), core.options.media ? core.options.media->url : QString()},
                       {QStringLiteral("speakers"), speakers}};
}

} // namespace tarnwick::devservice::demo
