// SPDX-License-Identifier: MIT
#pragma once

#include <QSet>
#include <QString>

namespace tarnwick::media {

/// The state of one voice connection, published whole on every change.
struct VoiceSnapshot {
    enum class Status { Connecting, Connected, Reconnecting, Disconnected };

    Status status = Status::Connecting;
    bool micOn = false;
    /// Holds a mic place: the media server lets the user publish a microphone.
    bool canSpeak = false;
    QSet<QString> speakingIds;
    /// Audio cannot play until the user interacts with the window.
    bool audioBlocked = false;
    bool cameraOn = false;
    bool canUseCamera = false;
    /// Participants whose camera video this client receives.
    QSet<QString> cameraParticipantIds;
    /// Participants (the user included) who have a camera on.
    QSet<QString> cameraOwnerIds;

    friend bool operator==(const VoiceSnapshot&, const VoiceSnapshot&) = default;
};

/// Why a voice connection ended without being closed here.
enum class VoiceEnd {
    Duplicate, ///< the same identity joined voice elsewhere
    Removed,   ///< the media server removed the participant
    Lost,      ///< any other reason
};

} // namespace tarnwick::media
