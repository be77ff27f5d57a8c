// SPDX-License-Identifier: MIT
#include "room/voice/VoiceRoom.h"

#include "room/hub/RoomHub.h"
#include "room/session/RoomSessionStore.h"

namespace tarnwick {

void VoiceRoom::setHubConnected(bool connected) {
    // std::exchange stores the new value and hands back the old one, so the signal goes out only
    // on a real change and repeated identical hub updates stay silent.
    if (std::exchange(m_hubConnected, connected) != connected)
        emit hubConnectedChanged();
}

void VoiceRoom::setHandRaisedAt(std::optional<qint64> at) {
    if (std::exchange(m_handRaisedAt, at) != at)
        emit handChanged();
}

void VoiceRoom::setMute(std::optional<Mute> mute) {
    if (std::exchange(m_mute, mute) != mute)
        emit muteChanged();
}

void VoiceRoom::setSettings(std::optional<VoiceSettings> settings) {
    if (m_settings == settings)
        return;
    m_settings = std::move(settings);
    emit settingsChanged();
}

void VoiceRoom::follow(RoomHub& hub, const RoomSessionStore& session) {
    const auto status = [this, &hub] {
        setHubConnected(hub.status() == RoomHub::Status::Connected);
    };
    const auto hand = [this, &hub, &session] {
        std::optional<qint64> at;
        // With no participant list yet, or without the user's own id in it, the hand falls back to
        // none.
        if (const auto& list = hub.participants()) {
            const QString meId = session.meId();
            for (const Participant& p : *list) {
                if (p.id == meId) {
                    at = p.handRaisedAt;
                    break;
                }
            }
        }
        setHandRaisedAt(at);
    };
    const auto mutes = [this, &hub, &session] {
        const auto it = hub.mutes().constFind(session.meId());
        // A missing entry means not muted, while an entry holding no end is a mute until unmuted;
        // mutedAt tells the two apart.
        setMute(it == hub.mutes().cend() ? std::optional<Mute>() : std::optional<Mute>(*it));
    };
    const auto settings = [this, &hub] {
        setSettings(hub.voiceSettings());
    };
    connect(&hub, &RoomHub::statusChanged, this, status);
    connect(&hub, &RoomHub::participantsChanged, this, hand);
    connect(&hub, &RoomHub::mutesChanged, this, mutes);
    connect(&hub, &RoomHub::voiceSettingsChanged, this, settings);
    // Both depend on the user's own id, which comes from the session; connection status and
    // settings do not, so they are not refreshed here.
    connect(&session, &RoomSessionStore::changed, this, [hand, mutes] {
        hand();
        mutes();
    });
    // Run once now so the state is right before the hub's next signal.
    status();
    hand();
    mutes();
    settings();
}

} // namespace tarnwick
