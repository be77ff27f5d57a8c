// SPDX-License-Identifier: MIT
#include "foundation/room/RoomRecords.h"

#include "foundation/json/JsonReader.h"

#include <QDateTime>
#include <array>
#include <cmath>

namespace tarnwick {
namespace {

constexpr std::array<std::pair<QStringView, JoinMode>, 4> kModes{{
    {u"GUEST", JoinMode::Guest},
    {u"MEMBER", JoinMode::Member},
    {u"ROOT", JoinMode::Root},
    {u"STAFF", JoinMode::Staff},
}};
constexpr std::array<std::pair<QStringView, AccountRank>, 5> kRanks{{
    {u"ROOT", AccountRank::Root},
    {u"MASTER", AccountRank::Master},
    {u"SUPER_ADMIN", AccountRank::SuperAdmin},
    {u"ADMIN", AccountRank::Admin},
    {u"MEMBER", AccountRank::Member},
}};

// Finds the pair whose second member equals the value and returns its wire text, for example
// JoinMode::Staff gives "STAFF".
template <class E, std::size_t N>
QString nameOf(const std::array<std::pair<QStringView, E>, N>& names, E value) {
    return std::ranges::find(names, value, &std::pair<QStringView, E>::second)->first.toString();
}

// With no rank the field is null. readAccountRank reads the field as optional, so the absent rank
// survives a round trip.
QJsonValue rankToJson(const std::optional<AccountRank>& rank) {
    return rank ? QJsonValue(wireName(*rank)) : QJsonValue(QJsonValue::Null);
}

// An absent field reads as false here, whereas SessionHandoff::decode reads the same field with
// boolean().
bool readMasterGirl(const JsonReader& reader) {
    const JsonReader field = reader.at(u"isMasterGirl");
    return field.isPresent() && field.asBoolean();
}

} // namespace

// Both tables are handed out as EnumNames so other code can parse and name these enums with the
// same strings.
EnumNames<JoinMode> joinModeNames() {
    return kModes;
}

EnumNames<AccountRank> accountRankNames() {
    return kRanks;
}

// Only the values listed in kRanks are accepted.
std::optional<AccountRank> readAccountRank(const JsonReader& record) {
    return record.optional(u"rank", [](const JsonReader& r) { return r.asEnum<AccountRank>(kRanks); });
}

RoomIdentity RoomIdentity::read(const JsonReader& reader) {
    return RoomIdentity{
        .id = reader.uuid(u"id"),
        .name = reader.text(u"name"),
        .mode = reader.enumeration<JoinMode>(u"mode", kModes),
        .rank = readAccountRank(reader),
        .isMasterGirl = readMasterGirl(reader),
    };
}

QString wireName(JoinMode mode) {
    return nameOf(kModes, mode);
}

QString wireName(AccountRank rank) {
    return nameOf(kRanks, rank);
}

Decoded<JoinResponse> JoinResponse::decode(const QJsonObject& json) {
    return decodeJson(json, &JoinResponse::read);
}

// The room's id and title are read from a nested "room" object. The session token must be at least
// one character long.
JoinResponse JoinResponse::read(const JsonReader& r) {
    const JsonReader room = r.at(u"room");
    return JoinResponse{
        .sessionToken = r.text(u"sessionToken", {.minLength = 1}),
        .expiresAt = r.timestamp(u"expiresAt"),
        .roomId = room.uuid(u"id"),
        .roomTitle = room.text(u"title"),
        .identity = RoomIdentity::read(r.at(u"identity")),
    };
}

// This writes the same shape read() reads back. expiresAt, in milliseconds since the epoch,
// becomes UTC ISO text, so 0 gives "1970-01-01T00:00:00.000Z".
QJsonObject JoinResponse::toJson() const {
    return QJsonObject{
        {QStringLiteral("sessionToken"), sessionToken},
        {QStringLiteral("expiresAt"),
         QDateTime::fromMSecsSinceEpoch(expiresAt, Qt::UTC).toString(Qt::ISODateWithMs)},
        {QStringLiteral("room"),
         QJsonObject{{QStringLiteral("id"), roomId}, {QStringLiteral("title"), roomTitle}}},
        {QStringLiteral("identity"),
         QJsonObject{
             {QStringLiteral("id"), identity.id},
             {QStringLiteral("name"), identity.name},
             {QStringLiteral("mode"), wireName(identity.mode)},
             {QStringLiteral("rank"), rankToJson(identity.rank)},
             {QStringLiteral("isMasterGirl"), identity.isMasterGirl},
         }},
    };
}

// Unlike JoinResponse, expiresAt here is a number of milliseconds rather than ISO text, and it may
// be null.
Decoded<SessionHandoff> SessionHandoff::decode(const QJsonObject& json) {
    return decodeJson(json, [](const JsonReader& r) {
        const JsonReader room = r.at(u"room");
        const JsonReader me = r.at(u"me");
        const JsonReader expiresAt = r.at(u"expiresAt");
        // Present but null means the session does not expire; absent does not fit.
        std::optional<qint64> expiry;
        // When the field is absent, fail() records a failure on that field. A number is rounded to
        // the nearest integer, so 1.5 becomes 2.
        if (!expiresAt.isPresent())
            expiresAt.fail(QStringLiteral("Required"));
        else if (!expiresAt.node().isNull())
            expiry = std::llround(expiresAt.asNumber());
        return SessionHandoff{
            .roomId = room.text(u"id"),
            .roomName = room.text(u"name"),
            .meId = me.text(u"id"),
            .meName = me.text(u"name"),
            .mode = me.enumeration<JoinMode>(u"mode", kModes),
            .rank = readAccountRank(me),
            .isMasterGirl = me.boolean(u"isMasterGirl"),
            .avatarIndex = static_cast<int>(me.integer(u"avatarIndex", {.min = 0, .max = INT_MAX})),
            .sessionToken = r.text(u"sessionToken", {.minLength = 1}),
            .expiresAt = expiry,
        };
    });
}

// A missing expiry is written as null rather than omitted, because decode reports an absent
// expiresAt as a failure.
QJsonObject SessionHandoff::toJson() const {
    return QJsonObject{
        {QStringLiteral("room"),
         QJsonObject{{QStringLiteral("id"), roomId}, {QStringLiteral("name"), roomName}}},
        {QStringLiteral("me"),
         QJsonObject{
             {QStringLiteral("id"), meId},
             {QStringLiteral("name"), meName},
             {QStringLiteral("mode"), wireName(mode)},
             {QStringLiteral("rank"), rankToJson(rank)},
             {QStringLiteral("isMasterGirl"), isMasterGirl},
             {QStringLiteral("avatarIndex"), avatarIndex},
         }},
        {QStringLiteral("sessionToken"), sessionToken},
        {QStringLiteral("expiresAt"),
         expiresAt ? QJsonValue(static_cast<double>(*expiresAt)) : QJsonValue(QJsonValue::Null)},
    };
}

} // namespace tarnwick
