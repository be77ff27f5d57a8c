// SPDX-License-Identifier: MIT
#pragma once

#include "ManualClock.h"
#include "devservice/domain/Membership.h"
#include "devservice/domain/Permissions.h"
#include "devservice/domain/ServiceCore.h"

#include <QJsonObject>
#include <QObject>
#include <vector>

namespace tarnwick::devservice::test {

/// Everything the bus said, in order.
class EventLog {
public:
    // One emission of EventBus::delivered: who received it, the event name, and its JSON payload.
    struct Delivery {
        QList<QUuid> recipients;
        QString event;
        QJsonObject payload;
    };
    // One emission of EventBus::sessionEnded: whose session ended and the code it ended with.
    struct Ending {
        QUuid participantId;
        QString code;
    };

    // m_context is the receiver of both connections, so they are cut when the log is destroyed.
    // Because the lambdas capture this, entries are only ever appended to this instance.
    explicit EventLog(EventBus& bus) {
        QObject::connect(&bus, &EventBus::delivered, &m_context,
                         [this](const QList<QUuid>& to, const QString& event, const QJsonObject& payload) {
                             deliveries.push_back({to, event, payload});
                         });
        QObject::connect(&bus, &EventBus::sessionEnded, &m_context,
                         [this](const QUuid& id, const QString& code) {
                             endings.push_back({id, code});
                         });
    }

    /// Deliveries of one event, in order.
    std::vector<Delivery> of(const QString& event) const {
        // Filters by exact event name and keeps the order of delivery.
        std::vector<Delivery> out;
        for (const Delivery& d : deliveries) {
            if (d.event == event)
                out.push_back(d);
        }
        return out;
    }
    // Tests call this after setup so that only events from the action under test are counted.
    void clear() {
        deliveries.clear();
        endings.clear();
    }

    std::vector<Delivery> deliveries;
    std::vector<Ending> endings;

private:
    // Serves only as the receiver of the bus connections, which ties their lifetime to the log.
    QObject m_context;
};

/// A service core with one room whose accounts have known passwords, on a manual clock.
class RoomFixture {
public:
    // Hashed into the room in the constructor. root() sends it by default, so a root join succeeds
    // unless another password is passed in.
    static inline const QString kRoomPassword = QStringLiteral("room-secret");

    // Members are initialised in declaration order: clock, random, core, membership, log. So core
    // receives a ready clock and random source, and the log attaches to core.events. The fixed
    // seed 42 makes every generated UUID and hash the same from run to run.
    RoomFixture()
        : random(quint64{42})
        , core(clock, random, ServiceOptions{})
        , membership(core)
        , log(core.events) {
        // Set after construction, which overrides the default ServiceOptions the core was built
        // with.
        core.options.sessionLifetime = std::chrono::hours{1};
        auto made = std::make_unique<Room>();
        made->id = random.uuid();
        made->settings = RoomSettings::defaults(QStringLiteral("Test room"));
        made->capacity = 10;
        made->roomPassword = PasswordHash::of(kRoomPassword, random);
        // The directory takes ownership of the room. room points into it and stays usable while
        // core lives.
        room = &core.directory.addRoom(std::move(made));
        addAccount(QStringLiteral("root"), Rank::Root);
        addAccount(QStringLiteral("master"), Rank::Master);
        addAccount(QStringLiteral("admin"), Rank::Admin);
        addAccount(QStringLiteral("member"), Rank::Member);
        // One account for each of four ranks, plus a locked member. Tests add other ranks through
        // addAccount.
        addAccount(QStringLiteral("sleeper"), Rank::Member).locked = true;
    }

    // The returned reference points into room->accounts, and the next addition may move the
    // elements. The constructor therefore uses it at once, as locked = true does.
    Account& addAccount(const QString& name, Rank rank) {
        Account account;
        account.id = random.uuid();
        account.username = name;
        account.password = PasswordHash::of(passwordOf(name), random);
        account.rank = rank;
        account.permissions = permissions::defaultsFor(rank);
        account.createdAt = clock.now();
        room->accounts.push_back(std::move(account));
        return room->accounts.back();
    }
    // Derives each account's known password from its name, for example "member" gives
    // "member-pass".
    static QString passwordOf(const QString& name) { return name + QStringLiteral("-pass"); }

    // The device id comes from the name, for example "device-guest", and the client address is
    // built from that device id and the loopback address.
    static JoinRequest guest(const QString& name) {
        JoinRequest request;
        request.mode = JoinMode::Guest;
        request.username = name;
        request.deviceId = QStringLiteral("device-") + name;
        request.address = clientAddress(request.deviceId, QStringLiteral("127.0.0.1"));
        return request;
    }
    static JoinRequest member(const QString& name, const QString& password = {}) {
        JoinRequest request = guest(name);
        request.mode = JoinMode::Member;
        // An empty password means the account's known one, so tests pass a password only when they
        // mean a different one.
        request.password = password.isEmpty() ? passwordOf(name) : password;
        return request;
    }
    // A root join sends both the root account's password and the room password.
    static JoinRequest root(const QString& roomPassword = kRoomPassword) {
        JoinRequest request = member(QStringLiteral("root"));
        request.mode = JoinMode::Root;
        request.roomPassword = roomPassword;
        return request;
    }

    /// Joins and returns the session token; fails the test on refusal.
    QString join(const JoinRequest& request) {
        const auto joined = membership.join(room->id, request);
        // qFatal aborts the whole test process, not just the current test.
        if (!joined)
            qFatal("join refused: %s", qPrintable(joined.error().code));
        return joined->value(QStringLiteral("sessionToken")).toString();
    }
    QUuid idOf(const QString& token) {
        const auto caller = membership.authorize(room->id, token);
        // A token that no longer authorises yields a null QUuid.
        return caller ? caller->participant.id : QUuid();
    }

    ManualClock clock;
    Random random;
    ServiceCore core;
    Membership membership;
    EventLog log;
    Room* room = nullptr;
};

} // namespace tarnwick::devservice::test
