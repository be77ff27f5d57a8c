// SPDX-License-Identifier: MIT
#pragma once

#include "devservice/domain/MediaToken.h"
#include "devservice/domain/Membership.h"

#include <functional>

namespace tarnwick::devservice {

/// Mic places, raised hands and camera places, and the media token that goes with them. The
/// service decides who may talk; every change reaches the room as hub events.
class VoiceService {
public:
    explicit VoiceService(ServiceCore& core);

    /// The voice token record, or VOICE_UNAVAILABLE without a media server.
    Result<QJsonObject> token(const Caller& caller) const;
    /// Whether the caller may talk now (asked again after a chat mute ends); the media server
    /// hears the answer too.
    QJsonObject permissions(const Caller& caller);

    /// Whoever keeps the media server's permissions in step; told the whole permission whenever a
    /// place or a mute changes it.
    using PermissionSink = std::function<void(const QString& roomName, const QString& identity,
                                              const MediaPermission& permission)>;
    void onPermissionChange(PermissionSink sink) { m_permissionSink = std::move(sink); }

    Result<void> takeMic(const Caller& caller);
    void releaseMic(const Caller& caller);
    Result<void> raiseHand(const Caller& caller);
    void lowerHand(const Caller& caller);
    Result<void> takeCamera(const Caller& caller);
    void releaseCamera(const Caller& caller);

    Result<void> grantMic(const Caller& caller, const QUuid& targetId);
    Result<void> revokeMic(const Caller& caller, const QUuid& targetId);
    Result<void> lowerHandOf(const Caller& caller, const QUuid& targetId);
    Result<void> stopCamera(const Caller& caller, const QUuid& targetId);

    /// A mute began or ended: the hand goes down at its start, the places stay, and the media
    /// permissions follow.
    void muteChanged(Room& room, Participant& participant);

    /// Raises or lowers a hand, whoever asks (the demo's members too).
    void setHand(Room& room, Participant& participant, bool raised);
    /// Gives or takes a mic place and tells the room. `byStaff`: staff (or the hand queue they
    /// keep) decided it, so the holder also hears MicGranted or MicRevoked.
    void setSpeaker(Room& room, Participant& participant, bool speaker, bool byStaff);
    /// Gives or takes a camera place (the demo's members hold theirs without asking).
    void setCamera(const Room& room, Participant& participant, bool on);

private:
    ServiceCore& m_core;
    PermissionSink m_permissionSink;

    int speakers(const Room& room) const;
    int cameras(const Room& room) const;
    Result<Participant*> staffTarget(const Caller& caller, const QUuid& targetId, bool needRank) const;
    void speakersChanged(const Room& room);
    void sendPermission(const Room& room, const Participant& participant);
};

} // namespace tarnwick::devservice
