// SPDX-License-Identifier: MIT
#include "devservice/domain/Participant.h"

#include "devservice/core/Time.h"

namespace tarnwick::devservice {

namespace {

// An absent value becomes an explicit JSON null, so the key is always present in the record.
QJsonValue textOrNull(const std::optional<QString>& text) {
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

} // namespace

// The rank goes out as null when the participant has none.
QJsonObject Participant::identityJson() const {
    return QJsonObject{{QStringLiteral("id"), idText(id)},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("mode"), wireName(mode)},
                       {QStringLiteral("rank"), rankOrNull(rank)},
                       {QStringLiteral("isMasterGirl"), masterGirl}};
}

// Extends the identity record, so every key of identityJson also appears here.
QJsonObject Participant::toJson() const {
    QJsonObject record = identityJson();
    record.insert(QStringLiteral("joinedAt"), isoTime(joinedAt));
    record.insert(QStringLiteral("isMuted"), muted);
    // The end time is only reported while muted. A participant with muted false and a leftover
    // mutedUntil shows null.
    record.insert(QStringLiteral("mutedUntil"), isoTimeOrNull(muted ? mutedUntil : std::nullopt));
    record.insert(QStringLiteral("isSpeaker"), speaker);
    record.insert(QStringLiteral("handRaisedAt"), isoTimeOrNull(handRaisedAt));
    record.insert(QStringLiteral("status"), status);
    record.insert(QStringLiteral("isSpeakerMuted"), speakerMuted);
    return record;
}

// The stored address is sent under the key "addressId", and every missing origin field goes out as
// null.
QJsonObject Participant::infoJson() const {
    return QJsonObject{{QStringLiteral("id"), idText(id)},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("mode"), wireName(mode)},
                       {QStringLiteral("rank"), rankOrNull(rank)},
                       {QStringLiteral("joinedAt"), isoTime(joinedAt)},
                       {QStringLiteral("country"), textOrNull(country)},
                       {QStringLiteral("addressId"), textOrNull(address)},
                       {QStringLiteral("deviceId"), textOrNull(deviceId)}};
}

// There are exactly six statuses. QStringList::contains matches case-sensitively by default, so
// "away" is refused.
bool isPresenceStatus(const QString& status) {
    static const QStringList statuses{QStringLiteral("AVAILABLE"), QStringLiteral("AWAY"),
                                      QStringLiteral("BUSY"),      QStringLiteral("ON_PHONE"),
                                      QStringLiteral("EATING"),    QStringLiteral("SLEEPING")};
    return statuses.contains(status);
}

} // namespace tarnwick::devservice
