// SPDX-License-Identifier: MIT
#include "devservice/domain/VoiceService.h"

#include "devservice/core/Time.h"
#include "devservice/domain/Access.h"

#include <QJsonArray>

namespace tarnwick::devservice {

namespace {

// Runs a room's voice and camera places. A participant takes or releases the mic, raises or lowers
// a hand, or switches their camera, and holders of MIC_CONTROL can do the same to others. Each
// change goes through setSpeaker, setHand or setCamera, which do nothing when the state already
// matches. Otherwise they announce the change to the room and push the participant's recomputed
// media permission to the permission sink. The about function builds the roomId and participantId
// payload those announcements share. token signs a media grant for the configured server, or
// answers VOICE_UNAVAILABLE when none is set.
QJsonObject about(const Room& room, const Participant& participant) {
    return QJsonObject{{QStringLiteral("roomId"), idText(room.id)},
                       {QStringLiteral("participantId"), idText(participant.id)}};
}

} // namespace

VoiceService::VoiceService(ServiceCore& core)
    : m_core(core) {
    // Registered in the constructor so that a departing speaker's freed place is announced; the
    // departure of a non-speaker sends nothing here.
    m_core.events.onDeparture([this](Room& room, const Participant& participant) {
        if (participant.speaker)
            speakersChanged(room);
    });
}

int VoiceService::speakers(const Room& room) const {
    // The count scans the participants on every call, so it follows the speaker flags without a
    // separate counter.
    return static_cast<int>(
        std::ranges::count_if(room.participants, [](const Participant& p) { return p.speaker; }));
}

int VoiceService::cameras(const Room& room) const {
    return static_cast<int>(
        std::ranges::count_if(room.participants, [](const Participant& p) { return p.cameraOn; }));
}

void VoiceService::speakersChanged(const Room& room) {
    QJsonArray ids;
    for (const Participant& p : room.participants) {
        if (p.speaker)
            ids.append(idText(p.id));
    }
    m_core.events.send(
        room.everyone(), QStringLiteral("SpeakersChanged"),
        QJsonObject{{QStringLiteral("roomId"), idText(room.id)}, {QStringLiteral("speakers"), ids}});
}

Result<QJsonObject> VoiceService::token(const Caller& caller) const {
    if (!m_core.options.media)
        return fail(QStringLiteral("VOICE_UNAVAILABLE"));
    const Participant& p = caller.participant;
    const QDateTime now = m_core.now();
    const MediaGrant grant{idText(caller.room.id),  idText(p.id),     p.name,
                           mediaPermission(p, now), now.addSecs(-10), caller.session.expiresAt};
    return QJsonObject{{QStringLiteral("url"), m_core.options.media->url},
                       {QStringLiteral("token"), mediaAccessToken(*m_core.options.media, grant)},
                       {QStringLiteral("roomName"), grant.roomName},
                       {QStringLiteral("identity"), grant.identity},
                       {QStringLiteral("canSpeak"), grant.permission.microphone},
                       {QStringLiteral("canUseCamera"), grant.permission.camera},
                       {QStringLiteral("expiresAt"), isoTime(grant.expiresAt)}};
}

QJsonObject VoiceService::permissions(const Caller& caller) {
    // Sent even when nothing seems to have changed: the client asks because it thinks otherwise.
    sendPermission(caller.room, caller.participant);
    return QJsonObject{
        {QStringLiteral("canSpeak"), mediaPermission(caller.participant, m_core.now()).microphone}};
}

void VoiceService::sendPermission(const Room& room, const Participant& participant) {
    // When no sink is set, permission changes are not pushed anywhere.
    if (m_permissionSink)
        m_permissionSink(idText(room.id), idText(participant.id), mediaPermission(participant, m_core.now()));
}

void VoiceService::setSpeaker(Room& room, Participant& participant, bool speaker, bool byStaff) {
    // This returns early when nothing changes, so a repeated take or release sends no events.
    if (participant.speaker == speaker)
        return;
    participant.speaker = speaker;
    // Becoming a speaker clears a raised hand first, so HandLowered goes out before
    // SpeakersChanged.
    if (speaker && participant.handRaisedAt)
        setHand(room, participant, false);
    speakersChanged(room);
    sendPermission(room, participant);
    // Only a place handed out or taken back by someone else is news to its holder: a place taken
    // or given back by the holder themself shows in SpeakersChanged alone.
    if (!byStaff)
        return;
    m_core.events.send(room.everyone(), speaker ? QStringLiteral("MicGranted") : QStringLiteral("MicRevoked"),
                       about(room, participant));
}

void VoiceService::setHand(Room& room, Participant& participant, bool raised) {
    // has_value() equals raised exactly when the hand is already in the requested state.
    if (participant.handRaisedAt.has_value() == raised)
        return;
    if (raised) {
        participant.handRaisedAt = m_core.now();
        QJsonObject payload = about(room, participant);
        payload.insert(QStringLiteral("raisedAt"), isoTime(*participant.handRaisedAt));
        m_core.events.send(room.everyone(), QStringLiteral("HandRaised"), payload);
    } else {
        participant.handRaisedAt.reset();
        m_core.events.send(room.everyone(), QStringLiteral("HandLowered"), about(room, participant));
    }
}

Result<void> VoiceService::takeMic(const Caller& caller) {
    Participant& p = caller.participant;
    Room& room = caller.room;
    // Someone already speaking gets success before any rule is checked, so a speaker muted after
    // taking the mic still answers OK.
    if (p.speaker)
        return {};
    if (p.isMutedAt(m_core.now()) || !admits(room.voice.whoCanSpeak, p.displayRank()))
        return fail(QStringLiteral("MIC_NOT_ALLOWED"));
    // Root rank and staff joins skip the hand-raise rule and the speaker cap, but not the mute and
    // whoCanSpeak checks above.
    const bool freeToTalk = p.rank == Rank::Root || p.mode == JoinMode::Staff;
    if (room.voice.handRaise() && !freeToTalk)
        return fail(QStringLiteral("HAND_RAISE_REQUIRED"));
    // With maxSpeakers set to 3 and three speakers already on, a fourth ordinary take fails with
    // SPEAKERS_FULL. An unset maxSpeakers means there is no cap.
    if (room.voice.maxSpeakers && speakers(room) >= *room.voice.maxSpeakers && !freeToTalk)
        return fail(QStringLiteral("SPEAKERS_FULL"));
    setSpeaker(room, p, true, false);
    return {};
}

void VoiceService::releaseMic(const Caller& caller) {
    setSpeaker(caller.room, caller.participant, false, false);
}

Result<void> VoiceService::raiseHand(const Caller& caller) {
    Participant& p = caller.participant;
    if (p.isMutedAt(m_core.now()) || !admits(caller.room.voice.whoCanSpeak, p.displayRank()))
        return fail(QStringLiteral("MIC_NOT_ALLOWED"));
    // A current speaker passes the checks but raises no hand.
    if (!p.speaker)
        setHand(caller.room, p, true);
    return {};
}

void VoiceService::lowerHand(const Caller& caller) {
    setHand(caller.room, caller.participant, false);
}

Result<void> VoiceService::takeCamera(const Caller& caller) {
    Participant& p = caller.participant;
    const Room& room = caller.room;
    if (p.cameraOn)
        return {};
    if (p.isMutedAt(m_core.now()) || !admits(room.voice.whoCanSendCamera, p.displayRank()))
        return fail(QStringLiteral("CAMERA_NOT_ALLOWED"));
    // Unlike the mic, the camera cap has no exemption for root or staff.
    if (room.voice.maxCameras && cameras(room) >= *room.voice.maxCameras)
        return fail(QStringLiteral("CAMERAS_FULL"));
    setCamera(room, p, true);
    return {};
}

void VoiceService::releaseCamera(const Caller& caller) {
    setCamera(caller.room, caller.participant, false);
}

void VoiceService::setCamera(const Room& room, Participant& participant, bool on) {
    if (participant.cameraOn == on)
        return;
    // Camera changes send no room event, only the permission update.
    participant.cameraOn = on;
    sendPermission(room, participant);
}

Result<Participant*> VoiceService::staffTarget(const Caller& caller, const QUuid& targetId,
                                               bool needRank) const {
    TW_CHECK(access::holds(caller, QStringLiteral("MIC_CONTROL")));
    Participant* target = caller.room.participant(targetId);
    if (!target)
        return fail(QStringLiteral("PARTICIPANT_NOT_FOUND"));
    if (needRank && target->mode == JoinMode::Staff)
        return fail(QStringLiteral("STAFF_CANNOT_BE_MODERATED"));
    if (needRank && !canModerate(caller.participant.displayRank(), target->displayRank()))
        return fail(QStringLiteral("RANK_TOO_LOW"));
    return target;
}

Result<void> VoiceService::grantMic(const Caller& caller, const QUuid& targetId) {
    TW_TRY(target, staffTarget(caller, targetId, false));
    Participant& p = **target;
    if (p.speaker)
        return {};
    // A staff grant still respects mutes and the speaker cap, but not whoCanSpeak or hand-raise
    // mode.
    if (p.isMutedAt(m_core.now()))
        return fail(QStringLiteral("MIC_NOT_ALLOWED"));
    if (caller.room.voice.maxSpeakers && speakers(caller.room) >= *caller.room.voice.maxSpeakers)
        return fail(QStringLiteral("SPEAKERS_FULL"));
    setSpeaker(caller.room, p, true, true);
    return {};
}

Result<void> VoiceService::revokeMic(const Caller& caller, const QUuid& targetId) {
    TW_TRY(target, staffTarget(caller, targetId, true));
    setSpeaker(caller.room, **target, false, true);
    return {};
}

Result<void> VoiceService::lowerHandOf(const Caller& caller, const QUuid& targetId) {
    TW_TRY(target, staffTarget(caller, targetId, false));
    setHand(caller.room, **target, false);
    return {};
}

Result<void> VoiceService::stopCamera(const Caller& caller, const QUuid& targetId) {
    TW_TRY(target, staffTarget(caller, targetId, true));
    setCamera(caller.room, **target, false);
    return {};
}

void VoiceService::muteChanged(Room& room, Participant& participant) {
    // A newly muted participant loses a raised hand. A current speaker keeps the speaker place;
    // only the pushed permission changes.
    if (participant.isMutedAt(m_core.now()))
        setHand(room, participant, false);
    sendPermission(room, participant);
}

} // namespace tarnwick::devservice
