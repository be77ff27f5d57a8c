// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/async/Deferred.h"
#include "media/engine/MediaClient.h"

#include <QList>
#include <QMap>
#include <QPair>

namespace tarnwick::test {

/// A media engine whose answers the test gives: each connect and publish waits until the test
/// settles it, and every call is recorded.
class ScriptedMediaClient final : public media::MediaClient {
public:
    struct Subscription {
        QString participantId;
        QString trackSid;
        bool subscribed = false;
        friend bool operator==(const Subscription&, const Subscription&) = default;
    };
    struct CameraCall {
        bool on = false;
        std::optional<media::CameraCapture> capture;
    };
    struct PermissionCall {
        bool allParticipants = false;
        QList<media::TrackPermission> permissions;
    };
    struct QualityCall {
        QString participantId;
        QString trackSid;
        media::VideoQuality quality = media::VideoQuality::High;
        friend bool operator==(const QualityCall&, const QualityCall&) = default;
    };
    /// A video track shown in a display element.
    using Attachment = QPair<QString, QVideoSink*>;

    Deferred<void> connecting;
    QList<Deferred<void>> micRequests;
    QList<bool> micCalls;
    QList<QString> micDevices;
    QList<Subscription> subscriptions;
    QHash<QString, double> volumes;
    QList<QPair<media::DeviceKind, QString>> devices;
    QList<double> gains;
    int disconnects = 0;
    bool micEnabled = false;
    bool camEnabled = false;
    bool playable = true;
    double level = 0.0;
    std::optional<media::MediaPermissions> permissions;
    QList<media::RemoteTrack> tracks;
    /// Publishing answers at once with this outcome instead of waiting, when set.
    std::optional<Result<void>> micAnswer;
    /// Camera calls in order; enabling takes its outcome from `cameraAnswers` in turn (none
    /// left: it succeeds) and, succeeding, publishes the camera as `cameraSid`.
    QList<CameraCall> cameraCalls;
    QList<Result<void>> cameraAnswers;
    QString cameraSid = QStringLiteral("TR_camera");
    QString micSid = QStringLiteral("TR_mic");
    QString identity = QStringLiteral("me");
    QStringList participants;
    QList<PermissionCall> permissionCalls;
    QList<QualityCall> qualities;
    /// What is attached now, in order of attaching.
    QList<Attachment> attachments;

    AsyncResult<void> connectTo(QString, QString, media::RoomOptions options) override {
        lastOptions = options;
        return connecting.result();
    }
    void disconnectFrom() override { ++disconnects; }
    AsyncResult<void> setMicrophoneEnabled(bool on, QString deviceId) override {
        micCalls.append(on);
        micDevices.append(deviceId);
        Deferred<void> done;
        if (!on) {
            micEnabled = false;
            done.settle({});
        } else if (micAnswer) {
            if (*micAnswer)
                micEnabled = true;
            done.settle(*micAnswer);
        }
        micRequests.append(done);
        return done.result();
    }
    AsyncResult<void> setCameraEnabled(bool on, std::optional<media::CameraCapture> capture) override {
        cameraCalls.append({on, capture});
        Deferred<void> done;
        Result<void> outcome;
        if (on && !cameraAnswers.isEmpty())
            outcome = cameraAnswers.takeFirst();
        const bool was = camEnabled;
        if (outcome)
            camEnabled = on;
        done.settle(outcome);
        if (camEnabled != was) {
            if (camEnabled)
                emit localTrackPublished(media::TrackSource::Camera);
            else
                emit localTrackUnpublished(media::TrackSource::Camera);
        }
        return done.result();
    }
    bool microphoneEnabled() const override { return micEnabled; }
    bool cameraEnabled() const override { return camEnabled; }
    AsyncResult<void> switchDevice(media::DeviceKind kind, QString deviceId) override {
        devices.append({kind, deviceId});
        Deferred<void> done;
        done.settle({});
        return done.result();
    }
    void setMicrophoneGain(double gain) override { gains.append(gain); }
    double microphoneLevel() const override { return level; }
    bool canPlayAudio() const override { return playable; }
    AsyncResult<void> startAudio() override {
        playable = true;
        Deferred<void> done;
        done.settle({});
        return done.result();
    }
    void setParticipantVolume(const QString& participantId, double volume) override {
        volumes[participantId] = volume;
    }
    QString localIdentity() const override { return identity; }
    QString localTrackSid(media::TrackSource source) const override {
        if (source == media::TrackSource::Camera && camEnabled)
            return cameraSid;
        if (source == media::TrackSource::Microphone && micEnabled)
            return micSid;
        return {};
    }
    QStringList remoteParticipants() const override { return participants; }
    QList<media::RemoteTrack> remoteTracks() const override { return tracks; }
    void setSubscribed(const QString& participantId, const QString& trackSid, bool subscribed) override {
        subscriptions.append({participantId, trackSid, subscribed});
    }
    void setVideoQuality(const QString& participantId, const QString& trackSid,
                         media::VideoQuality quality) override {
        qualities.append({participantId, trackSid, quality});
    }
    void setTrackSubscriptionPermissions(bool all, const QList<media::TrackPermission>& list) override {
        permissionCalls.append({all, list});
    }
    std::optional<media::MediaPermissions> localPermissions() const override { return permissions; }
    void attachVideo(const QString& trackSid, QVideoSink* sink) override {
        attachments.append({trackSid, sink});
    }
    void detachVideo(const QString& trackSid, QVideoSink* sink) override {
        attachments.removeOne(Attachment{trackSid, sink});
    }

    /// The remote track changes as the server reports it.
    void subscribeTrack(const QString& participantId, const QString& trackSid, bool subscribed) {
        for (media::RemoteTrack& track : tracks) {
            if (track.participantId != participantId || track.trackSid != trackSid)
                continue;
            track.subscribed = subscribed;
            if (subscribed)
                emit trackSubscribed(track);
            else
                emit trackUnsubscribed(track);
        }
    }
    void publishTrack(const media::RemoteTrack& track) {
        tracks.append(track);
        emit trackPublished(track);
    }
    void unpublishTrack(const QString& participantId, const QString& trackSid) {
        for (qsizetype i = 0; i < tracks.size(); ++i) {
            if (tracks[i].participantId == participantId && tracks[i].trackSid == trackSid) {
                const media::RemoteTrack gone = tracks.takeAt(i);
                emit trackUnpublished(gone);
                return;
            }
        }
    }
    void join(const QString& participantId) {
        participants.append(participantId);
        emit participantConnected(participantId);
    }

    /// The server changed the local participant's permissions.
    void grant(bool canSpeak, bool canUseCamera = false) {
        permissions = media::MediaPermissions{canSpeak, canUseCamera};
        emit localPermissionsChanged();
    }
    /// The pending publish succeeds and the track is out.
    void publishSucceeds() {
        micEnabled = true;
        micRequests.last().settle({});
        emit localTrackPublished(media::TrackSource::Microphone);
    }

    media::RoomOptions lastOptions;
};

} // namespace tarnwick::test
