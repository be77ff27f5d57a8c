// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/async/Task.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

class QVideoSink;

namespace tarnwick::media {

/// LiveKit's track source numbers, as the media server's permission lists carry them.
enum class TrackSource { Unknown = 0, Camera = 1, Microphone = 2, ScreenShare = 3, ScreenShareAudio = 4 };

/// What the media server lets the local participant publish. A participant without a permission
/// record may publish neither.
struct MediaPermissions {
    bool canSpeak = false;     ///< MICROPHONE (2) is among the sources it may publish
    bool canUseCamera = false; ///< CAMERA (1) likewise
    friend bool operator==(const MediaPermissions&, const MediaPermissions&) = default;
};

/// One track another participant publishes.
struct RemoteTrack {
    QString participantId; ///< the media identity, which is the participant's id in the room
    QString trackSid;
    TrackSource source = TrackSource::Unknown;
    bool muted = false;
    bool subscribed = false;
    friend bool operator==(const RemoteTrack&, const RemoteTrack&) = default;
};

/// Why the media server ended the connection.
enum class DisconnectReason { ClientInitiated, DuplicateIdentity, ParticipantRemoved, RoomDeleted, Other };

enum class DeviceKind { AudioInput, AudioOutput, VideoInput };

enum class VideoQuality { Low, Medium, High };

/// How a room connection is made. The defaults are the program's: nothing is received that nobody
/// listens to, and the microphone goes through echo cancellation, noise suppression and gain control.
struct RoomOptions {
    bool autoSubscribe = false;
    bool adaptiveStream = false;
    bool dynacast = false;
    bool echoCancellation = true;
    bool noiseSuppression = true;
    bool autoGainControl = true;
};

/// Device failure codes of publishing; other failures keep their own code.
inline constexpr auto micDenied = "MIC_DENIED";
inline constexpr auto micNotFound = "MIC_NOT_FOUND";
inline constexpr auto micInUse = "MIC_IN_USE";
inline constexpr auto cameraDenied = "CAMERA_DENIED";
inline constexpr auto cameraNotFound = "CAMERA_NOT_FOUND";
inline constexpr auto cameraInUse = "CAMERA_IN_USE";

/// The media engine behind one room connection: everything the voice and camera features ask of
/// the media server and the devices. The real one speaks to LiveKit; tests script a double.
///
/// All calls and signals are on the owner's thread. Participant ids are media identities.
class MediaClient : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    /// Connects to the media room. Resolves once connected, with the participants already present
    /// announced through `trackPublished` before it resolves.
    [[nodiscard]] virtual AsyncResult<void> connectTo(QString url, QString token, RoomOptions options) = 0;
    /// Leaves the media room; a disconnect made here is reported with reason ClientInitiated.
    virtual void disconnectFrom() = 0;

    /// Publishes or unpublishes the microphone. `deviceId` empty: the system default. A device
    /// failure fails with one of the MIC_* codes.
    [[nodiscard]] virtual AsyncResult<void> setMicrophoneEnabled(bool on, QString deviceId) = 0;
    /// Publishes or unpublishes the camera (CAMERA_* codes for device failures).
    [[nodiscard]] virtual AsyncResult<void> setCameraEnabled(bool on, QString deviceId) = 0;
    virtual bool microphoneEnabled() const = 0;
    virtual bool cameraEnabled() const = 0;

    /// Switches the active device of a kind; empty or "default" is the system default.
    [[nodiscard]] virtual AsyncResult<void> switchDevice(DeviceKind kind, QString deviceId) = 0;

    /// The gain applied to the captured microphone before it is sent (moves there smoothly).
    virtual void setMicrophoneGain(double gain) = 0;
    /// The level of the sent microphone, 0 to 1 (−60 dBFS and below to 0 dBFS); 0 while off.
    virtual double microphoneLevel() const = 0;

    /// Whether audio can play; when not, `startAudio` after a user gesture.
    virtual bool canPlayAudio() const = 0;
    [[nodiscard]] virtual AsyncResult<void> startAudio() = 0;
    /// The playback volume of one remote participant, 0 to 1.
    virtual void setParticipantVolume(const QString& participantId, double volume) = 0;

    /// The tracks other participants publish now.
    virtual QList<RemoteTrack> remoteTracks() const = 0;
    virtual void setSubscribed(const QString& participantId, const QString& trackSid, bool subscribed) = 0;
    virtual void setVideoQuality(const QString& participantId, const QString& trackSid,
                                 VideoQuality quality) = 0;
    /// Who may receive the local participant's tracks: everyone, or only the listed participants.
    virtual void setTrackSubscriptionPermissions(bool allParticipants, const QStringList& allowed) = 0;

    /// The local participant's media permissions, once the server has sent them.
    virtual std::optional<MediaPermissions> localPermissions() const = 0;

    /// Frames of a participant's camera (or the local camera for the local identity) go to `sink`
    /// until detached. A sink shows one camera at a time.
    virtual void attachVideo(const QString& participantId, QVideoSink* sink) = 0;
    virtual void detachVideo(const QString& participantId, QVideoSink* sink) = 0;

signals:
    void participantConnected(const QString& participantId);
    void participantDisconnected(const QString& participantId);
    void trackPublished(const tarnwick::media::RemoteTrack& track);
    void trackUnpublished(const tarnwick::media::RemoteTrack& track);
    void trackMuted(const tarnwick::media::RemoteTrack& track);
    void trackUnmuted(const tarnwick::media::RemoteTrack& track);
    void trackSubscribed(const tarnwick::media::RemoteTrack& track);
    void trackUnsubscribed(const tarnwick::media::RemoteTrack& track);
    void activeSpeakersChanged(const QStringList& participantIds);
    /// The local participant's permissions changed (read `localPermissions`).
    void localPermissionsChanged();
    void localTrackPublished(tarnwick::media::TrackSource source);
    void localTrackUnpublished(tarnwick::media::TrackSource source);
    void audioPlaybackChanged();
    void reconnecting();
    void reconnected();
    void disconnected(tarnwick::media::DisconnectReason reason);
};

} // namespace tarnwick::media
