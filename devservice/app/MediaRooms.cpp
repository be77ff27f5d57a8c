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
    const Key key{roomName, identity};
    Lane& lane = m_lanes[key];
    lane.retry.reset();
    lane.retries = 0;
    // Two requests on the way could overtake each other; the later decision must win.
    if (lane.inFlight) {
        lane.waiting = permission;
        return;
    }
    send(key, permission);
}

void MediaRooms::send(const Key& key, const MediaPermission& permission) {
    QNetworkRequest request(mediaApiUrl(m_server, QStringLiteral("UpdateParticipant")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("Authorization",
                         "Bearer " + mediaAdminToken(m_server, key.first, m_clock.now()).toLatin1());
    request.setTransferTimeout(kTimeoutMs);
    const QByteArray body = QJsonDocument(updateParticipantRequest(key.first, key.second, permission))
                                .toJson(QJsonDocument::Compact);
    QNetworkReply* reply = m_network.post(request, body);
    Lane& lane = m_lanes[key];
    lane.inFlight = reply;
    lane.sent = permission;
    connect(reply, &QNetworkReply::finished, this, [this, key, reply] { finished(key, reply); });
}

void MediaRooms::finished(const Key& key, QNetworkReply* reply) {
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    const QString code = status == 200 ? QString() : answer.value(QStringLiteral("code")).toString();
    const auto& [roomName, identity] = key;
    if (status == 200) {
        qCDebug(lcMedia).noquote() << "permissions of" << identity << "in" << roomName << "updated";
    } else if (code == QLatin1String("not_found")) {
        // Not in the media room (yet): the token it connects with carries the same permissions.
        qCDebug(lcMedia).noquote() << identity << "is not in media room" << roomName;
    } else {
        // The reply carries no secret; the request's token stays out of the log.
        qCWarning(lcMedia).noquote() << "media permissions of" << identity << "in" << roomName
                                     << "not updated:"
                                     << (status ? QString::number(status) : reply->errorString()) << code
                                     << answer.value(QStringLiteral("msg")).toString();
    }

    Lane& lane = m_lanes[key];
    lane.inFlight = nullptr;
    if (const std::optional<MediaPermission> next = std::exchange(lane.waiting, std::nullopt)) {
        lane.retries = 0;
        send(key, *next);
    } else if (code == QLatin1String("not_found") && lane.retries < kRetries) {
        ++lane.retries;
        lane.retry.start(m_clock, kRetryDelay, [this, key] {
            const auto found = m_lanes.find(key);
            if (found != m_lanes.end())
                send(key, found->second.sent);
        });
    } else {
        m_lanes.erase(key);
    }
    emit answered(roomName, identity, status, code);
}

} // namespace tarnwick::devservice
