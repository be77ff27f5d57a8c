// SPDX-License-Identifier: MIT
#pragma once

#include "devservice/core/Clock.h"
#include "devservice/domain/Account.h"
#include "devservice/domain/Audit.h"
#include "devservice/domain/Participant.h"
#include "devservice/domain/ParticipantList.h"
#include "devservice/domain/PasswordHash.h"
#include "devservice/domain/RoomRecords.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QUuid>
#include <deque>
#include <map>
#include <optional>
#include <vector>

namespace tarnwick::devservice {

/// A zone of the directory; the id "featured" is the pseudo-zone of featured rooms.
struct Zone {
    QString id;
    QString nameEn;
    QString nameAr;
    QString icon;
    std::optional<QString> flagCode;
    std::optional<QString> imageUrl;
};

/// The room's paid plan; a held room refuses everyone.
struct Subscription {
    QString status = QStringLiteral("ACTIVE");
    std::optional<QDateTime> startsAt;
    std::optional<QDateTime> endsAt;
};

/// Someone waiting at a locked room's entry gate.
struct Knock {
    enum class State { Pending, Accepted, Rejected };

    QUuid id;
    QString name;
    JoinMode mode = JoinMode::Guest;
    std::optional<Rank> rank;
    std::optional<QUuid> accountId;
    std::optional<QString> country;
    std::optional<QString> address;
    std::optional<QString> deviceId;
    QDateTime knockedAt;
    State state = State::Pending;
    /// Forgets the knock when nobody asks about it for a while.
    Timer expiry;

    QJsonObject toJson() const;
};

/// A ban: by account, device or network address, for a while or for good.
struct Ban {
    QUuid id;
    std::optional<QUuid> accountId;
    QString name;
    std::optional<QString> reason;
    QString bannedBy;
    QDateTime createdAt;
    std::optional<QDateTime> expiresAt;
    std::optional<QString> country;
    std::optional<QString> deviceId;
    std::optional<QString> address;

    bool activeAt(const QDateTime& now) const { return !expiresAt || *expiresAt > now; }
    /// Whether it keeps out someone with this account, device and address.
    bool covers(const std::optional<QUuid>& account, const std::optional<QString>& device,
                const std::optional<QString>& from) const;
    QJsonObject toJson() const;
};

/// A country whose people may not join.
struct CountryBlock {
    QUuid id;
    QString countryCode;
    QString addedByName;
    QDateTime addedAt;

    QJsonObject toJson() const;
};

/// A public line kept for deletion: who sent it and at what rank.
struct ChatLine {
    QUuid id;
    QUuid senderId;
    DisplayRank senderRank = DisplayRank::Guest;
};

/// One room and everything the service keeps about it.
struct Room {
    QUuid id;
    std::optional<QString> topic;
    QString zone;
    bool featured = false;
    int capacity = 50;
    bool allowGuests = true;
    Subscription subscription;

    RoomSettings settings;
    VoiceSettings voice;
    LockSettings lock;
    QSet<QUuid> lockAllowed;
    PasswordHash roomPassword;

    std::vector<Account> accounts;
    ParticipantList participants;
    std::map<QUuid, Knock> knocks;
    std::vector<Ban> bans;
    std::vector<CountryBlock> countryBlocks;
    std::deque<ChatLine> chat;
    AuditLog audit;

    QString title() const { return settings.title(); }
    bool onHold() const { return subscription.status == QLatin1String("HELD"); }
    int onlineCount() const { return static_cast<int>(participants.size()); }

    Participant* participant(const QUuid& id);
    const Participant* participant(const QUuid& id) const;
    Participant* participantOfAccount(const QUuid& accountId);
    Account* account(const QUuid& id);
    Account* accountNamed(const QString& username);

    QList<QUuid> everyone() const;
    QList<QUuid> everyoneBut(const QUuid& id) const;
    QList<QUuid> moderators() const;
    int pendingKnocks() const;
    bool blocksCountry(const QString& country) const;

    /// The room record of the directory.
    QJsonObject toJson() const;
};

} // namespace tarnwick::devservice
