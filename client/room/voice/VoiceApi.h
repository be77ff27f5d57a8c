// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/async/Task.h"

#include <QString>

namespace tarnwick {

class HttpClient;
class JsonReader;

/// What the service answers for a voice connection.
struct VoiceToken {
    QString url; ///< ws:// or wss://
    QString token;
    QString roomName;
    QString identity;
    bool canSpeak = false;
    bool canUseCamera = false;
    qint64 expiresAt = 0; ///< epoch milliseconds

    static VoiceToken read(const JsonReader& reader);

    friend bool operator==(const VoiceToken&, const VoiceToken&) = default;
};

/// The voice calls of a room session, authorised by the room session token. Virtual so that the
/// voice controller's tests can script the service's answers and their timing.
class VoiceApi {
public:
    explicit VoiceApi(HttpClient& http)
        : m_http(http) {}
    virtual ~VoiceApi() = default;

    /// POST /rooms/{roomId}/voice/token, before every connection attempt.
    [[nodiscard]] virtual AsyncResult<VoiceToken> token(QString roomId, QString sessionToken);
    /// POST /rooms/{roomId}/voice/permissions: the service looks at the media permissions again.
    [[nodiscard]] virtual AsyncResult<void> refreshPermissions(QString roomId, QString sessionToken);
    /// POST (take) or DELETE (give back) /rooms/{roomId}/voice/mic.
    [[nodiscard]] virtual AsyncResult<void> setMicPlace(QString roomId, QString sessionToken, bool take);
    /// POST (raise) or DELETE (lower) /rooms/{roomId}/voice/hand.
    [[nodiscard]] virtual AsyncResult<void> setHand(QString roomId, QString sessionToken, bool raised);
    /// POST (take) or DELETE (give back) /rooms/{roomId}/voice/camera.
    [[nodiscard]] virtual AsyncResult<void> setCameraPlace(QString roomId, QString sessionToken, bool take);
    /// Staff: DELETE /rooms/{roomId}/voice/participants/{participantId}/camera.
    [[nodiscard]] virtual AsyncResult<void> turnOffCamera(QString roomId, QString sessionToken,
                                                          QString participantId);

private:
    HttpClient& m_http;
};

} // namespace tarnwick
