// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/async/Task.h"
#include "foundation/http/HttpClient.h"

#include <QJsonValue>

namespace tarnwick {

/// The path of a room endpoint for one room.
inline ApiPath roomPath(QStringView endpoint, const QString& roomId) {
    return apiPath(endpoint, {{QStringLiteral("roomId"), roomId}});
}

/// A request authorised by the room session token.
inline RequestOptions withRoomToken(const QString& token) {
    return optionsFor(Authorization::Room, token);
}

/// A call whose answer nobody reads: only its success matters.
[[nodiscard]] AsyncResult<void> ignoringAnswer(AsyncResult<QJsonValue> pending);

} // namespace tarnwick
