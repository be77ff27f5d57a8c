// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/async/Task.h"
#include "media/video/VideoPorts.h"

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
/// A camera that cannot capture what was asked of it (a video input reports it with the failing
/// constraint in the error's detail); asking again without capture options may still work.
inline constexpr auto cameraOverconstrained = "CAMERA_OVERCONSTRAINED";
/// The media connection could not be negotiated for a new track; a later attempt may work.
inline constexpr auto mediaNegotiationFailed = "MEDIA_NEGOTIATION_FAILED";

/// What the camera is asked to capture when it is published.
struct CameraCapture {
    QString deviceId; ///< empty: the system default
    CaptureFormat format;
};

/// Who of one remote participant may receive which of the local participant's tracks.
struct TrackPermission {
    QString participantId;
    bool allowAll = false;
    QStringList allowedTrackSids; ///< when not allowAll
    friend bool operator==(const TrackPermission&, const TrackPermission&) = default;
};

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
    /// Publishes or unpublishes the camera; without `capture`, the system default camera as it
    /// comes. Device failures carry the CAMERA_* codes, a failed negotiation
    /// mediaNegotiationFailed.
    [[nodiscard]] virtual AsyncResult<void> setCameraEnabled(bool on,
                                                             std::optional<CameraCapture> capture) = 0;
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

    /// The local participant's media identity (empty until connected).
    virtual QString localIdentity() const = 0;
    /// The sid of the local track of `source` while it is published, else empty.
    virtual QString localTrackSid(TrackSource source) const = 0;
    /// The other participants in the room now.
    virtual QStringList remoteParticipants() const = 0;
    /// The tracks other participants publish now.
    virtual QList<RemoteTrack> remoteTracks() const = 0;
    virtual void setSubscribed(const QString& participantId, const QString& trackSid, bool subscribed) = 0;
    virtual void setVideoQuality(const QString& participantId, const QString& trackSid,
                                 VideoQuality quality) = 0;
    /// Who may receive the local participant's tracks: every participant everything, or each
    /// listed participant what its entry allows (the unlisted nothing).
    virtual void setTrackSubscriptionPermissions(bool allParticipants,
                                                 const QList<TrackPermission>& permissions) = 0;

    /// The local participant's media permissions, once the server has sent them.
    virtual std::optional<MediaPermissions> localPermissions() const = 0;

    /// The pictures of one video track (a subscribed remote camera, or the local camera by its
    /// sid) go to `sink` until detached; detaching clears the sink's picture.
    virtual void attachVideo(const QString& trackSid, QVideoSink* sink) = 0;
    virtual void detachVideo(const QString& trackSid, QVideoSink* sink) = 0;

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
