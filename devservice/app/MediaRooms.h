// SPDX-License-Identifier: MIT
#pragma once

#include "devservice/core/Clock.h"
#include "devservice/domain/MediaToken.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <map>
#include <optional>
#include <utility>

class QNetworkReply;

namespace tarnwick::devservice {

/// Keeps the media server's permissions in step with the service's decisions, over the server's
/// Twirp API (RoomService.UpdateParticipant). Requests never block the service; a participant's
/// changes go out one at a time in order, and only the newest waiting one is sent. Failures are
/// logged and otherwise harmless: a participant not yet in the media room gets its permissions
/// from the token it connects with, and in case that token was minted just before the change, the
/// change is sent twice more, a little later.
class MediaRooms final : public QObject {
    Q_OBJECT

public:
    MediaRooms(MediaServer server, Clock& clock, QObject* parent = nullptr);
    ~MediaRooms() override;

    void updatePermission(const QString& roomName, const QString& identity,
                          const MediaPermission& permission);
    /// Takes someone who left the room (kicked, banned, gone) out of its media room too, whatever
    /// their client does (RoomService.RemoveParticipant).
    void removeParticipant(const QString& roomName, const QString& identity);

    /// Requests on the way or waiting (a retry included).
    int pending() const;

    static constexpr int kRetries = 2;
    static constexpr std::chrono::milliseconds kRetryDelay{2000};

signals:
    /// The server's answer to one request: the HTTP status (0 when none came) and its Twirp code.
    void answered(const QString& roomName, const QString& identity, int status, const QString& code);

private:
    using Key = std::pair<QString, QString>;
    /// A new permission, or none: out of the media room.
    using Change = std::optional<MediaPermission>;
    struct Lane {
        QNetworkReply* inFlight = nullptr;
        std::optional<Change> waiting;
        Change sent;
        int retries = 0;
        Timer retry;
    };

    MediaServer m_server;
    Clock& m_clock;
    QNetworkAccessManager m_network;
    std::map<Key, Lane> m_lanes;

    void change(const Key& key, const Change& change);
    void send(const Key& key, const Change& change);
    void finished(const Key& key, QNetworkReply* reply);
};

} // namespace tarnwick::devservice
