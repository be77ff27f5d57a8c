// SPDX-License-Identifier: MIT
#pragma once

#include "devservice/domain/Membership.h"

namespace tarnwick::devservice {

/// Mic places, raised hands and camera places, and the media token that goes with them. The
/// service decides who may talk; every change reaches the room as hub events.
class VoiceService {
public:
    explicit VoiceService(ServiceCore& core);

    /// The voice token record, or VOICE_UNAVAILABLE without a media server.
    Result<QJsonObject> token(const Caller& caller) const;
    /// Whether the caller may talk now (asked again after a chat mute ends).
    QJsonObject permissions(const Caller& caller) const;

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

    /// Takes the mic from someone who may no longer talk (muted, for instance).
    void silence(Room& room, Participant& participant);

    /// Raises or lowers a hand, whoever asks (the demo's members too).
    void setHand(Room& room, Participant& participant, bool raised);
    /// Gives or takes a mic place and tells the room. `byStaff`: staff (or the hand queue they
    /// keep) decided it, so the holder also hears MicGranted or MicRevoked.
    void setSpeaker(Room& room, Participant& participant, bool speaker, bool byStaff);

private:
    ServiceCore& m_core;

    int speakers(const Room& room) const;
    int cameras(const Room& room) const;
    Result<Participant*> staffTarget(const Caller& caller, const QUuid& targetId, bool needRank) const;
    void speakersChanged(const Room& room);
};

} // namespace tarnwick::devservice
