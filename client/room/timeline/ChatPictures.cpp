// SPDX-License-Identifier: MIT
#include "room/timeline/ChatPictures.h"

#include "foundation/async/Owned.h"
#include "foundation/http/Endpoints.h"
#include "foundation/http/HttpClient.h"
#include "foundation/timing/Timer.h"
#include "room/session/RoomSessionStore.h"

#include <QCoroNetworkReply>
#include <QNetworkReply>
#include <QPointer>

namespace tarnwick {
namespace {

// Every failure (unbuildable path, transport error, status outside 2xx, undecodable bytes) yields
// this same error.
AppError pictureFailure() {
    return AppError::make(ErrorKind::Network, QStringLiteral("The picture could not be loaded"));
}

// Built outside the coroutine, where GCC 12 does not take UTF-16 literals.
std::expected<QNetworkRequest, AppError> pictureRequest(const HttpClientConfig& config, const QString& roomId,
                                                        const QString& imageId, const QString& token) {
    const ApiPath path = apiPath(u"rooms.chatImage",
                                 {{QStringLiteral("roomId"), roomId}, {QStringLiteral("imageId"), imageId}});
    // A path that cannot be built fails the load as a network failure would.
    if (!path)
        return std::unexpected(pictureFailure());
    // StrictMode makes a malformed joined URL come out invalid instead of being silently repaired.
    QNetworkRequest request(QUrl(config.baseUrl.toString(QUrl::FullyEncoded) + *path, QUrl::StrictMode));
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    // Manual cookie control keeps the network manager's cookie jar out of these requests, so only
    // the bearer header authenticates.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    return request;
}

} // namespace

AsyncResult<PictureBytes> fetchChatPicture(HttpClient& http, Scheduler& scheduler, QString roomId,
                                           QString imageId, QString token) {
    const auto request = pictureRequest(http.config(), roomId, imageId, token);
    if (!request)
        co_return std::unexpected(request.error());
    QNetworkReply* reply = http.network().get(*request);
    // The time-out may fire after the reply is gone; the QPointer turns that case into a no-op
    // instead of touching a deleted object.
    const QPointer<QNetworkReply> watched(reply);
    // abort ends the wait with a reply error, which the check below reports as a failure.
    const Timer timeout(scheduler, http.config().timeout, [watched] {
        if (watched)
            watched->abort();
    });
    co_await reply;
    // deleteLater defers deletion, so the status and body can still be read below.
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A reply without a status attribute reads as 0 and fails too.
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299)
        co_return std::unexpected(pictureFailure());
    co_return PictureBytes{reply->readAll()};
}

ChatPictureCache::ChatPictureCache(const RoomSessionStore& session, Fetch fetch, QObject* parent)
    : QObject(parent)
    , m_session(session)
    , m_fetch(std::move(fetch)) {
}

const ChatPictureCache::Entry* ChatPictureCache::find(const QString& roomId, const QString& imageId) const {
    const auto found = std::ranges::find_if(
        m_entries, [&](const Entry& e) { return e.roomId == roomId && e.imageId == imageId; });
    return found == m_entries.cend() ? nullptr : &*found;
}

bool ChatPictureCache::holds(const QString& roomId, const QString& imageId) const {
    return find(roomId, imageId) != nullptr;
}

std::shared_ptr<PictureLoad> ChatPictureCache::picture(const QString& roomId, const QString& imageId) {
    // Repeated requests for a held picture share one load and one fetch. Held loads are pending or
    // loaded, since a failed one is forgotten in settle.
    if (const Entry* held = find(roomId, imageId))
        return held->load;
    auto load = std::make_shared<PictureLoad>();
    const std::optional<QString> token = m_session.validToken(roomId);
    // A room without a valid token gets a fresh Failed load that is never stored, so each later
    // request checks the token again.
    if (!token) {
        // No session for the room: the load fails at once and is not kept.
        load->m_state = PictureLoad::State::Failed;
        return load;
    }
    m_entries.append(Entry{roomId, imageId, load});
    // Lookup is a linear scan over at most kCapacity entries. Appending the 41st entry drops the
    // oldest, even if it is still pending.
    if (m_entries.size() > kCapacity)
        m_entries.removeFirst(); // its holders keep it; the cache lets go
    // The callback holds only a weak pointer. If every holder has released the load, the fetched
    // bytes are dropped unused.
    startOwned(this, m_fetch(roomId, imageId, *token),
               [this, weak = std::weak_ptr<PictureLoad>(load)](const Result<PictureBytes>& bytes) {
                   if (const auto held = weak.lock())
                       settle(held, bytes);
               });
    return load;
}

void ChatPictureCache::settle(const std::shared_ptr<PictureLoad>& load, const Result<PictureBytes>& bytes) {
    QImage image;
    // A failed fetch leaves the image null, so it takes the same path as bytes that do not decode.
    if (bytes)
        image.loadFromData(bytes->data);
    if (image.isNull()) {
        load->m_state = PictureLoad::State::Failed;
        // forget matches by identity, so a load already evicted is left alone and nothing else is
        // removed.
        forget(load.get()); // the next display tries again
    } else {
        load->m_state = PictureLoad::State::Loaded;
        load->m_image = std::move(image);
    }
    // State and image are set before the signal, so listeners read their final values.
    emit load->settled();
}

void ChatPictureCache::forget(const PictureLoad* load) {
    m_entries.removeIf([load](const Entry& e) { return e.load.get() == load; });
}

} // namespace tarnwick
