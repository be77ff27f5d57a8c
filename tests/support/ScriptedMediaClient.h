// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/async/Deferred.h"
#include "media/engine/MediaClient.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QStringList>

namespace tarnwick::test {

/// A media engine whose answers the test gives: each connect and publish waits until the test
/// settles it, and every call is recorded.
class ScriptedMediaClient final : public media::MediaClient {
public:
    // One recorded setSubscribed call; the defaulted equality lets a test compare the whole
    // `subscriptions` list with the entries it expects.
    struct Subscription {
        QString participantId;
        QString trackSid;
        bool subscribed = false;
        friend bool operator==(const Subscription&, const Subscription&) = default;
    };
    // The two arguments of one setTrackSubscriptionPermissions call, kept in the order of calls in
    // `permissionCalls`.
    struct PermissionCall {
        bool allParticipants = false;
        QList<media::TrackPermission> permissions;
    };
    /// A video track (by sid) shown in a display element.
    using Attachment = QPair<QString, QVideoSink*>;

    // connectTo returns this one Deferred's result, so every connect waits until the test settles
    // `connecting`.
    Deferred<void> connecting;
    // One entry per setMicrophoneEnabled call; it is settled at once when turning off or when
    // `micAnswer` is set, and otherwise stays pending until publishSucceeds settles the last one.
    QList<Deferred<void>> micRequests;
    // Parallel to `micDevices` and `micRequests`: index i of each list belongs to the same call.
    QList<bool> micCalls;
    QList<QString> micDevices;
    QList<Subscription> subscriptions;
    // Only the latest volume per participant is kept; a later call for the same id overwrites the
    // earlier one.
    QHash<QString, double> volumes;
    QList<QPair<media::DeviceKind, QString>> devices;
    QList<double> gains;
    // Only counted; disconnecting leaves `micEnabled`, `camEnabled` and `tracks` as they were.
    int disconnects = 0;
    bool micEnabled = false;
    bool camEnabled = false;
    // Read by canPlayAudio; startAudio sets it back to true, so a test sets it false to see audio
    // being started.
    bool playable = true;
    double level = 0.0;
    // Empty until grant is called, so localPermissions reports nothing until then.
    std::optional<media::MediaPermissions> permissions;
    // The remote tracks reported by remoteTracks; addCamera and publishTrack add to it,
    // removeCamera and unpublishTrack take from it, and each emits the matching signal.
    QList<media::RemoteTrack> tracks;
    /// Publishing answers at once with this outcome instead of waiting, when set.
    std::optional<Result<void>> micAnswer;
    // The camera, as the microphone; enabling first takes its outcome from `cameraAnswers` in
    // turn, then from `cameraAnswer`, else it waits. Published, it is `cameraSid`.
    QList<Deferred<void>> cameraRequests;
    QList<bool> cameraCalls;
    QList<QString> cameraDevices;
    // Holds the capture as given, including an empty optional, whereas `cameraDevices` turns an
    // empty capture into an empty string.
    QList<std::optional<media::CameraCapture>> cameraCaptures;
    std::optional<Result<void>> cameraAnswer;
    QList<Result<void>> cameraAnswers;
    // localTrackSid returns this only while `camEnabled` is true, and `micSid` only while
    // `micEnabled` is true.
    QString cameraSid = QStringLiteral("TR_camera");
    QString micSid = QStringLiteral("TR_mic");
    QString identity = QStringLiteral("me");
    QStringList participants;
    QList<PermissionCall> permissionCalls;
    /// The last quality asked for per participant.
    QHash<QString, media::VideoQuality> qualities;
    /// What is attached now, in order of attaching.
    QList<Attachment> attached;

