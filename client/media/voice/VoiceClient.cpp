// SPDX-License-Identifier: MIT
#include "media/voice/VoiceClient.h"

#include <QPointer>
#include <algorithm>

namespace tarnwick::media {

namespace {

AppError closedMeanwhile() {
    return AppError::make(ErrorKind::Canceled, QString::fromLatin1("the voice connection was closed"));
}

} // namespace

VoiceClient::VoiceClient(std::unique_ptr<MediaClient> media, QObject* parent)
    : QObject(parent)
    , m_media(std::move(media)) {
    MediaClient* m = m_media.get();
    QObject::connect(m, &MediaClient::trackPublished, this, [this](const RemoteTrack& track) {
        applyPolicy(track);
        if (track.source == TrackSource::Camera)
            publishCameraOwners();
    });
    const auto ownersChanged = [this](const RemoteTrack&) {
        publishCameraOwners();
    };
    QObject::connect(m, &MediaClient::trackUnpublished, this, ownersChanged);
    QObject::connect(m, &MediaClient::trackMuted, this, ownersChanged);
    QObject::connect(m, &MediaClient::trackUnmuted, this, ownersChanged);
    QObject::connect(m, &MediaClient::participantDisconnected, this,
                     [this](const QString&) { publishCameraOwners(); });
    const auto subscriptionChanged = [this](const RemoteTrack& track) {
        if (track.source == TrackSource::Microphone) {
            if (track.subscribed)
                m_media->setParticipantVolume(track.participantId, participantVolume());
            return;
        }
        if (track.source == TrackSource::Camera)
            publishCameraOwners();
    };
    QObject::connect(m, &MediaClient::trackSubscribed, this, subscriptionChanged);
    QObject::connect(m, &MediaClient::trackUnsubscribed, this, subscriptionChanged);
    QObject::connect(m, &MediaClient::activeSpeakersChanged, this, [this](const QStringList& ids) {
        VoiceSnapshot next = m_snapshot;
        next.speakingIds = QSet<QString>(ids.begin(), ids.end());
        publish(std::move(next));
    });
    QObject::connect(m, &MediaClient::localPermissionsChanged, this, [this] {
        VoiceSnapshot next = m_snapshot;
        readPermissions(next);
        // The server drops a track whose source is no longer allowed without telling the
        // publisher, so the permission decides.
        next.micOn = next.canSpeak && m_media->microphoneEnabled();
        next.cameraOn = next.canUseCamera && m_media->cameraEnabled();
        refreshCameraOwners(next);
        publish(std::move(next));
    });
    QObject::connect(m, &MediaClient::localTrackPublished, this, [this](TrackSource) {
        VoiceSnapshot next = m_snapshot;
        next.micOn = m_media->microphoneEnabled();
        next.cameraOn = m_media->cameraEnabled();
        refreshCameraOwners(next);
        publish(std::move(next));
    });
    QObject::connect(m, &MediaClient::localTrackUnpublished, this, [this](TrackSource source) {
        VoiceSnapshot next = m_snapshot;
        if (source == TrackSource::Microphone)
            next.micOn = false;
        else if (source == TrackSource::Camera)
            next.cameraOn = false;
        refreshCameraOwners(next);
        publish(std::move(next));
    });
    QObject::connect(m, &MediaClient::audioPlaybackChanged, this, [this] {
        VoiceSnapshot next = m_snapshot;
        next.audioBlocked = !m_media->canPlayAudio();
        publish(std::move(next));
    });
    QObject::connect(m, &MediaClient::reconnecting, this, [this] {
        VoiceSnapshot next = m_snapshot;
        next.status = VoiceSnapshot::Status::Reconnecting;
        publish(std::move(next));
    });
    QObject::connect(m, &MediaClient::reconnected, this, [this] {
        VoiceSnapshot next = m_snapshot;
        next.status = VoiceSnapshot::Status::Connected;
        publish(std::move(next));
    });
    QObject::connect(m, &MediaClient::disconnected, this, &VoiceClient::onDisconnected);
}

VoiceClient::~VoiceClient() {
    // The engine goes with the client: it must not report into a half-destroyed object.
    if (m_media)
        m_media->disconnect(this);
}

AsyncResult<void> VoiceClient::connect(QString url, QString token, bool canSpeak, bool canUseCamera) {
    VoiceSnapshot first;
    first.canSpeak = canSpeak;
    first.canUseCamera = canUseCamera;
    publish(std::move(first));

    QPointer<VoiceClient> self(this);
    MediaClient* media = m_media.get();
    Result<void> connected = co_await media->connectTo(std::move(url), std::move(token), RoomOptions{});
    if (!self)
        co_return std::unexpected(closedMeanwhile());
    if (m_closed) {
        if (connected)
            media->disconnectFrom();
        co_return std::unexpected(closedMeanwhile());
    }
    if (!connected)
        co_return std::unexpected(connected.error());

    for (const RemoteTrack& track : media->remoteTracks())
        applyPolicy(track);
    VoiceSnapshot next = m_snapshot;
    next.status = VoiceSnapshot::Status::Connected;
    readPermissions(next);
    next.audioBlocked = !media->canPlayAudio();
    refreshCameraOwners(next);
    publish(std::move(next));
    co_return Result<void>{};
}

AsyncResult<void> VoiceClient::setMicEnabled(bool on, QString deviceId) {
    if (m_closed || (on && !m_snapshot.canSpeak))
        co_return Result<void>{};
    QPointer<VoiceClient> self(this);
    MediaClient* media = m_media.get();
    if (on)
        media->setMicrophoneGain(m_gain);
    Result<void> done = co_await media->setMicrophoneEnabled(on, std::move(deviceId));
    if (!self)
        co_return std::unexpected(closedMeanwhile());
    VoiceSnapshot next = m_snapshot;
    next.micOn = media->microphoneEnabled();
    publish(std::move(next));
    co_return done;
}

void VoiceClient::setSpeaker(bool muted, int volume) {
    m_speakerMuted = muted;
    m_volume = std::clamp(volume / 100.0, 0.0, 1.0);
    QSet<QString> done;
    for (const RemoteTrack& track : m_media->remoteTracks()) {
        if (track.source == TrackSource::Microphone && !done.contains(track.participantId)) {
            done.insert(track.participantId);
            m_media->setParticipantVolume(track.participantId, participantVolume());
        }
    }
}

AsyncResult<void> VoiceClient::setDevice(DeviceKind kind, QString deviceId) {
    if (deviceId == QLatin1String("default"))
        deviceId.clear();
    return m_media->switchDevice(kind, std::move(deviceId));
}

void VoiceClient::setMicGain(double gain) {
    m_gain = gain;
    m_media->setMicrophoneGain(gain);
}

double VoiceClient::micLevel() const {
    return m_snapshot.micOn ? m_media->microphoneLevel() : 0.0;
}

AsyncResult<void> VoiceClient::unlockAudio() {
    QPointer<VoiceClient> self(this);
    Result<void> started = co_await m_media->startAudio();
    if (!self)
        co_return std::unexpected(closedMeanwhile());
    VoiceSnapshot next = m_snapshot;
    next.audioBlocked = !m_media->canPlayAudio();
    publish(std::move(next));
    co_return started;
}

void VoiceClient::setWatching(const QSet<QString>& participantIds) {
    m_watching = participantIds;
    for (const RemoteTrack& track : m_media->remoteTracks())
        applyPolicy(track);
}

AsyncResult<void> VoiceClient::setCameraEnabled(bool on, QString deviceId) {
    if (m_closed || (on && !m_snapshot.canUseCamera))
        co_return Result<void>{};
    QPointer<VoiceClient> self(this);
    MediaClient* media = m_media.get();
    Result<void> done = co_await media->setCameraEnabled(on, std::move(deviceId));
    if (!self)
        co_return std::unexpected(closedMeanwhile());
    VoiceSnapshot next = m_snapshot;
    next.cameraOn = media->cameraEnabled();
    refreshCameraOwners(next);
    publish(std::move(next));
    co_return done;
}

void VoiceClient::setCameraViewers(const QSet<QString>& participantIds) {
    m_viewers = participantIds;
    m_media->setTrackSubscriptionPermissions(!m_media->cameraEnabled(),
                                             QStringList(m_viewers.begin(), m_viewers.end()));
}

void VoiceClient::attachVideo(const QString& participantId, QVideoSink* sink) {
    m_media->attachVideo(participantId, sink);
}

void VoiceClient::detachVideo(const QString& participantId, QVideoSink* sink) {
    m_media->detachVideo(participantId, sink);
}

void VoiceClient::setVideoQuality(const QString& participantId, VideoQuality quality) {
    for (const RemoteTrack& track : m_media->remoteTracks())
        if (track.participantId == participantId && track.source == TrackSource::Camera)
            m_media->setVideoQuality(participantId, track.trackSid, quality);
}

void VoiceClient::close() {
    if (m_closed)
        return;
    m_closed = true;
    m_media->disconnectFrom();
}

void VoiceClient::publish(VoiceSnapshot next) {
    if (next == m_snapshot)
        return;
    m_snapshot = std::move(next);
    emit snapshotChanged();
}

double VoiceClient::participantVolume() const {
    return m_speakerMuted ? 0.0 : m_volume;
}

void VoiceClient::applyPolicy(const RemoteTrack& track) {
    bool wanted = false;
    if (track.source == TrackSource::Microphone)
        wanted = true;
    else if (track.source == TrackSource::Camera)
        wanted = m_watching.contains(track.participantId);
    else
        return;
    if (wanted != track.subscribed)
        m_media->setSubscribed(track.participantId, track.trackSid, wanted);
}

void VoiceClient::publishCameraOwners() {
    VoiceSnapshot next = m_snapshot;
    refreshCameraOwners(next);
    publish(std::move(next));
}

void VoiceClient::refreshCameraOwners(VoiceSnapshot& next) const {
    next.cameraOwnerIds.clear();
    next.cameraParticipantIds.clear();
    for (const RemoteTrack& track : m_media->remoteTracks()) {
        if (track.source != TrackSource::Camera || track.muted)
            continue;
        next.cameraOwnerIds.insert(track.participantId);
        if (track.subscribed)
            next.cameraParticipantIds.insert(track.participantId);
    }
}

void VoiceClient::readPermissions(VoiceSnapshot& next) const {
    if (const std::optional<MediaPermissions> permissions = m_media->localPermissions()) {
        next.canSpeak = permissions->canSpeak;
        next.canUseCamera = permissions->canUseCamera;
    }
}

void VoiceClient::onDisconnected(DisconnectReason reason) {
    VoiceSnapshot next = m_snapshot;
    next.status = VoiceSnapshot::Status::Disconnected;
    next.micOn = false;
    next.cameraOn = false;
    next.speakingIds.clear();
    next.cameraOwnerIds.clear();
    next.cameraParticipantIds.clear();
    publish(std::move(next));
    if (m_closed)
        return;
    switch (reason) {
    case DisconnectReason::DuplicateIdentity:
        emit ended(VoiceEnd::Duplicate);
        break;
    case DisconnectReason::ParticipantRemoved:
        emit ended(VoiceEnd::Removed);
        break;
    default:
        emit ended(VoiceEnd::Lost);
        break;
    }
}

} // namespace tarnwick::media
