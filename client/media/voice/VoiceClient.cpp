// SPDX-License-Identifier: MIT
#include "media/voice/VoiceClient.h"

#include <QPointer>
#include <algorithm>

namespace tarnwick::media {

namespace {

// The Canceled error every awaiting method returns when the client was closed or destroyed while
// it waited.
AppError closedMeanwhile() {
    return AppError::make(ErrorKind::Canceled, QString::fromLatin1("the voice connection was closed"));
}

// LiveKit's "h360" capture preset.
const CaptureFormat kH360{.resolution = QSize(640, 360), .frameRate = 20};

// The local tracks other than the camera, which every participant may receive.
constexpr TrackSource kOpenSources[] = {TrackSource::Microphone, TrackSource::ScreenShare,
                                        TrackSource::ScreenShareAudio};

// Device failures by the name a capture failure gives itself, for inputs that report no code of
// ours.
struct NamedDeviceFailure {
    // Compared with the error detail's name in cameraFailure.
    QLatin1StringView name;
    const char* code;
};
// Every name appears once; a name not listed leaves the error's code as it was.
constexpr NamedDeviceFailure kDeviceFailures[] = {
    {QLatin1StringView("NotAllowedError"), cameraDenied},
    {QLatin1StringView("SecurityError"), cameraDenied},
    {QLatin1StringView("PermissionDeniedError"), cameraDenied},
    {QLatin1StringView("NotFoundError"), cameraNotFound},
    {QLatin1StringView("DevicesNotFoundError"), cameraNotFound},
    {QLatin1StringView("NotReadableError"), cameraInUse},
    {QLatin1StringView("TrackStartError"), cameraInUse},
    {QLatin1StringView("AbortError"), cameraInUse},
    {QLatin1StringView("OverconstrainedError"), cameraInUse},
    {QLatin1StringView("ConstraintNotSatisfiedError"), cameraInUse},
};

} // namespace

// The three CAMERA_* codes pass unchanged, the overconstrained code becomes in use, and otherwise
// the detail's name is looked up: an error with no code and detail name "NotReadableError" comes
// back with cameraInUse. An error with neither a known code nor a listed name is returned
// untouched.
AppError cameraFailure(AppError error) {
    // A missing code compares as an empty string, which matches none of the codes.
    const auto code = error.code.value_or(QString());
    if (code == QLatin1String(cameraDenied) || code == QLatin1String(cameraNotFound) ||
        code == QLatin1String(cameraInUse))
        return error;
    // A camera that still cannot capture what it is asked is one that cannot be opened.
    if (code == QLatin1String(cameraOverconstrained)) {
        error.code = QString::fromLatin1(cameraInUse);
        return error;
    }
    if (error.detail) {
        for (const auto& failure : kDeviceFailures) {
            if (error.detail->name == failure.name) {
                error.code = QString::fromLatin1(failure.code);
                break;
            }
        }
    }
    return error;
}

// m_ownScheduler is declared before m_scheduler, so it exists when m_scheduler takes its pointer.
// Each connection below uses this as context, so Qt drops it when the client is destroyed.
VoiceClient::VoiceClient(std::unique_ptr<MediaClient> media, Scheduler* scheduler, QObject* parent)
    : QObject(parent)
    , m_ownScheduler(scheduler ? nullptr : std::make_unique<TimerScheduler>())
    , m_scheduler(scheduler ? scheduler : m_ownScheduler.get())
    , m_media(std::move(media)) {
    MediaClient* m = m_media.get();
    // The permission list names every remote participant, so a newcomer needs it sent again.
    QObject::connect(m, &MediaClient::participantConnected, this,
                     [this](const QString&) { applyCameraPermissions(); });
    // A new remote track gets its subscription decided first; a camera track also changes the
    // owners.
    QObject::connect(m, &MediaClient::trackPublished, this, [this](const RemoteTrack& track) {
        applyPolicy(track);
        if (track.source == TrackSource::Camera)
            publishCameraOwners();
    });
    // Unpublishing, muting, unmuting and leaving all change who has a live camera.
    const auto ownersChanged = [this](const RemoteTrack&) {
        publishCameraOwners();
    };
    QObject::connect(m, &MediaClient::trackUnpublished, this, ownersChanged);
    QObject::connect(m, &MediaClient::trackMuted, this, ownersChanged);
    QObject::connect(m, &MediaClient::trackUnmuted, this, ownersChanged);
    QObject::connect(m, &MediaClient::participantDisconnected, this,
                     [this](const QString&) { publishCameraOwners(); });
    // setSpeaker only reaches microphones already known, so a microphone subscribed later gets the
    // current volume here. An unsubscribed microphone needs nothing; a camera's subscription
    // changes which track is shown.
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
        // The speaking set is replaced as a whole by the engine's list.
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
    // Every local track change re-states the permissions: they list the open tracks by sid.
    QObject::connect(m, &MediaClient::localTrackPublished, this, [this](TrackSource) {
        // micOn and cameraOn are read back from the engine whichever source was published.
        applyCameraPermissions();
        VoiceSnapshot next = m_snapshot;
        next.micOn = m_media->microphoneEnabled();
        next.cameraOn = m_media->cameraEnabled();
        refreshCameraOwners(next);
        publish(std::move(next));
    });
    QObject::connect(m, &MediaClient::localTrackUnpublished, this, [this](TrackSource source) {
        applyCameraPermissions();
        VoiceSnapshot next = m_snapshot;
        // Only the flag of the source that went is cleared; screen-share sources change only the
        // owners.
        if (source == TrackSource::Microphone)
            next.micOn = false;
        else if (source == TrackSource::Camera)
            next.cameraOn = false;
        refreshCameraOwners(next);
        publish(std::move(next));
    });
    QObject::connect(m, &MediaClient::audioPlaybackChanged, this, [this] {
        VoiceSnapshot next = m_snapshot;
        // Read back from the engine rather than derived from the signal.
        next.audioBlocked = !m_media->canPlayAudio();
        publish(std::move(next));
    });
    QObject::connect(m, &MediaClient::reconnecting, this, [this] {
        VoiceSnapshot next = m_snapshot;
        // Reconnecting and reconnected change only the status; every other field is kept.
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

// The engine is cut off first, then the client is marked closed before the pause is settled, so a
// camera retry resuming from it returns closedMeanwhile instead of trying again.
VoiceClient::~VoiceClient() {
    // The engine goes with the client: it must not report into a half-destroyed object.
    if (m_media)
        m_media->disconnect(this);
    // A camera retry waiting for its pause ends now, seeing the client closed.
    m_closed = true;
    m_pauseTimer.reset();
    m_pause.settle(std::unexpected(closedMeanwhile()));
}

// The first snapshot starts from defaults with only the token's permissions, replacing whatever an
// earlier attempt left.
AsyncResult<void> VoiceClient::connect(QString url, QString token, bool canSpeak, bool canUseCamera) {
    VoiceSnapshot first;
    first.canSpeak = canSpeak;
    first.canUseCamera = canUseCamera;
    publish(std::move(first));

    // The QPointer detects destruction during the await; the engine pointer is taken beforehand so
    // it is not read through a dead object.
    QPointer<VoiceClient> self(this);
    MediaClient* media = m_media.get();
    Result<void> connected = co_await media->connectTo(std::move(url), std::move(token), RoomOptions{});
    if (!self)
        co_return std::unexpected(closedMeanwhile());
    // If close ran while connecting, a connection that did succeed is torn down here.
    if (m_closed) {
        if (connected)
            media->disconnectFrom();
        co_return std::unexpected(closedMeanwhile());
    }
    if (!connected)
        co_return std::unexpected(connected.error());

    // m_connected lets applyCameraPermissions send lists from now on; tracks already in the room
    // are put under the policy at once.
    m_connected = true;
    for (const RemoteTrack& track : media->remoteTracks())
        applyPolicy(track);
    applyCameraPermissions();
    VoiceSnapshot next = m_snapshot;
    next.status = VoiceSnapshot::Status::Connected;
    // Permissions from the server replace the token's when the engine has them; otherwise the
    // token's stay.
    readPermissions(next);
    next.audioBlocked = !media->canPlayAudio();
    refreshCameraOwners(next);
    publish(std::move(next));
    co_return Result<void>{};
}

AsyncResult<void> VoiceClient::setMicEnabled(bool on, QString deviceId) {
    // While closed, or when enabling without permission, this succeeds without doing anything;
    // turning off needs no permission.
    if (m_closed || (on && !m_snapshot.canSpeak))
        co_return Result<void>{};
    QPointer<VoiceClient> self(this);
    MediaClient* media = m_media.get();
    // The kept gain is applied before enabling so the new track starts at it.
    if (on)
        media->setMicrophoneGain(m_gain);
    Result<void> done = co_await media->setMicrophoneEnabled(on, std::move(deviceId));
    if (!self)
        co_return std::unexpected(closedMeanwhile());
    VoiceSnapshot next = m_snapshot;
    // Read back from the engine, so a failed attempt still leaves the true state.
    next.micOn = media->microphoneEnabled();
    publish(std::move(next));
    co_return done;
}

void VoiceClient::setSpeaker(bool muted, int volume) {
    m_speakerMuted = muted;
    // 0..100 maps to 0.0..1.0 and is clamped: 150 gives 1.0, -5 gives 0.0. Each participant is set
    // once, even with several microphone tracks.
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
    // "default" becomes an empty id, which asks the engine for the system's device.
    if (deviceId == QLatin1String("default"))
        deviceId.clear();
    return m_media->switchDevice(kind, std::move(deviceId));
}

void VoiceClient::setMicGain(double gain) {
    // Kept so the next microphone enable applies the same gain.
    m_gain = gain;
    m_media->setMicrophoneGain(gain);
}

double VoiceClient::micLevel() const {
    // Reports 0 while off, whatever the engine measures.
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
    // Every remote track is re-evaluated; only cameras can change, since microphones are always
    // wanted.
    m_watching = participantIds;
    for (const RemoteTrack& track : m_media->remoteTracks())
        applyPolicy(track);
}

AsyncResult<void> VoiceClient::setCameraEnabled(bool on, QString deviceId) {
    // As with the microphone: closed or not allowed to publish means success without action.
    if (m_closed || (on && !m_snapshot.canUseCamera))
        co_return Result<void>{};
    QPointer<VoiceClient> self(this);
    Result<void> done;
    if (!on) {
        done = co_await m_media->setCameraEnabled(false, std::nullopt);
    } else {
        done = co_await enableCamera(deviceId);
        if (!self || m_closed)
            co_return std::unexpected(closedMeanwhile());
        // Only a negotiation failure gets the one retry after cameraRetryDelay; other errors go
        // straight to cameraFailure.
        if (!done && done.error().code == QLatin1String(mediaNegotiationFailed)) {
            // The pause fails only when close or destruction settles it early.
            if (Result<void> waited = co_await pause(cameraRetryDelay); !waited || !self || m_closed)
                co_return std::unexpected(closedMeanwhile());
            done = co_await enableCamera(deviceId);
        }
        if (!done)
            done = std::unexpected(cameraFailure(std::move(done.error())));
    }
    // Also covers the turning-off path, where the engine call could outlast the client.
    if (!self || m_closed)
        co_return std::unexpected(closedMeanwhile());
    VoiceSnapshot next = m_snapshot;
    next.cameraOn = m_media->cameraEnabled();
    refreshCameraOwners(next);
    publish(std::move(next));
    co_return done;
}

// A closed or destroyed client gets the result unchanged and the caller checks. An overconstrained
// failure is tried again with no capture options, letting the device deliver its own format; if
// that still fails, cameraFailure maps it to in use.
AsyncResult<void> VoiceClient::enableCamera(QString deviceId) {
    if (deviceId == QLatin1String("default"))
        deviceId.clear();
    QPointer<VoiceClient> self(this);
    Result<void> done = co_await m_media->setCameraEnabled(true, CameraCapture{deviceId, kH360});
    if (!self || m_closed)
        co_return done;
    if (!done && done.error().code == QLatin1String(cameraOverconstrained))
        done = co_await m_media->setCameraEnabled(true, std::nullopt);
    co_return done;
}

// The Deferred is stored so close and the destructor can settle it with an error; otherwise the
// timer settles it with success after `delay`.
AsyncResult<void> VoiceClient::pause(std::chrono::milliseconds delay) {
    Deferred<void> done;
    m_pause = done;
    // The lambda holds its own copy of the Deferred rather than reading m_pause.
    m_pauseTimer.start(*m_scheduler, delay, [done] { done.settle({}); });
    return done.result();
}

void VoiceClient::setCameraViewers(const QSet<QString>& participantIds) {
    // Replaces the viewer set and sends the permission lists again.
    m_viewers = participantIds;
    applyCameraPermissions();
}

// Nothing is sent before connecting or after closing. With no local camera every track is open to
// all. Otherwise each remote participant gets the open tracks, and viewers also get the camera:
// with viewers {A}, participants A and B and a microphone M, A receives [M, camera] and B receives
// [M].
void VoiceClient::applyCameraPermissions() {
    if (m_closed || !m_connected)
        return;
    const QString camera = m_media->localTrackSid(TrackSource::Camera);
    if (camera.isEmpty()) {
        m_media->setTrackSubscriptionPermissions(true, {});
        return;
    }
    QStringList open;
    for (const TrackSource source : kOpenSources)
        if (const QString sid = m_media->localTrackSid(source); !sid.isEmpty())
            open << sid;
    QList<TrackPermission> permissions;
    for (const QString& participantId : m_media->remoteParticipants()) {
        TrackPermission permission{
            .participantId = participantId, .allowAll = false, .allowedTrackSids = open};
        if (m_viewers.contains(participantId))
            permission.allowedTrackSids << camera;
        permissions << permission;
    }
    m_media->setTrackSubscriptionPermissions(false, permissions);
}

void VoiceClient::attachVideo(const QString& participantId, QVideoSink* sink) {
    if (!sink)
        return;
    // A sink already showing another participant is detached from them first, so a sink shows one
    // participant.
    for (auto& [other, sinks] : m_displays)
        if (other != participantId && sinks.contains(sink)) {
            detachVideo(other, sink);
            break;
        }
    auto& sinks = m_displays[participantId];
    // Null pointers are pruned before the duplicate check; attaching the same sink twice does
    // nothing.
    sinks.removeAll(QPointer<QVideoSink>()); // elements destroyed without being detached
    if (sinks.contains(sink))
        return;
    sinks.append(sink);
    // With no current track the sink waits; refreshVideo attaches it when a track appears.
    if (const QString track = m_videoTracks.value(participantId); !track.isEmpty())
        m_media->attachVideo(track, sink);
}

// Does nothing for a sink not attached to that participant. The entry goes with its last sink, and
// the engine is told only if a track was shown.
void VoiceClient::detachVideo(const QString& participantId, QVideoSink* sink) {
    const auto sinks = m_displays.find(participantId);
    if (sinks == m_displays.end() || !sinks->second.removeAll(sink))
        return;
    if (sinks->second.isEmpty())
        m_displays.erase(sinks);
    if (const QString track = m_videoTracks.value(participantId); !track.isEmpty())
        m_media->detachVideo(track, sink);
}

// Builds the shown track per participant from subscribed remote cameras plus the local camera
// under the local identity. It then compares every participant in the old or new map and swaps the
// track on each live sink where it changed: P going from T1 to none detaches T1.
void VoiceClient::refreshVideo() {
    QHash<QString, QString> now;
    for (const RemoteTrack& track : m_media->remoteTracks())
        if (track.source == TrackSource::Camera && track.subscribed)
            now.insert(track.participantId, track.trackSid);
    const QString self = m_media->localIdentity();
    if (const QString own = m_media->localTrackSid(TrackSource::Camera); !self.isEmpty() && !own.isEmpty())
        now.insert(self, own);
    QSet<QString> participants(now.keyBegin(), now.keyEnd());
    for (auto it = m_videoTracks.cbegin(); it != m_videoTracks.cend(); ++it)
        participants.insert(it.key());
    for (const QString& participantId : participants) {
        const QString before = m_videoTracks.value(participantId);
        const QString after = now.value(participantId);
        const auto sinks = m_displays.find(participantId);
        if (before == after || sinks == m_displays.end())
            continue;
        for (const QPointer<QVideoSink>& sink : sinks->second) {
            if (!sink)
                continue;
            if (!before.isEmpty())
                m_media->detachVideo(before, sink);
            if (!after.isEmpty())
                m_media->attachVideo(after, sink);
        }
    }
    // Replaced only after the comparison, which needs the old tracks.
    m_videoTracks = std::move(now);
}

// Detaches every sink but keeps m_displays, so refreshVideo reattaches them once tracks return.
void VoiceClient::dropVideo() {
    for (auto it = m_videoTracks.cbegin(); it != m_videoTracks.cend(); ++it) {
        const auto sinks = m_displays.find(it.key());
        if (sinks == m_displays.end())
            continue;
        for (const QPointer<QVideoSink>& sink : sinks->second)
            if (sink)
                m_media->detachVideo(it.value(), sink);
    }
    m_videoTracks.clear();
}

void VoiceClient::setVideoQuality(const QString& participantId, VideoQuality quality) {
    // Applies to every camera track of that participant; none means nothing happens.
    for (const RemoteTrack& track : m_media->remoteTracks())
        if (track.participantId == participantId && track.source == TrackSource::Camera)
            m_media->setVideoQuality(participantId, track.trackSid, quality);
}

// Idempotent. m_closed is set before disconnecting, so onDisconnected emits no ended for this
// disconnect.
void VoiceClient::close() {
    if (m_closed)
        return;
    m_closed = true;
    m_pauseTimer.reset();
    m_pause.settle(std::unexpected(closedMeanwhile()));
    m_media->disconnectFrom();
}

void VoiceClient::publish(VoiceSnapshot next) {
    // Equal snapshots are dropped, so snapshotChanged fires only on a real change.
    if (next == m_snapshot)
        return;
    m_snapshot = std::move(next);
    emit snapshotChanged();
}

double VoiceClient::participantVolume() const {
    return m_speakerMuted ? 0.0 : m_volume;
}

// Only microphones and cameras are decided here; other sources keep the engine's state, and the
// engine is called only when the wanted state differs.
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

// refreshVideo runs first so m_videoTracks is current. Owners are remote unmuted cameras,
// subscribed or not, plus the user while cameraOn; cameraParticipantIds holds only those with a
// track shown.
void VoiceClient::refreshCameraOwners(VoiceSnapshot& next) {
    refreshVideo();
    next.cameraOwnerIds.clear();
    for (const RemoteTrack& track : m_media->remoteTracks())
        if (track.source == TrackSource::Camera && !track.muted)
            next.cameraOwnerIds.insert(track.participantId);
    if (next.cameraOn && !m_media->localIdentity().isEmpty())
        next.cameraOwnerIds.insert(m_media->localIdentity());
    next.cameraParticipantIds = QSet<QString>(m_videoTracks.keyBegin(), m_videoTracks.keyEnd());
}

// Leaves the current values when the engine has no permissions yet.
void VoiceClient::readPermissions(VoiceSnapshot& next) const {
    if (const std::optional<MediaPermissions> permissions = m_media->localPermissions()) {
        next.canSpeak = permissions->canSpeak;
        next.canUseCamera = permissions->canUseCamera;
    }
}

// Clears live state and publishes before emitting ended, so receivers of ended see the
// disconnected snapshot. After close no ended is emitted.
void VoiceClient::onDisconnected(DisconnectReason reason) {
    m_connected = false;
    dropVideo();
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
    // Any other reason counts as lost.
    default:
        emit ended(VoiceEnd::Lost);
        break;
    }
}

} // namespace tarnwick::media