    // The address and token are ignored; only the options are kept in `lastOptions` for the test
    // to check.
    AsyncResult<void> connectTo(QString, QString, media::RoomOptions options) override {
        lastOptions = options;
        return connecting.result();
    }
    void disconnectFrom() override { ++disconnects; }
    // Unlike the camera, no published signal is emitted here; with `micAnswer` holding an error,
    // the request is settled with that error and `micEnabled` stays false.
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
    // The outcome for turning on comes first from `cameraAnswers`, then `cameraAnswer`; e.g.
    // answers [error] and answer success make the first call fail and the second succeed, and with
    // neither set the request stays pending for cameraSucceeds.
    AsyncResult<void> setCameraEnabled(bool on, std::optional<media::CameraCapture> capture) override {
        cameraCalls.append(on);
        cameraDevices.append(capture ? capture->deviceId : QString());
        cameraCaptures.append(capture);
        Deferred<void> done;
        cameraRequests.append(done);
        // Signals are emitted only when the enabled state really changes, so turning off a camera
        // that is already off emits nothing.
        const bool was = camEnabled;
        if (!on) {
            camEnabled = false;
            done.settle({});
        } else if (!cameraAnswers.isEmpty() || cameraAnswer) {
            const Result<void> outcome = cameraAnswers.isEmpty() ? *cameraAnswer : cameraAnswers.takeFirst();
            if (outcome)
                camEnabled = true;
            done.settle(outcome);
        }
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
    // Always succeeds at once, after recording the kind and device.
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
    // Any other source, or a source that is off, gives an empty string.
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
    // The track sid is ignored: qualities are keyed by participant only, and the last call wins.
    void setVideoQuality(const QString& participantId, const QString&, media::VideoQuality quality) override {
        qualities[participantId] = quality;
    }
    void setTrackSubscriptionPermissions(bool all, const QList<media::TrackPermission>& list) override {
        permissionCalls.append({all, list});
    }
    std::optional<media::MediaPermissions> localPermissions() const override { return permissions; }
    void attachVideo(const QString& trackSid, QVideoSink* sink) override {
        attached.append({trackSid, sink});
    }
    // removeAll drops every pair equal to this track and sink, so a pair attached twice goes in
    // one call.
    void detachVideo(const QString& trackSid, QVideoSink* sink) override {
        attached.removeAll(Attachment(trackSid, sink));
    }

    /// The server changed the local participant's permissions.
    void grant(bool canSpeak, bool canUseCamera = false) {
        // Replaces any earlier permissions before signalling, so handlers read the new values
        // through localPermissions.
        permissions = media::MediaPermissions{canSpeak, canUseCamera};
        emit localPermissionsChanged();
    }
    /// The pending publish succeeds and the track is out.
    void publishSucceeds() {
        // Needs an earlier setMicrophoneEnabled call still pending; the state is set before
        // settling and signalling, so microphoneEnabled already reports true to whatever they set
        // off.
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
        // The sid is "TR_cam_" plus the id, e.g. "bob" gives "TR_cam_bob".
        const media::RemoteTrack track{participantId, QStringLiteral("TR_cam_") + participantId,
                                       media::TrackSource::Camera, false, false};
        tracks.append(track);
        emit trackPublished(track);
    }
    /// The camera arrives after a subscription; false: it goes.
    void receiveCamera(const QString& participantId, bool received = true) {
        // Every camera track of that participant is changed and signalled; a participant without
        // one gets no signal.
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
        // Walking backwards keeps takeAt from shifting an unvisited track into the index just
        // checked, so every camera track of the participant is removed.
        for (qsizetype i = tracks.size() - 1; i >= 0; --i) {
            if (tracks[i].participantId == participantId && tracks[i].source == media::TrackSource::Camera) {
                const media::RemoteTrack track = tracks.takeAt(i);
                emit trackUnpublished(track);
            }
        }
    }

    /// A remote track's subscription changes as the server reports it.
    void subscribeTrack(const QString& participantId, const QString& trackSid, bool subscribed) {
        // A participant and sid that match no track change nothing and emit nothing.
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
        // Only the first matching track is removed; with no match nothing is emitted.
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

    media::RoomOptions lastOptions;
};

} // namespace tarnwick::test
