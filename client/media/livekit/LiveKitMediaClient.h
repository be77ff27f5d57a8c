// SPDX-License-Identifier: MIT
#pragma once

#include "media/audio/AudioPorts.h"
#include "media/engine/MediaClient.h"
#include "media/livekit/FfiClient.h"
#include "media/video/VideoPorts.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QVideoSink>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

namespace tarnwick::media::livekit {

/// The media engine over LiveKit's SDK core, through its C interface. The microphone's sound comes
/// from `input` and goes through the engine's audio processing (echo cancellation against what
/// `output` played, noise suppression, gain control) before it is sent; received sound goes to
/// `output` per participant. The camera's pictures come from `camera` (none: no camera here);
/// received cameras, and the local one, go to the video sinks attached to their track.
class LiveKitMediaClient final : public MediaClient {
    Q_OBJECT

public:
    /// `input`, `output` and `camera` must outlive this.
    LiveKitMediaClient(AudioInput& input, AudioOutput& output, VideoInput* camera = nullptr,
                       QObject* parent = nullptr);
    ~LiveKitMediaClient() override;

    [[nodiscard]] AsyncResult<void> connectTo(QString url, QString token, RoomOptions options) override;
    void disconnectFrom() override;

    [[nodiscard]] AsyncResult<void> setMicrophoneEnabled(bool on, QString deviceId) override;
    [[nodiscard]] AsyncResult<void> setCameraEnabled(bool on, std::optional<CameraCapture> capture) override;
    bool microphoneEnabled() const override { return m_mic != nullptr; }
    bool cameraEnabled() const override { return m_camera != nullptr; }

    [[nodiscard]] AsyncResult<void> switchDevice(DeviceKind kind, QString deviceId) override;

    void setMicrophoneGain(double gain) override;
    double microphoneLevel() const override;

    bool canPlayAudio() const override { return m_canPlay; }
    [[nodiscard]] AsyncResult<void> startAudio() override;
    void setParticipantVolume(const QString& participantId, double volume) override;

    QString localIdentity() const override { return m_localIdentity; }
    QString localTrackSid(TrackSource source) const override;
    QStringList remoteParticipants() const override;
    QList<RemoteTrack> remoteTracks() const override;
    void setSubscribed(const QString& participantId, const QString& trackSid, bool subscribed) override;
    void setVideoQuality(const QString& participantId, const QString& trackSid,
                         VideoQuality quality) override;
    void setTrackSubscriptionPermissions(bool allParticipants,
                                         const QList<TrackPermission>& permissions) override;

    std::optional<MediaPermissions> localPermissions() const override { return m_permissions; }

    void attachVideo(const QString& trackSid, QVideoSink* sink) override;
    void detachVideo(const QString& trackSid, QVideoSink* sink) override;

    /// Microphone frames dropped because the engine had not taken the earlier ones yet.
    int droppedMicrophoneFrames() const { return m_droppedFrames; }

private:
    struct Publication {
        FfiHandle handle;
        RemoteTrack track;
        std::int32_t kind = 0;
        FfiHandle trackHandle; ///< while subscribed
        FfiHandle stream;      ///< the received audio, while subscribed
    };
    struct Participant {
        FfiHandle handle;
        std::vector<std::unique_ptr<Publication>> publications;
    };
    struct Camera {
        FfiHandle source;
        FfiHandle track;
        FfiHandle publication;
        QString sid;
        QElapsedTimer clock; ///< the pictures' timestamps
    };
    struct Microphone {
        FfiHandle source;
        FfiHandle track;
        FfiHandle publication;
        QString sid;
        std::uint64_t generation = 0; ///< tells a late capture answer from this one's
        bool capturing = false;       ///< a frame is with the engine
        std::deque<std::vector<std::int16_t>> waiting;
    };

    void onRoomEvent(const FfiClient::Event& event);
    void addPublication(const QString& identity, FfiHandle handle, const proto::OwnedTrackPublication& owned);
    Publication* findPublication(const QString& identity, const QString& sid);
    void subscribed(const QString& identity, std::uint64_t trackHandle, const QString& sid);
    void stopReceiving(Publication& publication);
    void removeParticipant(const QString& identity);
    void setPermissions(MediaPermissions permissions);
    void sendMicrophoneFrame(std::span<const std::int16_t> samples);
    void captureNext();
    void playedFrame(std::span<const std::int16_t> samples);
    /// Stops sending; `unpublish` also tells the engine, when the server dropped the track
    /// without it knowing.
    void tearDownMicrophone(bool unpublish = false);
    void closeRoom();
    void tearDownCamera(bool unpublish = false);
    void sendCameraFrame(const QVideoFrame& frame);
    void showVideo(const QString& trackSid, const QVideoFrame& frame);
    void finish(DisconnectReason reason);

    AudioInput& m_input;
    AudioOutput& m_output;
    VideoInput* m_cameraInput = nullptr;
    FfiClient* m_ffi = nullptr;
    FfiHandle m_room;
    FfiHandle m_localParticipant;
    FfiHandle m_apm;
    QString m_localIdentity;
    RoomOptions m_options;
    std::map<QString, Participant> m_participants;
    std::unique_ptr<Microphone> m_mic;
    std::unique_ptr<Camera> m_camera;
    std::map<QString, QList<QPointer<QVideoSink>>> m_videoSinks; ///< by track sid
    std::optional<MediaPermissions> m_permissions;
    bool m_connecting = false;
    bool m_micStarting = false;
    bool m_cameraStarting = false;
    bool m_leaving = false;
    bool m_canPlay = true;
    int m_droppedFrames = 0;
    std::uint64_t m_micGenerations = 0;
};

} // namespace tarnwick::media::livekit
