// SPDX-License-Identifier: MIT
#pragma once

#include "room/records/VoiceSettings.h"

#include <QObject>
#include <optional>

namespace tarnwick {

class RoomHub;
class RoomSessionStore;

/// What the voice controller reads of its room: whether the hub is connected, the user's own hand
/// and mute, and the voice settings. A room window keeps it in step with its hub (`follow`);
/// tests set it directly.
class VoiceRoom : public QObject {
    Q_OBJECT

public:
    /// A mute: until when (epoch ms), or none for "until unmuted".
    using Mute = std::optional<qint64>;

    using QObject::QObject;

    bool hubConnected() const { return m_hubConnected; }
    const std::optional<qint64>& handRaisedAt() const { return m_handRaisedAt; }
    /// None while the user is not muted.
    const std::optional<Mute>& mute() const { return m_mute; }
    /// Muted without an end, or with an end after `now`.
    bool mutedAt(qint64 now) const { return m_mute && (!*m_mute || **m_mute > now); }
    const std::optional<VoiceSettings>& settings() const { return m_settings; }

    void setHubConnected(bool connected);
    void setHandRaisedAt(std::optional<qint64> at);
    void setMute(std::optional<Mute> mute);
    void setSettings(std::optional<VoiceSettings> settings);

    /// Keeps this in step with the hub and the session for as long as all three live.
    void follow(RoomHub& hub, const RoomSessionStore& session);

signals:
    void hubConnectedChanged();
    void handChanged();
    void muteChanged();
    void settingsChanged();

private:
    bool m_hubConnected = false;
    std::optional<qint64> m_handRaisedAt;
    std::optional<Mute> m_mute;
    std::optional<VoiceSettings> m_settings;
};

} // namespace tarnwick
