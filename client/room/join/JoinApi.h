// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/async/Task.h"
#include "foundation/room/RoomRecords.h"
#include "foundation/storage/LocalStorage.h"
#include "room/join/JoinRules.h"

namespace tarnwick {

class HttpClient;

/// This installation's id, kept in local storage for good so that a room's staff can ban a
/// device. When storage cannot keep it, a fresh one serves this request only.
QString deviceId(LocalStorage* storage, StorageWriter writer);
inline const QString kDeviceIdKey = QStringLiteral("tarnwick:deviceId");

/// The three calls of joining; none carries authorisation or refreshes a token.
class JoinApi {
public:
    explicit JoinApi(HttpClient& http);

    [[nodiscard]] AsyncResult<JoinResponse> join(const QString& roomId, const JoinRequest& request);
    [[nodiscard]] AsyncResult<KnockStatus> knockStatus(const QString& roomId, const QString& knockId);
    [[nodiscard]] AsyncResult<void> cancelKnock(QString roomId, QString knockId);

private:
    HttpClient& m_http;
};

} // namespace tarnwick
