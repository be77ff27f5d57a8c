// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/async/Task.h"
#include "media/engine/MediaClient.h"
#include "media/voice/VoiceSnapshot.h"

#include <QObject>
#include <QSet>
#include <memory>

namespace tarnwick::media {

/// One attempt at a voice connection: it wraps the media engine, applies the subscription policy,
/// keeps the speaker volume and microphone gain, and publishes a fresh snapshot on every change.
/// Once closed it reports nothing more; the engine's own disconnect is then not an end.
class VoiceClient final : public QObject {
    Q_OBJECT

public:
    explicit VoiceClient(std::unique_ptr<MediaClient> media, QObject* parent = nullptr);
    ~VoiceClient() override;

    const VoiceSnapshot& snapshot() const { return m_snapshot; }

    /// Connects with automatic subscription off; `canSpeak` and `canUseCamera` come from the token
    /// until the media server sends the permissions. Fails with canceled when closed meanwhile.
    [[nodiscard]] AsyncResult<void> connect(QString url, QString token, bool canSpeak, bool canUseCamera);
    /// Publishes or unpublishes the microphone; publishing without a mic place does nothing.
    /// `micOn` is read back from the engine after every attempt.
    [[nodiscard]] AsyncResult<void> setMicEnabled(bool on, QString deviceId);
    /// The room's audio: every remote participant plays at 0 while muted, else volume ÷ 100.
    void setSpeaker(bool muted, int volume);
    [[nodiscard]] AsyncResult<void> setDevice(DeviceKind kind, QString deviceId);
    void setMicGain(double gain);
    /// 0 while the mic is off.
    double micLevel() const;
    /// Starts audio after a user gesture and reads back whether it is still blocked.
    [[nodiscard]] AsyncResult<void> unlockAudio();
    /// Publishes or unpublishes the camera; publishing without a camera place does nothing.
    /// `cameraOn` is read back from the engine after every attempt.
    [[nodiscard]] AsyncResult<void> setCameraEnabled(bool on, QString deviceId);
    /// The camera owners whose video is wanted.
    void setWatching(const QSet<QString>& participantIds);
    /// The members allowed to receive the local camera.
    void setCameraViewers(const QSet<QString>& participantIds);
    /// Shows a participant's camera (the user's own for the local identity) in `sink` until
    /// detached.
    void attachVideo(const QString& participantId, QVideoSink* sink);
    void detachVideo(const QString& participantId, QVideoSink* sink);
    void setVideoQuality(const QString& participantId, VideoQuality quality);
    /// Disconnects for good; nothing is reported after this.
    void close();
    bool closed() const { return m_closed; }

signals:
    void snapshotChanged();
    void ended(tarnwick::media::VoiceEnd end);

private:
    void publish(VoiceSnapshot next);
    double participantVolume() const;
    /// Subscribes microphones always and cameras of watched owners only.
    void applyPolicy(const RemoteTrack& track);
    void refreshCameraOwners(VoiceSnapshot& next) const;
    void publishCameraOwners();
    void readPermissions(VoiceSnapshot& next) const;
    void onDisconnected(DisconnectReason reason);

    std::unique_ptr<MediaClient> m_media;
    VoiceSnapshot m_snapshot;
    QSet<QString> m_watching;
    QSet<QString> m_viewers;
    bool m_closed = false;
    bool m_speakerMuted = false;
    double m_volume = 1.0;
    double m_gain = 1.0;
};

} // namespace tarnwick::media
