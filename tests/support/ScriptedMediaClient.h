// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/async/Deferred.h"
#include "media/engine/MediaClient.h"

#include <QHash>
#include <QList>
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
    // The camera, as the microphone.
    QList<Deferred<void>> cameraRequests;
    QList<bool> cameraCalls;
    QList<QString> cameraDevices;
    std::optional<Result<void>> cameraAnswer;
    /// The last quality asked for per participant.
    QHash<QString, media::VideoQuality> qualities;
    /// The sinks attached now.
    QList<QPair<QString, QVideoSink*>> attached;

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
    AsyncResult<void> setCameraEnabled(bool on, QString deviceId) override {
        cameraCalls.append(on);
        cameraDevices.append(deviceId);
        Deferred<void> done;
        if (!on) {
            camEnabled = false;
            done.settle({});
        } else if (cameraAnswer) {
            if (*cameraAnswer)
                camEnabled = true;
            done.settle(*cameraAnswer);
        }
        cameraRequests.append(done);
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
    QList<media::RemoteTrack> remoteTracks() const override { return tracks; }
    void setSubscribed(const QString& participantId, const QString& trackSid, bool subscribed) override {
        subscriptions.append({participantId, trackSid, subscribed});
    }
    void setVideoQuality(const QString& participantId, const QString&, media::VideoQuality quality) override {
        qualities[participantId] = quality;
    }
    void setTrackSubscriptionPermissions(bool, const QStringList&) override {}
    std::optional<media::MediaPermissions> localPermissions() const override { return permissions; }
    void attachVideo(const QString& participantId, QVideoSink* sink) override {
        attached.append({participantId, sink});
    }
    void detachVideo(const QString& participantId, QVideoSink* sink) override {
        attached.removeAll(QPair<QString, QVideoSink*>(participantId, sink));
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

    /// The pending camera publish succeeds.
    void cameraSucceeds() {
        camEnabled = true;
        cameraRequests.last().settle({});
        emit localTrackPublished(media::TrackSource::Camera);
    }
    /// Another participant turns a camera on.
    void addCamera(const QString& participantId) {
        const media::RemoteTrack track{participantId, QStringLiteral("TR_cam_") + participantId,
                                       media::TrackSource::Camera, false, false};
        tracks.append(track);
        emit trackPublished(track);
    }
    /// The camera arrives after a subscription; false: it goes.
    void receiveCamera(const QString& participantId, bool received = true) {
        for (media::RemoteTrack& track : tracks) {
            if (track.participantId == participantId && track.source == media::TrackSource::Camera) {
                track.subscribed = received;
                if (received)
                    emit trackSubscribed(track);
                else
                    emit trackUnsubscribed(track);
            }
        }
    }
    void removeCamera(const QString& participantId) {
        for (qsizetype i = tracks.size() - 1; i >= 0; --i) {
            if (tracks[i].participantId == participantId && tracks[i].source == media::TrackSource::Camera) {
                const media::RemoteTrack track = tracks.takeAt(i);
                emit trackUnpublished(track);
            }
        }
    }

    media::RoomOptions lastOptions;
};

} // namespace tarnwick::test
