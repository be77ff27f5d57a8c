// SPDX-License-Identifier: MIT
#include "media/livekit/LiveKitMediaClient.h"

#include "foundation/logging/Logger.h"
#include "media/livekit/LiveKitRecords.h"

#include <algorithm>
#include <ffi.pb.h>

namespace tarnwick::media::livekit {

namespace {

const Logger& log() {
    static const Logger logger(QStringLiteral("livekit"));
    return logger;
}

// The rate and channel count of everything we send and receive: what the audio ports carry.
constexpr std::uint32_t kSampleRate = AudioFormat::sampleRate;
constexpr std::uint32_t kChannels = AudioFormat::channels;
// Frames waiting for the engine while it takes one; beyond that the oldest go, so a stalled engine
// costs at most this much delay and no memory.
constexpr std::size_t kMaxWaitingFrames = 5;
// No buffer in the engine: the microphone's device is the clock, and each frame goes to the
// encoder as it comes. A buffer there only fills during a stall and then stays full, as delay.
constexpr std::uint32_t kSourceQueueMs = 0;
// How long the engine tries to reach the server, per attempt.
constexpr std::uint64_t kConnectTimeoutMs = 10000;
// Passed to the engine as the room option join_retries, next to kConnectTimeoutMs.
constexpr std::uint32_t kJoinRetries = 2;

// The cause goes through withoutSecrets, so engine text that quotes a token is masked before it
// reaches an AppError; an empty cause stays empty.
AppError failure(ErrorKind kind, const QString& message, const QString& code, const std::string& cause = {}) {
    AppError error = AppError::make(kind, message, code);
    error.cause = withoutSecrets(QString::fromStdString(cause));
    return error;
}

AppError notConnected() {
    return failure(ErrorKind::Conflict, QStringLiteral("Not connected to the voice server."),
                   QStringLiteral("MEDIA_NOT_CONNECTED"));
}

// Asks the engine to leave a room, whose handle stays until the engine has closed it.
void leaveRoom(FfiClient* ffi, FfiHandle room) {
    proto::FfiRequest request;
    auto* disconnect = request.mutable_disconnect();
    disconnect->set_room_handle(room.id());
    disconnect->set_reason(proto::CLIENT_INITIATED);
    const std::uint64_t asyncId = ffi->newAsyncId();
    disconnect->set_request_async_id(asyncId);
    auto kept = std::make_shared<FfiHandle>(std::move(room));
    ffi->onCallback(asyncId, [kept](const FfiClient::Event&) { kept->reset(); });
    if (!ffi->request(request))
        ffi->forgetCallback(asyncId);
}

// Asks the engine to unpublish a local track; `keep` holds its handles until the engine is done.
void unpublishLater(FfiClient* ffi, std::uint64_t participant, const QString& sid,
                    std::shared_ptr<void> keep) {
    proto::FfiRequest request;
    auto* unpublish = request.mutable_unpublish_track();
    unpublish->set_local_participant_handle(participant);
    unpublish->set_track_sid(sid.toStdString());
    unpublish->set_stop_on_unpublish(true);
    const std::uint64_t asyncId = ffi->newAsyncId();
    unpublish->set_request_async_id(asyncId);
    ffi->onCallback(asyncId, [keep](const FfiClient::Event&) {});
    if (!ffi->request(request))
        ffi->forgetCallback(asyncId);
}

// Maps the engine's layout of a mapped frame onto its buffer description; false for a layout the
// engine does not take as it is.
bool describeFrame(const QVideoFrame& frame, proto::VideoBufferInfo& buffer) {
    buffer.set_width(static_cast<std::uint32_t>(frame.width()));
    buffer.set_height(static_cast<std::uint32_t>(frame.height()));
    const auto plane = [&](int index, int rows) {
        auto* component = buffer.add_components();
        component->set_data_ptr(reinterpret_cast<std::uintptr_t>(frame.bits(index)));
        component->set_stride(static_cast<std::uint32_t>(frame.bytesPerLine(index)));
        // Stride × rows: for example a stride of 1280 over 720 rows gives 921600 bytes.
        component->set_size(static_cast<std::uint32_t>(frame.bytesPerLine(index) * rows));
    };
    switch (frame.pixelFormat()) {
    case QVideoFrameFormat::Format_RGBA8888:
    case QVideoFrameFormat::Format_RGBX8888:
        buffer.set_type(proto::RGBA);
        break;
    case QVideoFrameFormat::Format_BGRA8888:
    case QVideoFrameFormat::Format_BGRX8888:
        buffer.set_type(proto::BGRA);
        break;
    case QVideoFrameFormat::Format_YUV420P:
        if (frame.planeCount() != 3)
            return false;
        buffer.set_type(proto::I420);
        buffer.set_data_ptr(reinterpret_cast<std::uintptr_t>(frame.bits(0)));
        plane(0, frame.height());
        // (height + 1) / 2 rounds up: 720 rows give 360 chroma rows, 721 give 361.
        plane(1, (frame.height() + 1) / 2);
        plane(2, (frame.height() + 1) / 2);
        return true;
    case QVideoFrameFormat::Format_NV12:
        if (frame.planeCount() != 2)
            return false;
        buffer.set_type(proto::NV12);
        buffer.set_data_ptr(reinterpret_cast<std::uintptr_t>(frame.bits(0)));
        plane(0, frame.height());
        plane(1, (frame.height() + 1) / 2);
        return true;
    default:
        return false;
    }
    buffer.set_data_ptr(reinterpret_cast<std::uintptr_t>(frame.bits(0)));
    buffer.set_stride(static_cast<std::uint32_t>(frame.bytesPerLine(0)));
    return true;
}

// For operations whose client was destroyed, or that were told to leave, while they waited on the
// engine.
AppError gone() {
    return AppError::make(ErrorKind::Canceled, QStringLiteral("The voice connection was closed."));
}

// Identities and sids go through it too, so the stored values and the ones looked up from later
// events are masked alike and still compare equal.
QString text(const std::string& value) {
    // Every engine text that reaches a log or an error goes through here.
    return withoutSecrets(QString::fromStdString(value));
}

// A publish the engine gave up on, with its own words (a negotiation failure may pass on a second
// attempt, so it is told apart).
AppError publishFailure(const QString& message, const std::string& engineError) {
    // Decides by isNegotiationFailure on the masked text. Negotiation failures become Network
    // errors with mediaNegotiationFailed; all others become Server errors with
    // MEDIA_PUBLISH_FAILED. The detail carries the masked message and no constraint.
    const QString said = text(engineError);
    const bool negotiation = isNegotiationFailure(said);
    AppError error = failure(negotiation ? ErrorKind::Network : ErrorKind::Server, message,
                             negotiation ? QString::fromLatin1(mediaNegotiationFailed)
                                         : QStringLiteral("MEDIA_PUBLISH_FAILED"),
                             engineError);
    error.detail = FailureDetail{.name = negotiation ? QStringLiteral("NegotiationError")
                                                     : QStringLiteral("PublishError"),
                                 .message = said,
                                 .constraint = {}};
    return error;
}

} // namespace

// The device signals are connected once, here. The slots ignore frames until a microphone or
// camera is published, because m_mic and m_camera are null until then. Without a camera,
// setCameraEnabled fails with cameraNotFound.
LiveKitMediaClient::LiveKitMediaClient(AudioInput& input, AudioOutput& output, VideoInput* camera,
                                       QObject* parent)
    : MediaClient(parent)
    , m_input(input)
    , m_output(output)
    , m_cameraInput(camera) {
    connect(&m_input, &AudioInput::frame, this, &LiveKitMediaClient::sendMicrophoneFrame);
    connect(&m_output, &AudioOutput::played, this, &LiveKitMediaClient::playedFrame);
    if (m_cameraInput)
        connect(m_cameraInput, &VideoInput::frame, this, &LiveKitMediaClient::sendCameraFrame);
}

// m_leaving makes closeRoom ask the engine to leave rather than treat the room as already ended by
// the server. No disconnected signal is emitted from here.
LiveKitMediaClient::~LiveKitMediaClient() {
    if (m_room) {
        m_leaving = true;
        closeRoom();
    }
}

// Refuses a second connection, gets the FFI client, sends the connect request with its waiter
// registered first, and awaits the answer. Every handle in the answer is taken over at once. The
// call then gives up (object gone or told to leave), fails, or adopts the room: identity,
// permissions, optional audio processing, audio output, the participants already present, and last
// ready_for_room_event, so queued room events follow the initial state.
AsyncResult<void> LiveKitMediaClient::connectTo(QString url, QString token, RoomOptions options) {
    if (m_room || m_connecting)
        co_return std::unexpected(failure(ErrorKind::Conflict,
                                          QStringLiteral("Already connected to the voice server."),
                                          QStringLiteral("MEDIA_ALREADY_CONNECTED")));
    auto ffi = FfiClient::instance();
    if (!ffi)
        co_return std::unexpected(ffi.error());
    // Connected only once per object, so roomEvent is not delivered twice when the same client
    // connects again.
    if (!m_ffi) {
        m_ffi = *ffi;
        connect(m_ffi, &FfiClient::roomEvent, this, &LiveKitMediaClient::onRoomEvent);
    }
    m_options = options;
    m_leaving = false;

    proto::FfiRequest request;
    auto* connectRequest = request.mutable_connect();
    connectRequest->set_url(url.toStdString());
    connectRequest->set_token(token.toStdString());
    auto* roomOptions = connectRequest->mutable_options();
    // Every option is set: the engine's defaults differ (it subscribes to everything by default).
    roomOptions->set_auto_subscribe(options.autoSubscribe);
    roomOptions->set_adaptive_stream(options.adaptiveStream);
    roomOptions->set_dynacast(options.dynacast);
    // Our server serves the single-connection signalling path (/rtc/v1).
    roomOptions->set_single_peer_connection(true);
    roomOptions->set_join_retries(kJoinRetries);
    roomOptions->set_connect_timeout_ms(kConnectTimeoutMs);
    const std::uint64_t asyncId = m_ffi->newAsyncId();
    connectRequest->set_request_async_id(asyncId);

    auto answer = m_ffi->callback(asyncId);
    if (auto sent = m_ffi->request(request); !sent) {
        m_ffi->forgetCallback(asyncId);
        co_return std::unexpected(sent.error());
    }
    // Set only after the request went out, so a send failure leaves the client free to try again.
    m_connecting = true;
    // The coroutine may resume after this object was destroyed; self is checked before any member
    // is touched.
    QPointer self(this);
    const auto event = co_await std::move(answer);
    const auto& callback = (*event)->connect();
    // Everything the answer hands over is ours to drop, whatever happens next.
    FfiHandle room;
    FfiHandle localParticipant;
    std::vector<FfiHandle> present;
    if (callback.has_result()) {
        room = FfiHandle(callback.result().room().handle().id());
        localParticipant = FfiHandle(callback.result().local_participant().handle().id());
        for (const auto& participant : callback.result().participants()) {
            // Filled in a fixed order: a participant's handle, then its publications. The adoption
            // loop below reads it back in the same order through next. For participant A with two
            // publications and B with none, present is [A, A.pub1, A.pub2, B].
            present.emplace_back(participant.participant().handle().id());
            for (const auto& publication : participant.publications())
                present.emplace_back(publication.handle().id());
        }
    }
    // disconnectFrom during the connect sets m_leaving. A room obtained anyway is left at once,
    // and the other handles drop when the coroutine returns.
    if (!self || (m_leaving && room)) {
        // Gone, or told to leave, while connecting: the room is left at once.
        if (room)
            leaveRoom(*ffi, std::move(room));
        if (self)
            m_connecting = false;
        co_return std::unexpected(gone());
    }
    m_connecting = false;
    // Covers both an explicit error and an answer that carries neither a result nor an error.
    if (callback.has_error() || !callback.has_result()) {
        log().warn(QStringLiteral("could not connect: %1").arg(text(callback.error())));
        co_return std::unexpected(failure(ErrorKind::Network,
                                          QStringLiteral("Could not connect to the voice server."),
                                          QStringLiteral("MEDIA_CONNECT_FAILED"), callback.error()));
    }
    const auto& result = callback.result();
    m_room = std::move(room);
    m_localParticipant = std::move(localParticipant);
    m_localIdentity = text(result.local_participant().info().identity());
    m_permissions = permissionsFrom(result.local_participant().info());

    // Processing is made only when at least one option is on, and its high-pass filter follows
    // noise suppression. Without m_apm, captureNext sends frames unprocessed and playedFrame sends
    // no echo reference.
    if (options.echoCancellation || options.noiseSuppression || options.autoGainControl) {
        proto::FfiRequest apmRequest;
        auto* apm = apmRequest.mutable_new_apm();
        apm->set_echo_canceller_enabled(options.echoCancellation);
        apm->set_noise_suppression_enabled(options.noiseSuppression);
        apm->set_gain_controller_enabled(options.autoGainControl);
        apm->set_high_pass_filter_enabled(options.noiseSuppression);
        if (auto made = m_ffi->request(apmRequest); made && made->has_new_apm())
            m_apm = FfiHandle(made->new_apm().apm().handle().id());
        else
            log().warn(QStringLiteral("no audio processing: the microphone is sent as captured"));
    }

    // The system default output. A failure is logged but does not fail the connect; it only leaves
    // m_canPlay false. audioPlaybackChanged fires only on a change.
    const auto started = m_output.start(QString());
    if (!started)
        log().warn(QStringLiteral("audio output: %1").arg(started.error().cause));
    if (m_canPlay != started.has_value()) {
        m_canPlay = started.has_value();
        emit audioPlaybackChanged();
    }

    // Emits participantConnected and trackPublished for everyone already present before connectTo
    // resolves, as MediaClient promises.
    std::size_t next = 0;
    for (const auto& participant : result.participants()) {
        const QString identity = text(participant.participant().info().identity());
        m_participants[identity].handle = std::move(present[next++]);
        emit participantConnected(identity);
        for (const auto& publication : participant.publications())
            addPublication(identity, std::move(present[next++]), publication);
    }

    // The engine holds the room's events until we say we listen.
    proto::FfiRequest ready;
    ready.mutable_ready_for_room_event()->set_room_handle(m_room.id());
    if (auto sent = m_ffi->request(ready); !sent)
        log().warn(QStringLiteral("room events not started: %1").arg(sent.error().cause));
    co_return {};
}

void LiveKitMediaClient::disconnectFrom() {
    // While connecting, only m_leaving is set, and the awaiting connectTo leaves the room when its
    // answer comes. Without a room and not connecting, nothing happens.
    if (!m_room) {
        if (m_connecting)
            m_leaving = true;
        return;
    }
    m_leaving = true;
    closeRoom();
    // Emitted synchronously after closeRoom, so its slots see no room, participants or local
    // tracks.
    emit disconnected(DisconnectReason::ClientInitiated);
}

// Stops local capture and releases the local tracks, stops every remote stream so its sink is
// removed before its handles drop, then stops output and drops the processing and local
// participant handles. The room handle is dropped directly when the server ended the connection,
// or handed to leaveRoom when we leave.
void LiveKitMediaClient::closeRoom() {
    tearDownMicrophone();
    tearDownCamera();
    for (auto& [identity, participant] : m_participants)
        for (auto& publication : participant.publications)
            stopReceiving(*publication);
    m_participants.clear();
    m_output.stop();
    m_apm.reset();
    m_localParticipant.reset();
    if (!m_room)
        return;
    if (!m_leaving) {
        // The server ended it: the room is gone already.
        m_room.reset();
        return;
    }
    leaveRoom(m_ffi, std::move(m_room));
}

// The m_room check makes a Disconnected followed by an Eos report only once: the first call clears
// the room, and the second returns here.
void LiveKitMediaClient::finish(DisconnectReason reason) {
    if (!m_room)
        return;
    closeRoom();
    emit disconnected(reason);
}

void LiveKitMediaClient::addPublication(const QString& identity, FfiHandle handle,
                                        const proto::OwnedTrackPublication& owned) {
    // Publications are held by unique_ptr, so a Publication* from findPublication stays valid
    // while the vector grows.
    auto publication = std::make_unique<Publication>();
    publication->handle = std::move(handle);
    const auto& info = owned.info();
    publication->kind = info.kind();
    publication->track = RemoteTrack{.participantId = identity,
                                     .trackSid = text(info.sid()),
                                     .source = trackSourceFrom(info.source()),
                                     .muted = info.muted(),
                                     .subscribed = false};
    const RemoteTrack track = publication->track;
    // operator[] makes a participant entry when none exists yet, for example when a publication
    // arrives before its participant; that entry's handle is then empty.
    m_participants[identity].publications.push_back(std::move(publication));
    emit trackPublished(track);
}

// A linear scan of one participant's publications; null when the identity or the sid is unknown.
LiveKitMediaClient::Publication* LiveKitMediaClient::findPublication(const QString& identity,
                                                                     const QString& sid) {
    const auto participant = m_participants.find(identity);
    if (participant == m_participants.end())
        return nullptr;
    for (auto& publication : participant->second.publications)
        if (publication->track.trackSid == sid)
            return publication.get();
    return nullptr;
}

void LiveKitMediaClient::onRoomEvent(const FfiClient::Event& event) {
    const auto& roomEvent = event->room_event();
    // FfiClient broadcasts every room's events to every listener, so events for another room
    // handle, or after closeRoom, are ignored.
    if (!m_room || roomEvent.room_handle() != m_room.id())
        return;
    using E = proto::RoomEvent;
    switch (roomEvent.message_case()) {
    case E::kParticipantConnected: {
        const auto& owned = roomEvent.participant_connected().info();
        const QString identity = text(owned.info().identity());
        // A repeated connect for the same identity replaces the handle (dropping the old one) and
        // keeps the publications.
        m_participants[identity].handle = FfiHandle(owned.handle().id());
        emit participantConnected(identity);
        break;
    }
    case E::kParticipantDisconnected:
        removeParticipant(text(roomEvent.participant_disconnected().participant_identity()));
        break;
    case E::kTrackPublished: {
        const auto& published = roomEvent.track_published();
        addPublication(text(published.participant_identity()),
                       FfiHandle(published.publication().handle().id()), published.publication());
        break;
    }
    case E::kTrackUnpublished: {
        const auto& unpublished = roomEvent.track_unpublished();
        const QString identity = text(unpublished.participant_identity());
        const QString sid = text(unpublished.publication_sid());
        const auto participant = m_participants.find(identity);
        if (participant == m_participants.end())
            break;
        auto& publications = participant->second.publications;
        for (auto it = publications.begin(); it != publications.end(); ++it) {
            // Only the first publication with this sid is removed. The track is copied out before
            // erase destroys the publication.
            if ((*it)->track.trackSid != sid)
                continue;
            stopReceiving(**it);
            const RemoteTrack track = (*it)->track;
            publications.erase(it);
            emit trackUnpublished(track);
            break;
        }
        break;
    }
    case E::kTrackSubscribed: {
        const auto& subscribedTrack = roomEvent.track_subscribed();
        // The raw track handle is wrapped at once inside subscribed, so it is dropped even when
        // the publication is unknown.
        subscribed(text(subscribedTrack.participant_identity()), subscribedTrack.track().handle().id(),
                   text(subscribedTrack.track().info().sid()));
        break;
    }
    case E::kTrackUnsubscribed: {
        const auto& unsubscribed = roomEvent.track_unsubscribed();
        if (auto* publication =
                findPublication(text(unsubscribed.participant_identity()), text(unsubscribed.track_sid()))) {
            stopReceiving(*publication);
            // stopReceiving has already cleared subscribed, so the emitted track shows it as
            // unsubscribed.
            emit trackUnsubscribed(publication->track);
        }
        break;
    }
    case E::kTrackSubscriptionFailed: {
        const auto& failed = roomEvent.track_subscription_failed();
        log().warn(QStringLiteral("could not receive %1's track: %2")
                       .arg(text(failed.participant_identity()), text(failed.error())));
        break;
    }
    case E::kTrackMuted:
    case E::kTrackUnmuted: {
        // One branch serves both events; only publications already known change, and the signal
        // carries the updated record.
        const bool muted = roomEvent.message_case() == E::kTrackMuted;
        const auto& identity = muted ? roomEvent.track_muted().participant_identity()
                                     : roomEvent.track_unmuted().participant_identity();
        const auto& sid = muted ? roomEvent.track_muted().track_sid() : roomEvent.track_unmuted().track_sid();
        if (auto* publication = findPublication(text(identity), text(sid))) {
            publication->track.muted = muted;
            if (muted)
                emit trackMuted(publication->track);
            else
                emit trackUnmuted(publication->track);
        }
        break;
    }
    case E::kActiveSpeakersChanged: {
        QStringList speakers;
        for (const auto& identity : roomEvent.active_speakers_changed().participant_identities())
            speakers << text(identity);
        emit activeSpeakersChanged(speakers);
        break;
    }
    case E::kParticipantPermissionChanged: {
        const auto& changed = roomEvent.participant_permission_changed();
        if (text(changed.participant_identity()) != m_localIdentity)
            break;
        // Passes null when the event carries no permission record.
        setPermissions(permissionsFrom(changed.has_permission() ? &changed.permission() : nullptr));
        break;
    }
    case E::kLocalTrackUnpublished: {
        // The server took a track away (the answer to our own unpublish finds none here).
        const QString sid = text(roomEvent.local_track_unpublished().publication_sid());
        if (m_mic && sid == m_mic->sid) {
            tearDownMicrophone();
            emit localTrackUnpublished(TrackSource::Microphone);
        } else if (m_camera && sid == m_camera->sid) {
            tearDownCamera();
            emit localTrackUnpublished(TrackSource::Camera);
        }
        break;
    }
    case E::kLocalTrackRepublished:
        // After a full reconnect the engine published it again under a new sid and handle.
        if (m_mic && text(roomEvent.local_track_republished().previous_sid()) == m_mic->sid) {
            m_mic->sid = text(roomEvent.local_track_republished().info().sid());
            // Assigning drops the previous publication handle; the source and track handles carry
            // on unchanged.
            m_mic->publication = FfiHandle(roomEvent.local_track_republished().publication_handle());
            // Track permissions name it by its sid.
            emit localTrackPublished(TrackSource::Microphone);
        } else if (m_camera && text(roomEvent.local_track_republished().previous_sid()) == m_camera->sid) {
            // Clears the displays under the old sid before it changes: showVideo finds sinks by
            // sid, and nothing would clear them later.
            showVideo(m_camera->sid, QVideoFrame());
            m_camera->sid = text(roomEvent.local_track_republished().info().sid());
            m_camera->publication = FfiHandle(roomEvent.local_track_republished().publication_handle());
            // Its viewers' permissions and displays name the old sid.
            emit localTrackPublished(TrackSource::Camera);
        } else {
            // A republish of a track we no longer hold: the temporary handle is destroyed at once,
            // dropping what the event handed over.
            FfiHandle(roomEvent.local_track_republished().publication_handle());
        }
        break;
    case E::kReconnecting:
        emit reconnecting();
        break;
    case E::kReconnected:
        emit reconnected();
        break;
    case E::kDisconnected:
        // m_leaving is false here, so closeRoom drops the room handle without asking the engine to
        // leave.
        finish(disconnectReasonFrom(roomEvent.disconnected().reason()));
        break;
    case E::kEos:
        finish(DisconnectReason::Other);
        break;
    default:
        break;
    }
}

// Any earlier stream is stopped first, so a repeated subscribe leaves no second sink behind. Audio
// becomes a native stream at the ports' rate and channel count, whose sink pushes into the output
// under the participant's identity on the engine's threads. Video becomes an RGBA stream whose
// pictures move to this thread. When the stream cannot be made, the track is still marked
// subscribed.
void LiveKitMediaClient::subscribed(const QString& identity, std::uint64_t trackHandle, const QString& sid) {
    FfiHandle track(trackHandle);
    auto* publication = findPublication(identity, sid);
    if (!publication)
        return;
    stopReceiving(*publication);
    publication->trackHandle = std::move(track);
    if (publication->kind == proto::KIND_AUDIO) {
        proto::FfiRequest request;
        auto* stream = request.mutable_new_audio_stream();
        stream->set_track_handle(publication->trackHandle.id());
        stream->set_type(proto::AUDIO_STREAM_NATIVE);
        stream->set_sample_rate(kSampleRate);
        stream->set_num_channels(kChannels);
        stream->set_frame_size_ms(10);
        if (auto made = m_ffi->request(request); made && made->has_new_audio_stream()) {
            publication->stream = FfiHandle(made->new_audio_stream().stream().handle().id());
            m_ffi->setAudioSink(publication->stream.id(),
                                [output = &m_output, identity](std::span<const std::int16_t> samples) {
                                    output->push(identity, samples);
                                });
        } else {
            log().warn(QStringLiteral("could not receive %1's sound").arg(identity));
        }
    } else if (publication->kind == proto::KIND_VIDEO) {
        proto::FfiRequest request;
        auto* stream = request.mutable_new_video_stream();
        stream->set_track_handle(publication->trackHandle.id());
        stream->set_type(proto::VIDEO_STREAM_NATIVE);
        stream->set_format(proto::RGBA);
        stream->set_normalize_stride(true);
        if (auto made = m_ffi->request(request); made && made->has_new_video_stream()) {
            publication->stream = FfiHandle(made->new_video_stream().stream().handle().id());
            // On the engine's thread; removing the sink before this goes keeps `this` valid here,
            // and a queued call to an object that is gone is dropped. The picture was copied out
            // of the engine's buffer there; from here on it is shared, not copied.
            m_ffi->setVideoSink(publication->stream.id(), [this, sid](const QVideoFrame& frame) {
                QMetaObject::invokeMethod(
                    this, [this, sid, frame] { showVideo(sid, frame); }, Qt::QueuedConnection);
            });
        } else {
            log().warn(QStringLiteral("could not receive %1's camera").arg(identity));
        }
    }
    publication->track.subscribed = true;
    emit trackSubscribed(publication->track);
}

// The sink is removed before the stream handle drops, and removing waits for a sink call in
// progress, so no frame reaches the output or the displays afterwards. The displays get an empty
// frame. The track handle is released even when no stream was made, so calling this again changes
// nothing.
void LiveKitMediaClient::stopReceiving(Publication& publication) {
    if (publication.stream) {
        if (publication.kind == proto::KIND_AUDIO) {
            m_ffi->removeAudioSink(publication.stream.id());
            publication.stream.reset();
            m_output.remove(publication.track.participantId);
        } else {
            m_ffi->removeVideoSink(publication.stream.id());
            publication.stream.reset();
            showVideo(publication.track.trackSid, QVideoFrame());
        }
    }
    publication.trackHandle.reset();
    publication.track.subscribed = false;
}

void LiveKitMediaClient::removeParticipant(const QString& identity) {
    const auto participant = m_participants.find(identity);
    if (participant == m_participants.end())
        return;
    // Moved out and erased before any signal, so slots that ask remoteParticipants or remoteTracks
    // already find the participant gone. Each track is reported unpublished, then the participant
    // disconnected.
    auto publications = std::move(participant->second.publications);
    m_participants.erase(participant);
    for (auto& publication : publications) {
        stopReceiving(*publication);
        emit trackUnpublished(publication->track);
    }
    emit participantDisconnected(identity);
}

void LiveKitMediaClient::setPermissions(MediaPermissions permissions) {
    // Equal permissions change nothing and emit nothing. Local tracks whose right was withdrawn
    // are torn down and unpublished before localPermissionsChanged is emitted.
    if (m_permissions == permissions)
        return;
    m_permissions = permissions;
    // The server removes a track whose source is no longer allowed without telling the engine.
    if (!permissions.canSpeak && m_mic) {
        tearDownMicrophone(true);
        emit localTrackUnpublished(TrackSource::Microphone);
    }
    if (!permissions.canUseCamera && m_camera) {
        tearDownCamera(true);
        emit localTrackUnpublished(TrackSource::Camera);
    }
    emit localPermissionsChanged();
}

// Off: the microphone is moved into a local first, so it counts as off at once (frames are
// ignored, the level is 0) while its handles live until the unpublish answer or the end of the
// coroutine. On: checks the room, any publish already in progress and the right to speak, starts
// the input, then creates a source, a track and a publish in that order; each failure stops the
// input again.
AsyncResult<void> LiveKitMediaClient::setMicrophoneEnabled(bool on, QString deviceId) {
    if (!on) {
        if (!m_mic)
            co_return {};
        const QString sid = m_mic->sid;
        auto mic = std::move(m_mic);
        m_input.stop();
        if (m_room && m_localParticipant) {
            proto::FfiRequest request;
            auto* unpublish = request.mutable_unpublish_track();
            unpublish->set_local_participant_handle(m_localParticipant.id());
            unpublish->set_track_sid(sid.toStdString());
            unpublish->set_stop_on_unpublish(true);
            const std::uint64_t asyncId = m_ffi->newAsyncId();
            unpublish->set_request_async_id(asyncId);
            auto answer = m_ffi->callback(asyncId);
            if (m_ffi->request(request)) {
                QPointer self(this);
                // Unlike the publish paths, the awaited result itself is checked before it is
                // read.
                const auto event = co_await std::move(answer);
                if (event && (*event)->unpublish_track().has_error())
                    log().warn(
                        QStringLiteral("unpublish: %1").arg(text((*event)->unpublish_track().error())));
                if (!self)
                    co_return {};
            } else {
                m_ffi->forgetCallback(asyncId);
            }
        }
        // Emitted even when the engine reported an unpublish error.
        emit localTrackUnpublished(TrackSource::Microphone);
        co_return {};
    }

    if (!m_room)
        co_return std::unexpected(notConnected());
    // Already on, or being turned on: success without a second publish.
    if (m_mic || m_micStarting)
        co_return {};
    // The server never answers a publish it refuses, so nothing is asked without the right to.
    if (!m_permissions || !m_permissions->canSpeak)
        co_return std::unexpected(failure(ErrorKind::Forbidden,
                                          QStringLiteral("You may not speak in this room."),
                                          QStringLiteral("MEDIA_NOT_ALLOWED")));
    // The device starts before anything is made in the engine, so a device failure returns its own
    // MIC_* code and leaves no engine objects behind.
    if (auto started = m_input.start(deviceId); !started)
        co_return std::unexpected(started.error());

    auto mic = std::make_unique<Microphone>();
    proto::FfiRequest sourceRequest;
    auto* source = sourceRequest.mutable_new_audio_source();
    source->set_type(proto::AUDIO_SOURCE_NATIVE);
    source->set_sample_rate(kSampleRate);
    source->set_num_channels(kChannels);
    // kSourceQueueMs, 0, means no buffer inside the engine; the only queue is m_mic->waiting.
    source->set_queue_size_ms(kSourceQueueMs);
    // Processing happens in our APM before the frames get here; the source's own applies to
    // device capture only.
    auto* sourceOptions = source->mutable_options();
    sourceOptions->set_echo_cancellation(false);
    sourceOptions->set_noise_suppression(false);
    sourceOptions->set_auto_gain_control(false);
    auto madeSource = m_ffi->request(sourceRequest);
    if (!madeSource || !madeSource->has_new_audio_source()) {
        m_input.stop();
        co_return std::unexpected(madeSource
                                      ? failure(ErrorKind::Native, QStringLiteral("The voice engine failed."),
                                                QStringLiteral("MEDIA_ENGINE_FAILED"))
                                      : madeSource.error());
    }
    mic->source = FfiHandle(madeSource->new_audio_source().source().handle().id());

    proto::FfiRequest trackRequest;
    auto* track = trackRequest.mutable_create_audio_track();
    track->set_name("microphone");
    track->set_source_handle(mic->source.id());
    auto madeTrack = m_ffi->request(trackRequest);
    if (!madeTrack || !madeTrack->has_create_audio_track()) {
        m_input.stop();
        co_return std::unexpected(madeTrack
                                      ? failure(ErrorKind::Native, QStringLiteral("The voice engine failed."),
                                                QStringLiteral("MEDIA_ENGINE_FAILED"))
                                      : madeTrack.error());
    }
    mic->track = FfiHandle(madeTrack->create_audio_track().track().handle().id());

    proto::FfiRequest publishRequest;
    auto* publish = publishRequest.mutable_publish_track();
    publish->set_local_participant_handle(m_localParticipant.id());
    publish->set_track_handle(mic->track.id());
    auto* publishOptions = publish->mutable_options();
    // Without a source the server sees SOURCE_UNKNOWN, which a grant of sources refuses.
    publishOptions->set_source(proto::SOURCE_MICROPHONE);
    // DTX stops sending during silence, and RED sends redundant copies of earlier audio against
    // packet loss.
    publishOptions->set_dtx(true);
    publishOptions->set_red(true);
    const std::uint64_t asyncId = m_ffi->newAsyncId();
    publish->set_request_async_id(asyncId);
    auto answer = m_ffi->callback(asyncId);
    if (auto sent = m_ffi->request(publishRequest); !sent) {
        m_ffi->forgetCallback(asyncId);
        m_input.stop();
        co_return std::unexpected(sent.error());
    }
    // Blocks a second enable while this publish is awaited.
    m_micStarting = true;
    QPointer self(this);
    const auto event = co_await std::move(answer);
    const auto& published = (*event)->publish_track();
    // Taken into mic before the self check, so the publication handle drops with mic even when
    // this object is gone.
    if (published.has_publication())
        mic->publication = FfiHandle(published.publication().handle().id());
    if (!self)
        co_return std::unexpected(gone());
    m_micStarting = false;
    if (published.has_error() || !published.has_publication()) {
        m_input.stop();
        log().warn(QStringLiteral("could not publish the microphone: %1").arg(text(published.error())));
        co_return std::unexpected(failure(ErrorKind::Server,
                                          QStringLiteral("Could not send your microphone."),
                                          QStringLiteral("MEDIA_PUBLISH_FAILED"), published.error()));
    }
    mic->sid = text(published.publication().info().sid());
    // The room may have ended, or the right to speak gone, while the server answered.
    if (!m_room || !m_permissions || !m_permissions->canSpeak) {
        m_input.stop();
        co_return std::unexpected(m_room ? failure(ErrorKind::Forbidden,
                                                   QStringLiteral("You may not speak in this room."),
                                                   QStringLiteral("MEDIA_NOT_ALLOWED"))
                                         : notConnected());
    }
    // Each successful publish gets a new number: the first microphone 1, the next 2. captureNext's
    // handler compares it, so a late capture answer from microphone 1 cannot clear microphone 2's
    // capturing flag.
    mic->generation = ++m_micGenerations;
    m_mic = std::move(mic);
    emit localTrackPublished(TrackSource::Microphone);
    co_return {};
}

void LiveKitMediaClient::tearDownMicrophone(bool unpublish) {
    if (!m_mic)
        return;
    m_input.stop();
    // Without an unpublish, or without a room, the microphone is destroyed here and its handles
    // drop at once; otherwise it is held until the engine has unpublished it.
    if (!unpublish || !m_room || !m_localParticipant) {
        m_mic.reset();
        return;
    }
    const QString sid = m_mic->sid;
    unpublishLater(m_ffi, m_localParticipant.id(), sid, std::shared_ptr<Microphone>(std::move(m_mic)));
}

void LiveKitMediaClient::tearDownCamera(bool unpublish) {
    if (!m_camera)
        return;
    if (m_cameraInput)
        m_cameraInput->stop();
    showVideo(m_camera->sid, QVideoFrame());
    if (!unpublish || !m_room || !m_localParticipant) {
        m_camera.reset();
        return;
    }
    const QString sid = m_camera->sid;
    unpublishLater(m_ffi, m_localParticipant.id(), sid, std::shared_ptr<Camera>(std::move(m_camera)));
}

void LiveKitMediaClient::sendMicrophoneFrame(std::span<const std::int16_t> samples) {
    // Only whole frames of frameSamples × kChannels samples are taken; any other size is dropped
    // without counting.
    if (!m_mic || samples.size() != AudioFormat::frameSamples * kChannels)
        return;
    m_mic->waiting.emplace_back(samples.begin(), samples.end());
    // Keeps the newest kMaxWaitingFrames (5): a sixth frame pushes out the oldest and raises
    // m_droppedFrames.
    while (m_mic->waiting.size() > kMaxWaitingFrames) {
        m_mic->waiting.pop_front();
        ++m_droppedFrames;
    }
    captureNext();
}

// One frame is in flight at a time. capturing stays true while the engine's capture answer is
// outstanding, and that answer's handler clears it and takes the next frame. Processing runs in
// place on the same buffer and answers synchronously, before the capture is sent. The buffer lives
// to the end of this function, which outlasts both requests.
void LiveKitMediaClient::captureNext() {
    if (!m_mic || m_mic->capturing || m_mic->waiting.empty())
        return;
    std::vector<std::int16_t> frame = std::move(m_mic->waiting.front());
    m_mic->waiting.pop_front();
    if (m_apm) {
        proto::FfiRequest request;
        auto* process = request.mutable_apm_process_stream();
        process->set_apm_handle(m_apm.id());
        process->set_data_ptr(reinterpret_cast<std::uintptr_t>(frame.data()));
        process->set_size(static_cast<std::uint32_t>(frame.size() * sizeof(std::int16_t)));
        process->set_sample_rate(kSampleRate);
        process->set_num_channels(kChannels);
        if (auto processed = m_ffi->request(request);
            processed && processed->apm_process_stream().has_error())
            log().warn(
                QStringLiteral("audio processing: %1").arg(text(processed->apm_process_stream().error())));
    }
    proto::FfiRequest request;
    auto* capture = request.mutable_capture_audio_frame();
    capture->set_source_handle(m_mic->source.id());
    auto* buffer = capture->mutable_buffer();
    buffer->set_data_ptr(reinterpret_cast<std::uintptr_t>(frame.data()));
    buffer->set_num_channels(kChannels);
    buffer->set_sample_rate(kSampleRate);
    buffer->set_samples_per_channel(static_cast<std::uint32_t>(frame.size() / kChannels));
    const std::uint64_t asyncId = m_ffi->newAsyncId();
    capture->set_request_async_id(asyncId);
    // The engine copies the samples during the request; the answer says it has queued them.
    QPointer self(this);
    m_ffi->onCallback(asyncId, [self, generation = m_mic->generation](const FfiClient::Event& event) {
        if (!self || !self->m_mic || self->m_mic->generation != generation)
            return;
        if (event->capture_audio_frame().has_error())
            log().debug(QStringLiteral("capture: %1").arg(text(event->capture_audio_frame().error())));
        self->m_mic->capturing = false;
        self->captureNext();
    });
    // When the capture request does not go out, capturing stays false and that frame is lost; the
    // next incoming frame starts the loop again.
    if (m_ffi->request(request))
        m_mic->capturing = true;
    else
        m_ffi->forgetCallback(asyncId);
}

void LiveKitMediaClient::playedFrame(std::span<const std::int16_t> samples) {
    // Played audio is the echo canceller's reference, so it is fed only while processing and a
    // published microphone both exist, and only in whole frames.
    if (!m_apm || !m_mic || samples.size() != AudioFormat::frameSamples * kChannels)
        return;
    // Copied into a writable buffer, since the engine is handed a plain address to it.
    std::vector<std::int16_t> frame(samples.begin(), samples.end());
    proto::FfiRequest request;
    auto* reverse = request.mutable_apm_process_reverse_stream();
    reverse->set_apm_handle(m_apm.id());
    reverse->set_data_ptr(reinterpret_cast<std::uintptr_t>(frame.data()));
    reverse->set_size(static_cast<std::uint32_t>(frame.size() * sizeof(std::int16_t)));
    reverse->set_sample_rate(kSampleRate);
    reverse->set_num_channels(kChannels);
    if (auto processed = m_ffi->request(request);
        processed && processed->apm_process_reverse_stream().has_error())
        log().debug(
            QStringLiteral("echo reference: %1").arg(text(processed->apm_process_reverse_stream().error())));
}

// Off tears down at once and unpublishes in the background without awaiting the answer. On follows
// the microphone's path: room, any publish in progress, a camera input, the right, the device,
// then source, track and publish. A "default" device id counts as the system default. The source's
// resolution is the one asked for.
AsyncResult<void> LiveKitMediaClient::setCameraEnabled(bool on, std::optional<CameraCapture> capture) {
    if (!on) {
        if (!m_camera)
            co_return {};
        tearDownCamera(true);
        emit localTrackUnpublished(TrackSource::Camera);
        co_return {};
    }
    if (!m_room)
        co_return std::unexpected(notConnected());
    if (m_camera || m_cameraStarting)
        co_return {};
    if (!m_cameraInput)
        co_return std::unexpected(failure(ErrorKind::Native, QStringLiteral("No camera here."),
                                          QString::fromLatin1(cameraNotFound)));
    if (!m_permissions || !m_permissions->canUseCamera)
        co_return std::unexpected(failure(ErrorKind::Forbidden,
                                          QStringLiteral("You may not use the camera in this room."),
                                          QStringLiteral("MEDIA_NOT_ALLOWED")));
    // Without capture options: the default camera, at what the input captures by default.
    const CaptureFormat format = capture ? capture->format : CaptureFormat{};
    QString deviceId = capture ? capture->deviceId : QString();
    if (deviceId == QStringLiteral("default"))
        deviceId.clear();
    if (auto started = m_cameraInput->start(deviceId, format); !started)
        co_return std::unexpected(started.error());

    auto camera = std::make_unique<Camera>();
    proto::FfiRequest sourceRequest;
    auto* source = sourceRequest.mutable_new_video_source();
    source->set_type(proto::VIDEO_SOURCE_NATIVE);
    source->mutable_resolution()->set_width(static_cast<std::uint32_t>(format.resolution.width()));
    source->mutable_resolution()->set_height(static_cast<std::uint32_t>(format.resolution.height()));
    auto madeSource = m_ffi->request(sourceRequest);
    if (!madeSource || !madeSource->has_new_video_source()) {
        m_cameraInput->stop();
        co_return std::unexpected(madeSource
                                      ? failure(ErrorKind::Native, QStringLiteral("The voice engine failed."),
                                                QStringLiteral("MEDIA_ENGINE_FAILED"))
                                      : madeSource.error());
    }
    camera->source = FfiHandle(madeSource->new_video_source().source().handle().id());

    proto::FfiRequest trackRequest;
    auto* track = trackRequest.mutable_create_video_track();
    track->set_name("camera");
    track->set_source_handle(camera->source.id());
    auto madeTrack = m_ffi->request(trackRequest);
    if (!madeTrack || !madeTrack->has_create_video_track()) {
        m_cameraInput->stop();
        co_return std::unexpected(madeTrack
                                      ? failure(ErrorKind::Native, QStringLiteral("The voice engine failed."),
                                                QStringLiteral("MEDIA_ENGINE_FAILED"))
                                      : madeTrack.error());
    }
    camera->track = FfiHandle(madeTrack->create_video_track().track().handle().id());

    proto::FfiRequest publishRequest;
    auto* publish = publishRequest.mutable_publish_track();
    publish->set_local_participant_handle(m_localParticipant.id());
    publish->set_track_handle(camera->track.id());
    // Encoding, bitrates and layers are the engine's defaults.
    publish->mutable_options()->set_source(proto::SOURCE_CAMERA);
    const std::uint64_t asyncId = m_ffi->newAsyncId();
    publish->set_request_async_id(asyncId);
    auto answer = m_ffi->callback(asyncId);
    if (auto sent = m_ffi->request(publishRequest); !sent) {
        m_ffi->forgetCallback(asyncId);
        m_cameraInput->stop();
        co_return std::unexpected(sent.error());
    }
    m_cameraStarting = true;
    QPointer self(this);
    const auto event = co_await std::move(answer);
    const auto& published = (*event)->publish_track();
    if (published.has_publication())
        camera->publication = FfiHandle(published.publication().handle().id());
    if (!self)
        co_return std::unexpected(gone());
    m_cameraStarting = false;
    if (published.has_error() || !published.has_publication()) {
        m_cameraInput->stop();
        log().warn(QStringLiteral("could not publish the camera: %1").arg(text(published.error())));
        co_return std::unexpected(
            publishFailure(QStringLiteral("Could not send your camera."), published.error()));
    }
    camera->sid = text(published.publication().info().sid());
    if (!m_room || !m_permissions || !m_permissions->canUseCamera) {
        m_cameraInput->stop();
        co_return std::unexpected(m_room ? failure(ErrorKind::Forbidden,
                                                   QStringLiteral("You may not use the camera in this room."),
                                                   QStringLiteral("MEDIA_NOT_ALLOWED"))
                                         : notConnected());
    }
    // Timestamps count from here: an elapsed time of 33,366,000 ns is sent as 33,366 µs.
    camera->clock.start();
    m_camera = std::move(camera);
    emit localTrackPublished(TrackSource::Camera);
    co_return {};
}

// The preview is shown first. A frame that maps and has a layout describeFrame reads is handed to
// the engine as it is; otherwise it is converted once to RGBA. Both the mapping and converted last
// until after the request, because the engine reads the picture during it. A frame that cannot be
// converted is dropped.
void LiveKitMediaClient::sendCameraFrame(const QVideoFrame& frame) {
    if (!m_camera || !frame.isValid())
        return;
    // The preview shares the captured picture.
    showVideo(m_camera->sid, frame);
    proto::FfiRequest request;
    auto* capture = request.mutable_capture_video_frame();
    capture->set_source_handle(m_camera->source.id());
    capture->set_timestamp_us(m_camera->clock.nsecsElapsed() / 1000);
    capture->set_rotation(proto::VIDEO_ROTATION_0);
    // The engine copies the picture during the request, straight from the mapped frame when it
    // reads the frame's layout; anything else is converted once here.
    QVideoFrame mapped(frame);
    QImage converted;
    if (!mapped.map(QVideoFrame::ReadOnly) || !describeFrame(mapped, *capture->mutable_buffer())) {
        if (mapped.isMapped())
            mapped.unmap();
        converted = frame.toImage().convertToFormat(QImage::Format_RGBA8888);
        if (converted.isNull())
            return;
        auto* buffer = capture->mutable_buffer();
        // Clears whatever describeFrame set before it returned false, such as planes of a layout
        // it refused.
        buffer->Clear();
        buffer->set_type(proto::RGBA);
        buffer->set_width(static_cast<std::uint32_t>(converted.width()));
        buffer->set_height(static_cast<std::uint32_t>(converted.height()));
        buffer->set_data_ptr(reinterpret_cast<std::uintptr_t>(converted.constBits()));
        buffer->set_stride(static_cast<std::uint32_t>(converted.bytesPerLine()));
    }
    if (auto sent = m_ffi->request(request); !sent)
        log().debug(QStringLiteral("camera picture dropped: %1").arg(sent.error().cause));
    if (mapped.isMapped())
        mapped.unmap();
}

// An empty sid is ignored. Sinks destroyed elsewhere are held as null QPointers and skipped.
void LiveKitMediaClient::showVideo(const QString& trackSid, const QVideoFrame& frame) {
    if (trackSid.isEmpty())
        return;
    const auto sinks = m_videoSinks.find(trackSid);
    if (sinks == m_videoSinks.end())
        return;
    for (const auto& sink : sinks->second)
        if (sink)
            sink->setVideoFrame(frame);
}

// Audio and camera inputs are restarted only when running; when stopped, the call succeeds without
// remembering the device. The camera restarts with the default capture format. Output is always
// restarted, and m_canPlay follows whether it started.
AsyncResult<void> LiveKitMediaClient::switchDevice(DeviceKind kind, QString deviceId) {
    if (deviceId == QStringLiteral("default"))
        deviceId.clear();
    switch (kind) {
    case DeviceKind::AudioInput:
        if (m_input.running()) {
            m_input.stop();
            if (auto started = m_input.start(deviceId); !started)
                co_return std::unexpected(started.error());
        }
        co_return {};
    case DeviceKind::AudioOutput: {
        m_output.stop();
        auto started = m_output.start(deviceId);
        if (m_canPlay != started.has_value()) {
            m_canPlay = started.has_value();
            emit audioPlaybackChanged();
        }
        if (!started)
            co_return std::unexpected(started.error());
        co_return {};
    }
    case DeviceKind::VideoInput:
        if (m_cameraInput && m_cameraInput->running()) {
            m_cameraInput->stop();
            if (auto started = m_cameraInput->start(deviceId, CaptureFormat{}); !started)
                co_return std::unexpected(started.error());
        }
        co_return {};
    }
    co_return {};
}

void LiveKitMediaClient::setMicrophoneGain(double gain) {
    m_input.setGain(gain);
}

double LiveKitMediaClient::microphoneLevel() const {
    // Reports 0 while no microphone is published, even if the input is running.
    return m_mic ? m_input.level() : 0.0;
}

AsyncResult<void> LiveKitMediaClient::startAudio() {
    // Already playing: success without restarting the output.
    if (m_canPlay)
        co_return {};
    auto started = m_output.start(QString());
    if (!started)
        co_return std::unexpected(started.error());
    m_canPlay = true;
    emit audioPlaybackChanged();
    co_return {};
}

void LiveKitMediaClient::setParticipantVolume(const QString& participantId, double volume) {
    // Clamped to 0..1: 1.4 becomes 1.0 and -0.2 becomes 0.
    m_output.setVolume(participantId, std::clamp(volume, 0.0, 1.0));
}

QString LiveKitMediaClient::localTrackSid(TrackSource source) const {
    if (source == TrackSource::Microphone && m_mic)
        return m_mic->sid;
    if (source == TrackSource::Camera && m_camera)
        return m_camera->sid;
    return {};
}

QStringList LiveKitMediaClient::remoteParticipants() const {
    QStringList ids;
    for (const auto& [identity, participant] : m_participants)
        ids << identity;
    return ids;
}

QList<RemoteTrack> LiveKitMediaClient::remoteTracks() const {
    QList<RemoteTrack> tracks;
    for (const auto& [identity, participant] : m_participants)
        for (const auto& publication : participant.publications)
            tracks << publication->track;
    return tracks;
}

// Only asks the engine; the record changes when the TrackSubscribed or TrackUnsubscribed event
// arrives. Unknown tracks, and a client that never connected, are ignored.
void LiveKitMediaClient::setSubscribed(const QString& participantId, const QString& trackSid,
                                       bool subscribed) {
    auto* publication = findPublication(participantId, trackSid);
    if (!publication || !m_ffi)
        return;
    proto::FfiRequest request;
    auto* subscribe = request.mutable_set_subscribed();
    subscribe->set_subscribe(subscribed);
    subscribe->set_publication_handle(publication->handle.id());
    if (auto sent = m_ffi->request(request); !sent)
        log().warn(QStringLiteral("subscription to %1 unchanged: %2").arg(trackSid, sent.error().cause));
}

void LiveKitMediaClient::setVideoQuality(const QString& participantId, const QString& trackSid,
                                         VideoQuality quality) {
    auto* publication = findPublication(participantId, trackSid);
    if (!publication || !m_ffi)
        return;
    proto::FfiRequest request;
    auto* setQuality = request.mutable_set_remote_track_publication_quality();
    setQuality->set_track_publication_handle(publication->handle.id());
    // Each VideoQuality value maps to the engine's enum value of the same name.
    setQuality->set_quality(quality == VideoQuality::Low      ? proto::VIDEO_QUALITY_LOW
                            : quality == VideoQuality::Medium ? proto::VIDEO_QUALITY_MEDIUM
                                                              : proto::VIDEO_QUALITY_HIGH);
    if (auto sent = m_ffi->request(request); !sent)
        log().warn(QStringLiteral("quality of %1 unchanged: %2").arg(trackSid, sent.error().cause));
}

void LiveKitMediaClient::setTrackSubscriptionPermissions(bool allParticipants,
                                                         const QList<TrackPermission>& permissions) {
    // Nothing is sent without a local participant. With allParticipants the list is ignored, and
    // an entry that allows all carries no sids.
    if (!m_localParticipant || !m_ffi)
        return;
    proto::FfiRequest request;
    auto* set = request.mutable_set_track_subscription_permissions();
    set->set_local_participant_handle(m_localParticipant.id());
    set->set_all_participants_allowed(allParticipants);
    if (!allParticipants) {
        for (const TrackPermission& permission : permissions) {
            auto* entry = set->add_permissions();
            entry->set_participant_identity(permission.participantId.toStdString());
            entry->set_allow_all(permission.allowAll);
            if (!permission.allowAll)
                for (const QString& sid : permission.allowedTrackSids)
                    entry->add_allowed_track_sids(sid.toStdString());
        }
    }
    if (auto sent = m_ffi->request(request); !sent)
        log().warn(QStringLiteral("track permissions unchanged: %1").arg(sent.error().cause));
}

// Dead pointers are pruned and a repeated attach is ignored. The sink shows nothing until the
// track's next frame arrives.
void LiveKitMediaClient::attachVideo(const QString& trackSid, QVideoSink* sink) {
    if (!sink || trackSid.isEmpty())
        return;
    auto& sinks = m_videoSinks[trackSid];
    sinks.removeAll(QPointer<QVideoSink>());
    if (!sinks.contains(sink))
        sinks.append(sink);
}

void LiveKitMediaClient::detachVideo(const QString& trackSid, QVideoSink* sink) {
    const auto sinks = m_videoSinks.find(trackSid);
    // removeAll returns the number removed, so a sink that was not attached is neither cleared nor
    // changes anything.
    if (sinks == m_videoSinks.end() || !sinks->second.removeAll(sink))
        return;
    if (sinks->second.isEmpty())
        m_videoSinks.erase(sinks);
    if (sink)
        sink->setVideoFrame(QVideoFrame());
}

} // namespace tarnwick::media::livekit
