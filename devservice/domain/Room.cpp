// SPDX-License-Identifier: MIT
#include "devservice/domain/Room.h"

#include "devservice/core/Time.h"

namespace tarnwick::devservice {

QJsonObject Knock::toJson() const {
    // Optional fields are emitted as JSON null rather than left out, and the address goes out
    // under the key addressId.
    const auto textOrNull = [](const std::optional<QString>& text) {
        return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
    };
    return QJsonObject{{QStringLiteral("id"), idText(id)},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("mode"), wireName(mode)},
                       {QStringLiteral("rank"), rankOrNull(rank)},
                       {QStringLiteral("country"), textOrNull(country)},
                       {QStringLiteral("addressId"), textOrNull(address)},
                       {QStringLiteral("deviceId"), textOrNull(deviceId)},
                       {QStringLiteral("knockedAt"), isoTime(knockedAt)}};
}

namespace {

QJsonValue textOrNull(const std::optional<QString>& text) {
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

} // namespace

// The checks run in order. A matching account id wins at once. A ban with a device then decides on
// the device alone, even for another account. For example, a ban on device d1 with address a
// covers someone on d1 from anywhere, but not someone on d2 from address a.
bool Ban::covers(const std::optional<QUuid>& account, const std::optional<QString>& device,
                 const std::optional<QString>& from) const {
    // An account ban also keeps out the device it was used from, so a guest name is no way round it.
    if (accountId && account == accountId)
        return true;
    if (deviceId)
        return device == deviceId;
    // An address counts only for a ban with neither an account nor a device, and an absent from
    // never equals a set address.
    return !accountId && address && from == address;
}

QJsonObject Ban::toJson() const {
    // The kind is derived from accountId alone, and a missing account id is emitted as a default
    // QJsonValue, which is JSON null. Only whether a device is recorded goes out, not the device
    // id or the address.
    return QJsonObject{
        {QStringLiteral("id"), idText(id)},
        {QStringLiteral("kind"), accountId ? QStringLiteral("ACCOUNT") : QStringLiteral("GUEST")},
        {QStringLiteral("accountId"), accountId ? QJsonValue(idText(*accountId)) : QJsonValue()},
        {QStringLiteral("name"), name},
        {QStringLiteral("reason"), textOrNull(reason)},
        {QStringLiteral("bannedBy"), bannedBy},
        {QStringLiteral("createdAt"), isoTime(createdAt)},
        {QStringLiteral("expiresAt"), isoTimeOrNull(expiresAt)},
        {QStringLiteral("country"), textOrNull(country)},
        {QStringLiteral("hasDeviceHash"), deviceId.has_value()}};
}

QJsonObject CountryBlock::toJson() const {
    return QJsonObject{{QStringLiteral("id"), idText(id)},
                       {QStringLiteral("countryCode"), countryCode},
                       {QStringLiteral("addedByName"), addedByName},
                       {QStringLiteral("addedAt"), isoTime(addedAt)}};
}

bool Room::blocksCountry(const QString& country) const {
    for (const CountryBlock& block : countryBlocks) {
        // The comparison ignores case, so a block on "ab" also stops "AB".
        if (block.countryCode.compare(country, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

Participant* Room::participant(const QUuid& id) {
    // Both overloads hand the lookup to ParticipantList, the const one for read-only callers.
    return participants.find(id);
}

const Participant* Room::participant(const QUuid& id) const {
    return participants.find(id);
}

Participant* Room::participantOfAccount(const QUuid& accountId) {
    // Returns the first participant joined with that account, or null when none is present.
    for (Participant& p : participants) {
        if (p.accountId == accountId)
            return &p;
    }
    return nullptr;
}

Account* Room::account(const QUuid& id) {
    // The pointer points into the accounts vector, and adding an account can reallocate that
    // vector and leave the pointer dangling.
    for (Account& a : accounts) {
        if (a.id == id)
            return &a;
    }
    return nullptr;
}

Account* Room::accountNamed(const QString& username) {
    for (Account& a : accounts) {
        // Returns the first account that isNamed accepts, so how names compare is up to Account.
        if (a.isNamed(username))
            return &a;
    }
    return nullptr;
}

QList<QUuid> Room::everyone() const {
    QList<QUuid> ids;
    for (const Participant& p : participants)
        ids << p.id;
    return ids;
}

// Leaves out a single participant, such as the sender. An id that is not present gives the same
// list as everyone().
QList<QUuid> Room::everyoneBut(const QUuid& id) const {
    QList<QUuid> ids;
    for (const Participant& p : participants) {
        if (p.id != id)
            ids << p.id;
    }
    return ids;
}

QList<QUuid> Room::moderators() const {
    QList<QUuid> ids;
    for (const Participant& p : participants) {
        // Judged by current display rank, so this covers admins and above, staff included.
        if (isModerator(p.displayRank()))
            ids << p.id;
    }
    return ids;
}

int Room::pendingKnocks() const {
    int count = 0;
    // Accepted and rejected knocks in the map are skipped, and only Pending ones count.
    for (const auto& [id, knock] : knocks)
        count += knock.state == Knock::State::Pending ? 1 : 0;
    return count;
}

QJsonObject Room::toJson() const {
    // The directory record takes its title from the settings record, counts onlineCount from the
    // participants present, and sends a missing topic as null.
    return QJsonObject{{QStringLiteral("id"), idText(id)},
                       {QStringLiteral("title"), title()},
                       {QStringLiteral("topic"), topic ? QJsonValue(*topic) : QJsonValue(QJsonValue::Null)},
                       {QStringLiteral("zone"), zone},
                       {QStringLiteral("isFeatured"), featured},
                       {QStringLiteral("capacity"), capacity},
                       {QStringLiteral("onlineCount"), onlineCount()},
                       {QStringLiteral("allowGuests"), allowGuests},
                       {QStringLiteral("isLocked"), lock.locked}};
}

} // namespace tarnwick::devservice
