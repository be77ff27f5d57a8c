// SPDX-License-Identifier: MIT
#include "room/join/JoinApi.h"

#include "foundation/http/Endpoints.h"
#include "foundation/http/HttpClient.h"
#include "foundation/json/JsonReader.h"
#include "foundation/settings/Settings.h"

#include <QUuid>

namespace tarnwick {
namespace {

// Fills both the roomId and knockId placeholders of the named endpoint; shared by the status and
// cancel calls.
ApiPath knockPath(QStringView endpoint, const QString& roomId, const QString& knockId) {
    return apiPath(endpoint, {{QStringLiteral("roomId"), roomId}, {QStringLiteral("knockId"), knockId}});
}

ApiPath cancelPath(const QString& roomId, const QString& knockId) {
    return knockPath(u"rooms.knock", roomId, knockId);
}

} // namespace

// A stored id is reused only when it is a UUID; a missing or malformed one is replaced by a fresh
// braceless UUID.
QString deviceId(LocalStorage* storage, StorageWriter writer) {
    if (storage) {
        if (const auto stored = storage->getItem(kDeviceIdKey); stored && isUuid(*stored))
            return *stored;
    }
    const QString fresh = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The setItem result is discarded: the fresh id is returned whether or not it was kept.
    if (storage)
        (void)storage->setItem(kDeviceIdKey, fresh, writer);
    return fresh;
}

JoinApi::JoinApi(HttpClient& http)
    : m_http(http) {
}

AsyncResult<JoinResponse> JoinApi::join(const QString& roomId, const JoinRequest& request) {
    return m_http.post(apiPath(u"rooms.join", {{QStringLiteral("roomId"), roomId}}), request.toJson(),
                       &JoinResponse::read, optionsFor(Authorization::None));
}

AsyncResult<KnockStatus> JoinApi::knockStatus(const QString& roomId, const QString& knockId) {
    return m_http.get(knockPath(u"rooms.knockStatus", roomId, knockId), &readKnockStatus,
                      optionsFor(Authorization::None));
}

// roomId and knockId are taken by value so the coroutine frame holds its own copies across the
// suspension; on success the DELETE reply's body is dropped and only an error is passed on.
AsyncResult<void> JoinApi::cancelKnock(QString roomId, QString knockId) {
    // The path is made outside the coroutine body: g++ 12 cannot take u"" literals inside one.
    auto answer = co_await m_http.del(cancelPath(roomId, knockId), optionsFor(Authorization::None));
    if (!answer)
        co_return std::unexpected(answer.error());
    co_return Result<void>{};
}

} // namespace tarnwick
