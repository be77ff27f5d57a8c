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
