// SPDX-License-Identifier: MIT
#include "devservice/app/MediaRooms.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace tarnwick::devservice {

namespace {

Q_LOGGING_CATEGORY(lcMedia, "devservice.media", QtInfoMsg)

constexpr int kTimeoutMs = 10000;

} // namespace

MediaRooms::MediaRooms(MediaServer server, Clock& clock, QObject* parent)
    : QObject(parent)
    , m_server(std::move(server))
    , m_clock(clock) {
}

MediaRooms::~MediaRooms() {
    // Each in-flight reply is disconnected from this before abort, so its finished signal cannot
    // reach a MediaRooms being destroyed.
    for (auto& [key, lane] : m_lanes) {
        if (lane.inFlight) {
            lane.inFlight->disconnect(this);
            lane.inFlight->abort();
        }
    }
}

int MediaRooms::pending() const {
    int count = 0;
    for (const auto& [key, lane] : m_lanes)
        count += (lane.inFlight ? 1 : 0) + (lane.waiting ? 1 : 0) + (lane.retry.armed() ? 1 : 0);
    return count;
}

void MediaRooms::updatePermission(const QString& roomName, const QString& identity,
                                  const MediaPermission& permission) {
    change(Key{roomName, identity}, permission);
}

void MediaRooms::removeParticipant(const QString& roomName, const QString& identity) {
    change(Key{roomName, identity}, std::nullopt);
}

// There is one lane per room and identity pair. A new change cancels a pending retry and resets
// the retry count.
void MediaRooms::change(const Key& key, const Change& change) {
    Lane& lane = m_lanes[key];
    lane.retry.reset();
    lane.retries = 0;
    // Two requests on the way could overtake each other; the later decision must win.
    if (lane.inFlight) {
        // A waiting change is overwritten, so only the newest waits. For example, an update in
        // flight followed by another update and then a removal leaves only the removal waiting.
        lane.waiting = change;
        return;
    }
    send(key, change);
}

void MediaRooms::send(const Key& key, const Change& change) {
    const auto& [roomName, identity] = key;
    // A present change is sent as UpdateParticipant; nullopt means a removal, sent as
    // RemoveParticipant with just room and identity.
    QNetworkRequest request(mediaApiUrl(m_server, change ? QStringLiteral("UpdateParticipant")
                                                         : QStringLiteral("RemoveParticipant")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // A fresh admin token is made for every request from the room name and the clock's current
    // time.
    request.setRawHeader("Authorization",
                         "Bearer " + mediaAdminToken(m_server, roomName, m_clock.now()).toLatin1());
    request.setTransferTimeout(kTimeoutMs);
    const QJsonObject body =
        change ? updateParticipantRequest(roomName, identity, *change)
               : QJsonObject{{QStringLiteral("room"), roomName}, {QStringLiteral("identity"), identity}};
    QNetworkReply* reply = m_network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    Lane& lane = m_lanes[key];
    lane.inFlight = reply;
    // The lane keeps what was sent, because finished needs it to tell a removal from an update and
    // the retry timer resends it.
    lane.sent = change;
    connect(reply, &QNetworkReply::finished, this, [this, key, reply] { finished(key, reply); });
}

void MediaRooms::finished(const Key& key, QNetworkReply* reply) {
    // The reply is deleted later rather than at once, because this runs from the reply's own
    // finished signal.
    reply->deleteLater();
    // Without an HTTP status, for example on a network error or timeout, status is 0 and the
    // warning below shows the reply's error text instead.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    const QString code = status == 200 ? QString() : answer.value(QStringLiteral("code")).toString();
    const auto& [roomName, identity] = key;
    Lane& lane = m_lanes[key];
    const bool removal = !lane.sent;
    if (status == 200) {
        qCDebug(lcMedia).noquote() << identity << (removal ? "taken out of" : "has new permissions in")
                                   << roomName;
    } else if (code == QLatin1String("not_found")) {
        // Not in the media room (yet): the token it connects with carries the same permissions.
        qCDebug(lcMedia).noquote() << identity << "is not in media room" << roomName;
    } else {
        // The reply carries no secret; the request's token stays out of the log.
        qCWarning(lcMedia).noquote() << (removal ? "removal of" : "media permissions of") << identity << "in"
                                     << roomName << "not done:"
                                     << (status ? QString::number(status) : reply->errorString()) << code
                                     << answer.value(QStringLiteral("msg")).toString();
    }
    lane.inFlight = nullptr;
    // A waiting change is sent next whatever this answer was, with the retry count reset.
    if (const std::optional<Change> next = std::exchange(lane.waiting, std::nullopt)) {
        lane.retries = 0;
        send(key, *next);
    } else if (code == QLatin1String("not_found") && !removal && lane.retries < kRetries) {
        ++lane.retries;
        lane.retry.start(m_clock, kRetryDelay, [this, key] {
            // The lane is looked up again when the timer fires, since the entry may have been
            // erased by then.
            const auto found = m_lanes.find(key);
            if (found != m_lanes.end())
                send(key, found->second.sent);
        });
    } else {
        // A lane with nothing left to do is erased, so pending() falls back to zero.
        m_lanes.erase(key);
    }
    // The answered signal is emitted only after the lane's state is settled; it carries status 0
    // when there was no HTTP status.
    emit answered(roomName, identity, status, code);
}

} // namespace tarnwick::devservice
