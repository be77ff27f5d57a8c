// SPDX-License-Identifier: MIT
#include "room/records/Participant.h"

#include <QDateTime>

namespace tarnwick {
namespace {

// Absent reads as the default; anything present must be a boolean.
bool flag(const JsonReader& record, QStringView key) {
    // Presence is checked first, so an absent key yields false without asBoolean being asked to
    // read it.
    const JsonReader field = record.at(key);
    return field.isPresent() && field.asBoolean();
}

std::optional<qint64> optionalTime(const JsonReader& record, QStringView key) {
    // Each present field goes through asTimestamp, the same epoch-millisecond form that the
    // required joinedAt reads through timestamp().
    return record.optional(key, [](const JsonReader& r) { return r.asTimestamp(); });
}

// An unknown word reads as available; a value that is not a word at all does not fit.
PresenceStatus readStatus(const JsonReader& record) {
    // If the key is absent, the status is Available. A present value must read as text; a word
    // outside the list, such as "DANCING", also ends as Available through presenceFromWire.
    const JsonReader field = record.at(u"status");
    if (!field.isPresent())
        return PresenceStatus::Available;
    return presenceFromWire(field.asText());
}

QJsonValue timeJson(std::optional<qint64> time) {
    // A missing time is written as JSON null rather than leaving the key out. A time is written in
    // UTC with milliseconds, so 0 becomes "1970-01-01T00:00:00.000Z".
    if (!time)
        return QJsonValue::Null;
    return QDateTime::fromMSecsSinceEpoch(*time, Qt::UTC).toString(Qt::ISODateWithMs);
}

} // namespace

// The designated initialisers must follow the member order of Participant, so a new field goes in
// at its declared place. The mode is matched against joinModeNames(), and the status falls back to
// Available as readStatus allows.
Participant Participant::read(const JsonReader& r) {
    return Participant{
        .id = r.uuid(u"id"),
        .name = r.text(u"name"),
        .mode = r.enumeration<JoinMode>(u"mode", joinModeNames()),
        .rank = readAccountRank(r),
        .joinedAt = r.timestamp(u"joinedAt"),
        .isMuted = flag(r, u"isMuted"),
        .mutedUntil = optionalTime(r, u"mutedUntil"),
        .isSpeaker = flag(r, u"isSpeaker"),
        .handRaisedAt = optionalTime(r, u"handRaisedAt"),
        .status = readStatus(r),
        .isSpeakerMuted = flag(r, u"isSpeakerMuted"),
        .isMasterGirl = flag(r, u"isMasterGirl"),
    };
}

Decoded<Participant> Participant::decode(const QJsonValue& json) {
    return decodeJson(json, &Participant::read);
}

// This writes the same keys read() takes. An absent rank and absent times are written as null. The
// status is written as its wire word, so read() maps it back through presenceFromWire.
QJsonObject Participant::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("mode"), wireName(mode)},
        {QStringLiteral("rank"), rank ? QJsonValue(wireName(*rank)) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("joinedAt"), timeJson(joinedAt)},
        {QStringLiteral("isMuted"), isMuted},
        {QStringLiteral("mutedUntil"), timeJson(mutedUntil)},
        {QStringLiteral("isSpeaker"), isSpeaker},
        {QStringLiteral("handRaisedAt"), timeJson(handRaisedAt)},
        {QStringLiteral("status"), wireName(status)},
        {QStringLiteral("isSpeakerMuted"), isSpeakerMuted},
        {QStringLiteral("isMasterGirl"), isMasterGirl},
    };
}

// Each element of the list goes through Participant::read, the same reader a single participant
// uses.
Decoded<QList<Participant>> decodeParticipants(const QJsonValue& json) {
    return decodeJson(json, [](const JsonReader& r) { return r.asList(&Participant::read); });
}

// No master-girl flag is read here, which is why displayRank() for this record passes false and
// can never give MasterGirl.
Decoded<ParticipantInfo> ParticipantInfo::decode(const QJsonValue& json) {
    return decodeJson(json, [](const JsonReader& r) {
        return ParticipantInfo{
            .id = r.uuid(u"id"),
            .name = r.text(u"name"),
            .mode = r.enumeration<JoinMode>(u"mode", joinModeNames()),
            .rank = readAccountRank(r),
            .joinedAt = r.timestamp(u"joinedAt"),
            .country = r.optionalText(u"country"),
            .addressId = r.optionalText(u"addressId"),
            .deviceId = r.optionalText(u"deviceId"),
        };
    });
}

MyPermissions MyPermissions::read(const JsonReader& r) {
    // Each element of the permissions list is read as plain text. has() then matches keys exactly.
    return MyPermissions{.permissions =
                             r.list(u"permissions", [](const JsonReader& key) { return key.asText(); })};
}

Decoded<MyPermissions> MyPermissions::decode(const QJsonValue& json) {
    return decodeJson(json, &MyPermissions::read);
}

} // namespace tarnwick
