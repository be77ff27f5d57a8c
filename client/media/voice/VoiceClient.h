// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/async/Deferred.h"
#include "foundation/async/Task.h"
#include "foundation/timing/Scheduler.h"
#include "foundation/timing/Timer.h"
#include "media/engine/MediaClient.h"
#include "media/voice/VoiceSnapshot.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVideoSink>
#include <chrono>
#include <map>
#include <memory>

namespace tarnwick::media {

/// A failed camera publish with its device failure named by a CAMERA_* code where it is one (a
/// camera that cannot capture what it was asked, even without options, cannot be opened).
AppError cameraFailure(AppError error);

/// One attempt at a voice connection: it wraps the media engine, applies the subscription policy,
/// keeps the speaker volume and microphone gain, and publishes a fresh snapshot on every change.
/// Once closed it reports nothing more; the engine's own disconnect is then not an end.
///
/// Cameras: it subscribes the watched ones, lets only the allowed viewers receive the local
/// camera, and keeps each participant's display elements showing that participant's current
/// camera track (the user's own included) as tracks come and go.
class VoiceClient final : public QObject {
    Q_OBJECT

public:
    /// How long a camera whose connection could not be negotiated waits before the one retry.
    static constexpr std::chrono::milliseconds cameraRetryDelay{1000};

    /// `scheduler` times the camera's retry (the window's; none: a scheduler of its own).
    explicit VoiceClient(std::unique_ptr<MediaClient> media, Scheduler* scheduler = nullptr,
                         QObject* parent = nullptr);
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
    /// Publishing asks for 640x360 at 20 fps from `deviceId` (empty or "default": the system's);
    /// a camera that cannot do that is published as it comes, and a connection that could not be
    /// negotiated is tried once more after `cameraRetryDelay`. Device failures end with a
    /// CAMERA_* code. `cameraOn` is read back from the engine after every attempt.
    [[nodiscard]] AsyncResult<void> setCameraEnabled(bool on, QString deviceId);
    /// The camera owners whose video is wanted: their cameras are subscribed, the others not.
    void setWatching(const QSet<QString>& participantIds);
    /// The members allowed to receive the local camera; every other track stays open to all.
    void setCameraViewers(const QSet<QString>& participantIds);
    /// Shows a participant's camera (the user's own for the local identity) in `sink` until
    /// detached, following the participant's track as it changes. A sink shows one participant.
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
    /// Also brings the display elements to the current tracks.
    void refreshCameraOwners(VoiceSnapshot& next);
    void publishCameraOwners();
    /// One attempt at publishing the camera: the asked capture, then none if it cannot be met.
    [[nodiscard]] AsyncResult<void> enableCamera(QString deviceId);
    [[nodiscard]] AsyncResult<void> pause(std::chrono::milliseconds delay);
    void applyCameraPermissions();
    void refreshVideo();
    void dropVideo();
    void readPermissions(VoiceSnapshot& next) const;
    void onDisconnected(DisconnectReason reason);

    std::unique_ptr<TimerScheduler> m_ownScheduler;
    Scheduler* m_scheduler = nullptr;
    std::unique_ptr<MediaClient> m_media;
    VoiceSnapshot m_snapshot;
    QSet<QString> m_watching;
    QSet<QString> m_viewers;
    /// Display elements by participant, and the video track each participant shows now.
    std::map<QString, QList<QPointer<QVideoSink>>> m_displays;
    QHash<QString, QString> m_videoTracks;
    Timer m_pauseTimer;
    Deferred<void> m_pause;
    bool m_connected = false;
    bool m_closed = false;
    bool m_speakerMuted = false;
    double m_volume = 1.0;
    double m_gain = 1.0;
};

} // namespace tarnwick::media
