// SPDX-License-Identifier: MIT
#pragma once

#include "ManualScheduler.h"
#include "TestHttpServer.h"
#include "foundation/http/HttpClient.h"
#include "foundation/i18n/Translator.h"
#include "foundation/room/RoomRecords.h"
#include "foundation/storage/SecureStorage.h"

#include <QCoroTask>
#include <QJsonObject>

namespace tarnwick::test {

inline const QString kRoomId = QStringLiteral("6f1c2a0e-4b7d-4c1a-9e2f-3a5b7c9d1e01");
inline const QString kMeId = QStringLiteral("8c7e0b5a-2d1f-4e3a-9b6c-5d4e3f2a1b0c");

inline const QString kEventTime = QStringLiteral("2026-03-01T10:00:00Z");

/// A participant as the service lists it: a guest without a rank, a member with one.
inline QJsonObject participant(const QString& id, const QString& name, const QString& rank = {},
                               const QJsonObject& extra = {}) {
    QJsonObject p{{"id", id},
                  {"name", name},
                  {"mode", rank.isEmpty() ? "GUEST" : "MEMBER"},
                  {"rank", rank.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(rank)},
                  {"joinedAt", kEventTime}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        p.insert(it.key(), it.value());
    return p;
}

/// A guest's identity, as a chat line carries its sender.
inline QJsonObject identity(const QString& id, const QString& name) {
    return QJsonObject{{"id", id}, {"name", name}, {"mode", "GUEST"}, {"rank", QJsonValue::Null}};
}

/// The payload with the test room's id.
inline QJsonObject withRoom(QJsonObject payload) {
    payload.insert("roomId", kRoomId);
    return payload;
}

/// A join answer for the test room, expiring at `expiresAt`.
inline JoinResponse joinResponse(qint64 expiresAt) {
    return JoinResponse{
        .sessionToken = QStringLiteral("room-token"),
        .expiresAt = expiresAt,
        .roomId = kRoomId,
        .roomTitle = QStringLiteral("Evening chat"),
        .identity = {.id = kMeId,
                     .name = QStringLiteral("Layla"),
                     .mode = JoinMode::Member,
                     .rank = AccountRank::Master,
                     .isMasterGirl = true},
    };
}

/// The test room's session as an owner window lends it.
inline SessionHandoff handoff(std::optional<qint64> expiresAt) {
    return SessionHandoff{
        .roomId = kRoomId,
        .roomName = QStringLiteral("Evening chat"),
        .meId = kMeId,
        .meName = QStringLiteral("Layla"),
        .mode = JoinMode::Guest,
        .rank = std::nullopt,
        .isMasterGirl = false,
        .avatarIndex = 7,
        .sessionToken = QStringLiteral("room-token"),
        .expiresAt = expiresAt,
    };
}

/// A window's HTTP client against a local scripted server, on a hand-driven clock.
struct HttpParts {
    TestHttpServer server;
    ManualScheduler time;
    Translator translator{Translations::builtIn()};
    TokenStore tokens{SecureStorage{KeyValueAdapter::inMemory(QStringLiteral("tarnwick.secure")), false}};
    HttpClient http{HttpClientConfig{server.baseUrl(), std::chrono::milliseconds(15000)}, tokens, time,
                    translator};

    HttpParts() { translator.setLanguage(Language::En); }
};

template <class T> Result<T> await(AsyncResult<T> task) {
    return QCoro::waitFor(std::move(task));
}

} // namespace tarnwick::test
