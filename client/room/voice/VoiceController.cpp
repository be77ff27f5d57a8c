// SPDX-License-Identifier: MIT
#include "room/voice/VoiceController.h"

#include "foundation/async/Owned.h"
#include "foundation/errors/ToastQueue.h"
#include "foundation/i18n/Translator.h"
#include "foundation/logging/Logger.h"
#include "foundation/timing/Clock.h"
#include "media/audio/AudioDsp.h"
#include "room/personal/PersonalSettingsStore.h"
#include "room/session/RoomSessionStore.h"
#include "room/voice/VoiceApi.h"
#include "room/voice/VoiceRoom.h"

#include <algorithm>
#include <cmath>

namespace tarnwick {

using media::VoiceSnapshot;

namespace {

// The id "default" becomes an empty string before it reaches the engine; any other id, an empty
// one included, passes through unchanged.
QString deviceOption(const QString& id) {
    return id == QLatin1String("default") ? QString() : id;
}

// True only for the three microphone device codes. An error without a code compares as an empty
// string and is false, so micFailed can rely on a code being present whenever this holds.
bool isDeviceFailure(const AppError& error) {
    const QString code = error.code.value_or(QString());
    return code == QLatin1String(media::micDenied) || code == QLatin1String(media::micNotFound) ||
           code == QLatin1String(media::micInUse);
}

// Camera counterpart of isDeviceFailure: true only for the three camera device codes, false when
// the error carries no code.
bool isCameraDeviceFailure(const AppError& error) {
    const QString code = error.code.value_or(QString());
    return code == QLatin1String(media::cameraDenied) || code == QLatin1String(media::cameraNotFound) ||
           code == QLatin1String(media::cameraInUse);
}

// Built on the first call and shared by every later call.
const Logger& log() {
    static const Logger log = Logger::app().child(u"voice");
    return log;
}

// QSet has no fixed order, so the ids are sorted to give QML a list that stays the same for the
// same set.
QStringList sorted(const QSet<QString>& ids) {
    QStringList list(ids.begin(), ids.end());
    list.sort();
    return list;
}

} // namespace

VoiceController::VoiceController(VoiceControllerContext context, QObject* parent)
    : QObject(parent)
    , m_context(std::move(context)) {
    // A hub reconnection or any session change may change the room, the token or its validity, so
    // both recompute the connection key.
    connect(&m_context.room, &VoiceRoom::hubConnectedChanged, this, &VoiceController::rekey);
    connect(&m_context.session, &RoomSessionStore::changed, this, &VoiceController::rekey);
    connect(&m_context.room, &VoiceRoom::handChanged, this, &VoiceController::onParticipants);
    // A new or lifted mute moves the timers for its end before the mic state is recomputed.
    connect(&m_context.room, &VoiceRoom::muteChanged, this, [this] {
        armMuteEnd();
        update();
    });
    connect(&m_context.room, &VoiceRoom::settingsChanged, this, &VoiceController::update);
    // The room-audio mute lives in the session store; it is pushed to the client first, then the
    // buttons are refreshed.
    connect(&m_context.session, &RoomSessionStore::speakerMutedChanged, this, [this] {
        applySpeaker();
        update();
    });
    // Device, gain and volume changes only reach a live client; a client that goes live later gets
    // them in startAttempt's success path.
    connect(&m_context.personal, &PersonalSettingsStore::changed, this, [this] {
        if (m_phase != Phase::Live)
            return;
        applyDevices();
        applyGain();
        applySpeaker();
    });
    // Records the current hand before the first rekey, so m_seenHand starts from the room's real
    // state.
    onParticipants();
    rekey();
}

VoiceController::~VoiceController() {
    retire();
}

// ---- the connection

std::optional<VoiceController::Key> VoiceController::currentKey() const {
    // No key without a still-valid session token or a connected hub. The generation is part of the
    // key so that bumping it forces a new attempt for the same room and token.
    const std::optional<QString> session = token();
    if (!session || !m_context.room.hubConnected())
        return std::nullopt;
    return Key{roomId(), *session, m_generation};
}

// Does nothing while the key is unchanged, so repeated session or hub signals leave a working
// connection alone. A changed key always retires the old attempt before the phase is chosen again.
void VoiceController::rekey() {
    const std::optional<Key> key = currentKey();
    if (key == m_key)
        return;
    retire();
    m_key = key;
    if (!m_key)
        m_phase = Phase::Waiting;
    else if (!m_context.makeMedia)
        m_phase = Phase::Unavailable;
    else
        startAttempt();
    update();
}

// The retry and mute-end timers belong to the connection being retired; m_muteOver is not touched
// because it only refreshes the button.
void VoiceController::retire() {
    m_retry.reset();
    m_muteEnd.reset();
    m_muteEndFor.reset();
    // Read before dropClient clears the snapshot, so the speaking list is only re-announced when
    // it actually had someone in it.
    const bool hadSpeakers = m_snapshot && !m_snapshot->speakingIds.isEmpty();
    dropClient();
    if (hadSpeakers)
        emit speakingChanged();
}

void VoiceController::dropClient() {
    // Invalidates every pending continuation of the old attempt, because isCurrent compares
    // against this counter.
    ++m_attempt;
    m_placeWait.reset();
    m_cameraWait.reset();
    m_requestingMic = false;
    m_requestingCamera = false;
    // Taken before the snapshot is cleared, so camerasChanged fires only when the views had
    // something to remove.
    const bool hadCameras =
        m_snapshot && !(m_snapshot->cameraOwnerIds.isEmpty() && m_snapshot->cameraParticipantIds.isEmpty());
    m_snapshot.reset();
    if (hadCameras)
        emit camerasChanged();
    if (m_client) {
        // Disconnected before close, so any signals the client sends while closing never reach
        // onSnapshot or onEnded and cannot start another failure round.
        m_client->disconnect(this);
        m_client->close();
        // Its own coroutines may still be suspended in it; they find it gone through their guards.
        m_client.release()->deleteLater();
    }
}

void VoiceController::startAttempt() {
    // Each attempt gets a fresh media engine from makeMedia and a fresh client; connect requires a
    // key, so m_key is set before this runs.
    m_phase = Phase::Connecting;
    m_client = std::make_unique<media::VoiceClient>(m_context.makeMedia(), &m_context.scheduler);
    connect(m_client.get(), &media::VoiceClient::snapshotChanged, this, &VoiceController::onSnapshot);
    connect(m_client.get(), &media::VoiceClient::ended, this, &VoiceController::onEnded);
    // Captured so that both nested continuations can tell whether this attempt was retired while
    // they waited.
    const quint64 attempt = m_attempt;
    startOwned(this, m_context.api.token(m_key->roomId, m_key->token),
               [this, attempt](const Result<VoiceToken>& answer) {
                   if (!isCurrent(attempt))
                       return;
                   if (!answer) {
                       // A service that has no voice for the room is final: the phase stays
                       // Unavailable with no retry, unlike every other token error.
                       if (answer.error().code == QStringLiteral("VOICE_UNAVAILABLE")) {
                           m_phase = Phase::Unavailable;
                           m_client->close();
                           update();
                           return;
                       }
                       failed();
                       return;
                   }
                   // Only once a token is in hand does the client connect, with the speak and
                   // camera rights the token grants.
                   startOwned(
                       this,
                       m_client->connect(answer->url, answer->token, answer->canSpeak, answer->canUseCamera),
                       [this, attempt](const Result<void>& connected) {
                           if (!isCurrent(attempt))
                               return;
                           if (!connected) {
                               failed();
                               return;
                           }
                           // A successful connection clears the failure count, then pushes the
                           // personal settings, the camera views and the mute timers before the
                           // views refresh.
                           m_failures = 0;
                           m_phase = Phase::Live;
                           applyDevices();
                           applyGain();
                           applySpeaker();
                           applyCameraViews();
                           armMuteEnd();
                           update();
                       });
               });
}

void VoiceController::failed() {
    // The client is dropped first, so the retry starts from a clean attempt.
    dropClient();
    ++m_failures;
    // With kMaxAttempts at 5, failures 1 to 4 each schedule a retry and the fifth ends in Error;
    // toggleMic's retry starts a new count from zero.
    if (m_failures >= kMaxAttempts) {
        m_phase = Phase::Error;
    } else {
        m_phase = Phase::Connecting;
        // Bumping the generation makes the key differ even if the room and token are the same, so
        // rekey really starts a new attempt 2 s later.
        m_retry.start(m_context.scheduler, kRetryDelay, [this] {
            ++m_generation;
            rekey();
        });
    }
    // dropClient cleared the snapshot, so speakers shown before the failure must be cleared from
    // the views.
    emit speakingChanged();
    update();
}

void VoiceController::onSnapshot() {
    // Guards against a late signal arriving after the client was let go.
    if (!m_client)
        return;
    const VoiceSnapshot& next = m_client->snapshot();
    // With no earlier snapshot both flags are true, so the first snapshot of an attempt always
    // announces speakers and cameras.
    const bool speakersChanged = !m_snapshot || m_snapshot->speakingIds != next.speakingIds;
    const bool camerasMoved = !m_snapshot || m_snapshot->cameraOwnerIds != next.cameraOwnerIds ||
                              m_snapshot->cameraParticipantIds != next.cameraParticipantIds;
    m_snapshot = next;
    if (speakersChanged)
        emit speakingChanged();
    if (camerasMoved)
        emit camerasChanged();
    update();
}

void VoiceController::onEnded(media::VoiceEnd end) {
    // Another session for the same user took the voice connection: this is not retried, and the
    // failure count is left unchanged.
    if (end == media::VoiceEnd::Duplicate) {
        dropClient();
        m_phase = Phase::Error;
        m_context.toasts.warning(tr(u"errors.codes.VOICE_DUPLICATE"));
        emit speakingChanged();
        update();
        return;
    }
    failed();
}

// ---- what is applied while live

void VoiceController::applyDevices() {
    // Each device change is fire-and-forget; a failure here shows nothing and does not change the
    // phase.
    if (!m_client)
        return;
    const PersonalSettings& s = m_context.personal.settings();
    const auto ignore = [](const Result<void>&) {
    };
    startOwned(this, m_client->setDevice(media::DeviceKind::AudioInput, s.micDeviceId), ignore);
    startOwned(this, m_client->setDevice(media::DeviceKind::AudioOutput, s.speakerDeviceId), ignore);
    startOwned(this, m_client->setDevice(media::DeviceKind::VideoInput, s.cameraDeviceId), ignore);
}

void VoiceController::applyGain() {
    if (!m_client)
        return;
    const PersonalSettings& s = m_context.personal.settings();
    // Volume and boost are combined into one gain by media::micGain before the client sees them.
    m_client->setMicGain(media::micGain(s.micVolume, s.micBoost));
}

void VoiceController::applySpeaker() {
    if (!m_client)
        return;
    // The speaker volume is rounded to the nearest integer, halves away from zero, so 72.5 is sent
    // as 73.
    m_client->setSpeaker(m_context.session.speakerMuted(),
                         static_cast<int>(std::lround(m_context.personal.settings().speakerVolume)));
}

// ---- the mic and the hand

void VoiceController::clickMic() {
    // In hand mode with a usable button the click raises or lowers the hand; otherwise, including
    // when the button is disabled, it goes to toggleMic, which ignores states it cannot act on.
    if (handMode() && micEnabled())
        toggleHand();
    else
        toggleMic();
}

void VoiceController::toggleMic() {
    // The Error state turns the button into a retry: a fresh failure count and a new generation
    // make rekey start a new attempt.
    const MicState state = mic();
    if (state == MicState::Error) {
        m_failures = 0;
        ++m_generation;
        rekey();
        return;
    }
    // Only On and Off act; Muted, Requesting, Connecting and Unavailable clicks, or a click
    // without a client or a valid token, are ignored.
    if ((state != MicState::On && state != MicState::Off) || !m_client || !token())
        return;
    const quint64 attempt = m_attempt;
    if (state == MicState::On) {
        startOwned(this, m_client->setMicEnabled(false, QString()), [](const Result<void>&) {});
        return;
    }
    // A user who already holds a place publishes at once with requested false, so a failed publish
    // does not give back a place this click never asked for.
    if (m_snapshot && m_snapshot->canSpeak) {
        publishMic(false, attempt);
        return;
    }
    // Without a place, the service is asked for one first; the media rights then arrive through a
    // later snapshot, which waitForPlace polls for.
    startOwned(this, m_context.api.setMicPlace(roomId(), *token(), true),
               [this, attempt](const Result<void>& asked) {
                   if (!isCurrent(attempt))
                       return;
                   if (!asked) {
                       if (asked.error().kind != ErrorKind::Canceled)
                           m_context.toasts.error(tr(u"voice.micFailed"), asked.error().message);
                       return;
                   }
                   // Requesting is shown only after the service accepted the request; a refused
                   // request leaves the button Off with an error toast.
                   m_requestingMic = true;
                   update();
                   waitForPlace(attempt, std::chrono::milliseconds(0));
               });
}

void VoiceController::waitForPlace(quint64 attempt, std::chrono::milliseconds waited) {
    // The poll stops as soon as its attempt is retired, so a reconnection ends any pending wait.
    if (!isCurrent(attempt))
        return;
    if (m_snapshot && m_snapshot->canSpeak) {
        m_requestingMic = false;
        update();
        publishMic(true, attempt);
        return;
    }
    // With a 100 ms poll and an 8000 ms limit, the snapshot is checked at 0, 100, … 8000 ms, 81
    // times in all, before the wait gives up.
    if (waited >= kPermissionWait) {
        // The place was granted but never reached the media server: end quietly.
        m_requestingMic = false;
        update();
        return;
    }
    m_placeWait.start(m_context.scheduler, kPermissionPoll,
                      [this, attempt, waited] { waitForPlace(attempt, waited + kPermissionPoll); });
}

void VoiceController::publishMic(bool requested, quint64 attempt) {
    // The mic is enabled with the chosen input device, where "default" is sent as an empty id.
    const QString device = deviceOption(m_context.personal.settings().micDeviceId);
    startOwned(this, m_client->setMicEnabled(true, device),
               [this, requested, attempt](const Result<void>& done) {
                   if (!isCurrent(attempt))
                       return;
                   if (!done && done.error().kind != ErrorKind::Canceled) {
                       // When this click asked for the place, a failed publish gives it back so
                       // the user does not keep a place without a mic; the answer to that request
                       // is not awaited.
                       if (requested && token())
                           startOwned(this, m_context.api.setMicPlace(roomId(), *token(), false));
                       micFailed(done.error(), isDeviceFailure(done.error()));
                   }
                   update();
               });
}

void VoiceController::micFailed(const AppError& error, bool deviceFailure) {
    // Device failures are shown through the translated text for their code; other failures show
    // the error's own message.
    const QString description =
        deviceFailure ? m_context.translator.translate(QStringLiteral("errors.codes.") + *error.code)
                      : error.message;
    m_context.toasts.error(tr(u"voice.micFailed"), description);
}

void VoiceController::toggleHand() {
    // The hand is changed optimistically: m_handTarget shows the new hand at once, before the
    // service answers.
    const std::optional<QString> session = token();
    if (!session)
        return;
    const bool target = !handUp();
    m_handTarget = target;
    update();
    // On success the target stays until onParticipants sees the room's hand change and clears it;
    // on failure it is cleared at once, so the hand falls back to the room's state.
    startOwned(this, m_context.api.setHand(roomId(), *session, target), [this](const Result<void>& done) {
        if (done)
            return;
        m_handTarget.reset();
        if (done.error().kind != ErrorKind::Canceled)
            m_context.toasts.error(tr(u"voice.micFailed"), done.error().message);
        update();
    });
}

void VoiceController::endTurn() {
    // Used by tickTurn when the limit runs out; the place is kept, so the user can speak again
    // within the room's rules.
    if (m_client)
        startOwned(this, m_client->setMicEnabled(false, QString()), [](const Result<void>&) {});
}

void VoiceController::toggleSpeaker() {
    // The store's speakerMutedChanged signal pushes the new mute to the client through the
    // constructor's handler.
    m_context.session.setSpeakerMuted(!m_context.session.speakerMuted());
}

void VoiceController::pointerPressed() {
    // Only while the snapshot reports blocked audio, so ordinary presses cost nothing.
    if (!m_client || !audioBlocked())
        return;
    startOwned(this, m_client->unlockAudio(), [](const Result<void>&) {});
}

// ---- the camera

void VoiceController::toggleCamera() {
    const CameraState state = camera();
    // Mirrors toggleMic: only On and Off act, and a valid token and a client are required.
    if ((state != CameraState::On && state != CameraState::Off) || !m_client || !token())
        return;
    const quint64 attempt = m_attempt;
    if (state == CameraState::On) {
        // The place goes back once the camera is off, whatever either answers.
        startOwned(this, m_client->setCameraEnabled(false, QString()), [this](const Result<void>&) {
            if (const std::optional<QString> session = token())
                startOwned(this, m_context.api.setCameraPlace(roomId(), *session, false));
        });
        return;
    }
    // With camera rights already granted it publishes directly; requested false means a failure
    // does not give back a place.
    if (m_snapshot && m_snapshot->canUseCamera) {
        enableCamera(false, attempt);
        return;
    }
    // Otherwise a camera place is asked for, and waitForCameraPlace polls the snapshot for the
    // right, with the same 100 ms step and 8 s limit as the mic.
    startOwned(this, m_context.api.setCameraPlace(roomId(), *token(), true),
               [this, attempt](const Result<void>& asked) {
                   if (!isCurrent(attempt))
                       return;
                   if (!asked) {
                       if (asked.error().kind != ErrorKind::Canceled)
                           m_context.toasts.error(tr(u"voice.cameraFailed"), asked.error().message);
                       return;
                   }
                   m_requestingCamera = true;
                   update();
                   waitForCameraPlace(attempt, std::chrono::milliseconds(0));
               });
}

void VoiceController::waitForCameraPlace(quint64 attempt, std::chrono::milliseconds waited) {
    if (!isCurrent(attempt))
        return;
    // The right has reached the media server: the spinner stops and the camera is published,
    // marked as requested so a failure gives the place back.
    if (m_snapshot && m_snapshot->canUseCamera) {
        m_requestingCamera = false;
        update();
        enableCamera(true, attempt);
        return;
    }
    // The wait ends silently with the button back to Off; the place the service granted is not
    // given back here.
    if (waited >= kPermissionWait) {
        m_requestingCamera = false;
        update();
        return;
    }
    m_cameraWait.start(m_context.scheduler, kPermissionPoll,
                       [this, attempt, waited] { waitForCameraPlace(attempt, waited + kPermissionPoll); });
}

void VoiceController::enableCamera(bool requested, quint64 attempt) {
    // Like publishMic, the camera device "default" is sent as an empty id.
    const QString device = deviceOption(m_context.personal.settings().cameraDeviceId);
    startOwned(this, m_client->setCameraEnabled(true, device),
               [this, requested, attempt](const Result<void>& done) {
                   if (!isCurrent(attempt))
                       return;
                   if (!done && done.error().kind != ErrorKind::Canceled) {
                       // A place this flow asked for is returned when publishing fails, except
                       // when the publish was canceled.
                       if (requested && token())
                           startOwned(this, m_context.api.setCameraPlace(roomId(), *token(), false));
                       cameraFailed(done.error());
                   }
                   update();
               });
}

void VoiceController::cameraFailed(const AppError& error) {
    // Device failures get a short translated description; anything else is logged with its context
    // and described in full by cameraFailureText.
    if (isCameraDeviceFailure(error)) {
        m_context.toasts.error(tr(u"voice.cameraFailed"),
                               m_context.translator.translate(QStringLiteral("errors.codes.") + *error.code));
        return;
    }
    log().error(QStringLiteral("Camera publish failed"), error.toLogContext());
    m_context.toasts.error(tr(u"voice.cameraFailed"), cameraFailureText(error));
}

QString VoiceController::cameraFailureText(const AppError& error) {
    // The failure's own name and account when the engine gave them, else its code (the kind
    // without one) and its cause; then the capture constraint it could not meet, if any.
    const FailureDetail detail = error.detail.value_or(FailureDetail{
        .name = error.code.value_or(kindName(error.kind)), .message = error.cause, .constraint = {}});
    const QString how = detail.message.trimmed();
    // Example: message "Camera failed", name "N" and account "M" give "Camera failed (N: M)"; a
    // blank account gives "Camera failed (N)".
    QString text = QStringLiteral("%1 (%2)").arg(
        error.message, how.isEmpty() ? detail.name : detail.name + QStringLiteral(": ") + how);
    // A constraint "C" is appended as " [C]", so the example becomes "Camera failed (N: M) [C]".
    if (!detail.constraint.isEmpty())
        text += QStringLiteral(" [%1]").arg(detail.constraint);
    return text;
}

void VoiceController::setWatching(const QSet<QString>& participantIds) {
    // The set is always kept, so applyCameraViews can hand it to the next client that goes live.
    m_watching = participantIds;
    if (m_phase == Phase::Live && m_client)
        m_client->setWatching(m_watching);
}

void VoiceController::setCameraViewers(const QSet<QString>& participantIds) {
    // Kept the same way as m_watching, for the next live client.
    m_viewers = participantIds;
    if (m_phase == Phase::Live && m_client)
        m_client->setCameraViewers(m_viewers);
}

void VoiceController::applyCameraViews() {
    // Called once a connection goes live, so camera views set up while connecting or reconnecting
    // take effect.
    if (!m_client)
        return;
    m_client->setWatching(m_watching);
    m_client->setCameraViewers(m_viewers);
    for (auto it = m_sinks.cbegin(); it != m_sinks.cend(); ++it) {
        for (const QPointer<QVideoSink>& sink : *it) {
            // QPointer is null for sinks destroyed since attaching; those are skipped rather than
            // handed to the client.
            if (sink)
                m_client->attachVideo(it.key(), sink);
        }
    }
}

void VoiceController::attachVideo(const QString& participantId, QVideoSink* sink) {
    if (!sink)
        return;
    QList<QPointer<QVideoSink>>& sinks = m_sinks[participantId];
    // Drops entries whose sink was destroyed, so a recycled address cannot pass for a sink already
    // present.
    sinks.removeAll(nullptr);
    // Attaching the same sink twice for the same participant does nothing, so no second destroyed
    // handler is added.
    if (sinks.contains(sink))
        return;
    sinks.append(sink);
    // A view that goes without detaching leaves no element behind.
    connect(sink, &QObject::destroyed, this, [this, participantId, sink] {
        // The captured raw pointer is only compared, never used after the sink is destroyed.
        auto it = m_sinks.find(participantId);
        if (it == m_sinks.end())
            return;
        it->removeAll(nullptr);
        it->removeAll(sink);
        if (it->isEmpty())
            m_sinks.erase(it);
    });
    // Until the phase is Live the sink is only recorded; applyCameraViews attaches it when the
    // connection goes live.
    if (m_phase == Phase::Live && m_client)
        m_client->attachVideo(participantId, sink);
}

void VoiceController::detachVideo(const QString& participantId, QVideoSink* sink) {
    auto it = m_sinks.find(participantId);
    // Detaching a sink that was never attached, or already removed, does nothing.
    if (it == m_sinks.end() || !it->contains(sink))
        return;
    it->removeAll(sink);
    if (it->isEmpty())
        m_sinks.erase(it);
    // Removes this controller's destroyed handler from the sink, so its later destruction does not
    // touch m_sinks.
    disconnect(sink, &QObject::destroyed, this, nullptr);
    if (m_client)
        m_client->detachVideo(participantId, sink);
}

void VoiceController::setVideoQuality(const QString& participantId, media::VideoQuality quality) {
    // Quality requests are not stored: one made while not live has no effect on a later
    // connection.
    if (m_phase == Phase::Live && m_client)
        m_client->setVideoQuality(participantId, quality);
}

// ---- the turn and the meter

std::optional<int> VoiceController::turnLimit() const {
    const std::optional<SessionUser>& user = m_context.session.me();
    // Staff joins and root accounts have no speaking limit, and neither does a room without voice
    // settings.
    if (!user || user->mode == JoinMode::Staff || user->rank == AccountRank::Root)
        return std::nullopt;
    const std::optional<VoiceSettings>& settings = m_context.room.settings();
    if (!settings)
        return std::nullopt;
    // A user with no rank is treated as Member; the first limit for that rank decides, and zero or
    // fewer seconds means no limit.
    const AccountRank rank = user->rank.value_or(AccountRank::Member);
    for (const SpeakingTimeLimit& limit : settings->speakingTimeLimits) {
        if (limit.rank == rank)
            return limit.seconds > 0 ? std::optional<int>(limit.seconds) : std::nullopt;
    }
    return std::nullopt;
}

void VoiceController::updateTurn() {
    // Runs on every update, so the turn starts on the first state with the mic On and ends on the
    // first state without it.
    const bool on = mic() == MicState::On;
    // A turn that just started ticks at once, so the display and the limit check begin
    // immediately.
    if (on && !m_turnStart) {
        m_turnStart = now();
        tickTurn();
    } else if (!on && m_turnStart) {
        m_turnStart.reset();
        m_turnTick.reset();
        // The meter is reset to its default value when the turn ends, so a stale level is not
        // shown for the next one.
        m_meter = {};
        emit meterChanged();
        emit turnChanged();
    }
}

void VoiceController::tickTurn() {
    // A tick left from a turn that has ended does nothing.
    if (!m_turnStart)
        return;
    m_turnNow = now();
    emit turnChanged();
    // Example: with a 30 s limit the turn ends on the first tick where 30000 ms or more have
    // passed; ticks come every 250 ms, so at most about a quarter second late.
    if (const std::optional<int> limit = turnLimit(); limit && m_turnNow - *m_turnStart >= *limit * 1000LL) {
        // The display stays at 00:00 until the mic is off.
        m_turnTick.reset();
        endTurn();
        m_context.toasts.info(tr(u"voice.turnOver"));
        return;
    }
    // Each tick schedules the next, so the loop stops when the timer is reset or the limit is
    // reached.
    m_turnTick.start(m_context.scheduler, kTurnTick, [this] { tickTurn(); });
}

QString VoiceController::turnText() const {
    // No turn, no text; views use turnRunning to hide it.
    if (!m_turnStart)
        return {};
    const qint64 elapsed = m_turnNow - *m_turnStart;
    // With a limit the time counts down and stops at zero, since it cannot go below 0; without one
    // it counts up.
    if (const std::optional<int> limit = turnLimit())
        return turnTime(std::max<qint64>(0, *limit * 1000LL - elapsed));
    return turnTime(elapsed);
}

QString VoiceController::turnTooltip() const {
    if (!m_turnStart)
        return {};
    // The tooltip says time left when a limit applies, time talking otherwise.
    return tr(turnLimit() ? u"voice.turnLeft" : u"voice.talkingFor");
}

bool VoiceController::turnEnding() const {
    const std::optional<int> limit = turnLimit();
    // True in the last 10 s of a limited turn. Example: a 60 s limit at 50000 ms elapsed leaves
    // 10000 ms, so it is already true.
    return m_turnStart && limit && *limit * 1000LL - (m_turnNow - *m_turnStart) <= 10000;
}

QString VoiceController::turnTime(qint64 ms) {
    // Partial seconds round up and negative times count as zero: 1 ms shows 00:01, 61001 ms shows
    // 01:02, and 0 shows 00:00.
    const qint64 s = (std::max<qint64>(0, ms) + 999) / 1000;
    const qint64 h = s / 3600;
    const qint64 m = (s % 3600) / 60;
    const QString mmss =
        QStringLiteral("%1:%2").arg(m, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
    // From 3600 s the hours lead without padding, so 3600000 ms shows 1:00:00.
    return h > 0 ? QStringLiteral("%1:%2").arg(h).arg(mmss) : mmss;
}

double VoiceController::micLevel() const {
    // 0 without a client, so the meter falls to rest after a disconnection.
    return m_client ? m_client->micLevel() : 0.0;
}

void VoiceController::advanceMeter() {
    const double before = m_meter.shown;
    // The meter signals only when its shown value moves, so quiet frames cost the views nothing.
    if (m_meter.advance(micLevel()) != before)
        emit meterChanged();
}

// ---- the end of a chat mute

void VoiceController::armMuteEnd() {
    // The mute's end time, or none when there is no mute or it has no end; without one both timers
    // are cleared.
    const std::optional<VoiceRoom::Mute>& mute = m_context.room.mute();
    const std::optional<qint64> end = mute ? *mute : std::nullopt;
    if (!end) {
        m_muteOver.reset();
        m_muteEnd.reset();
        m_muteEndFor.reset();
        return;
    }
    // The mic button wakes at the end itself; the service hears of it a little after.
    m_muteOver.start(m_context.scheduler, std::chrono::milliseconds(std::max<qint64>(0, *end - now())),
                     [this] { update(); });
    // The service is only asked to refresh permissions on a live connection; going live calls this
    // again.
    if (m_phase != Phase::Live) {
        m_muteEnd.reset();
        m_muteEndFor.reset();
        return;
    }
    // Repeated mute signals with the same end leave the pending refresh alone instead of
    // restarting its wait.
    if (m_muteEndFor == end && m_muteEnd.armed())
        return;
    m_muteEndFor = end;
    // Example: a mute ending 3000 ms from now refreshes permissions after 3500 ms, since
    // kMuteEndGrace adds 500 ms.
    const qint64 wait = std::max<qint64>(0, *end - now()) + kMuteEndGrace.count();
    const quint64 attempt = m_attempt;
    m_muteEnd.start(m_context.scheduler, std::chrono::milliseconds(wait), [this, attempt] {
        // The refresh belongs to the attempt that armed it; after a reconnection or with an
        // expired token it is dropped.
        if (!isCurrent(attempt) || !token())
            return;
        startOwned(this, m_context.api.refreshPermissions(roomId(), *token()));
    });
}

// ---- derived state

void VoiceController::onParticipants() {
    const std::optional<qint64> hand = m_context.room.handRaisedAt();
    // When the room's hand changes, for whatever reason, the optimistic hand target has done its
    // job and the room's value takes over.
    if (hand != m_seenHand) {
        m_seenHand = hand;
        m_handTarget.reset();
    }
    update();
}

void VoiceController::update() {
    // updateTurn runs before changed is emitted, so views read a turn that matches the mic state
    // they are shown.
    updateTurn();
    emit changed();
}

bool VoiceController::userMuted() const {
    // Asks the room at the current time, so a mute with an end stops applying by itself once the
    // clock passes it.
    return m_context.room.mutedAt(now());
}

VoiceController::MicState VoiceController::mic() const {
    // Waiting and Connecting both show as Connecting; a Live phase still needs a connected
    // snapshot.
    switch (m_phase) {
    case Phase::Unavailable:
        return MicState::Unavailable;
    case Phase::Error:
        return MicState::Error;
    case Phase::Live:
        break;
    default:
        return MicState::Connecting;
    }
    if (!m_snapshot || m_snapshot->status != VoiceSnapshot::Status::Connected)
        return MicState::Connecting;
    // Muted comes before the mic's own state, so a muted user shows Muted even while the snapshot
    // reports the mic on.
    if (userMuted())
        return MicState::Muted;
    if (m_snapshot->micOn)
        return MicState::On;
    // Requesting only shows while the mic is off; once published, On wins.
    if (m_requestingMic)
        return MicState::Requesting;
    return MicState::Off;
}

bool VoiceController::handMode() const {
    const std::optional<VoiceSettings>& settings = m_context.room.settings();
    const std::optional<SessionUser>& user = m_context.session.me();
    const bool root = user && (user->rank == AccountRank::Root);
    // Hand mode needs the room to be in hand-raise mode, a user without a speaking place, and a
    // user who is not root.
    return settings && settings->micMode == MicMode::HandRaise && !hasMicPlace() && !root;
}

bool VoiceController::handUp() const {
    // A pending toggle shows its target until the room reports the new hand or the request fails.
    if (m_handTarget)
        return *m_handTarget;
    return m_context.room.handRaisedAt().has_value();
}

bool VoiceController::micEnabled() const {
    const MicState state = mic();
    // Error stays clickable because toggleMic turns that click into a new connection attempt.
    return state != MicState::Connecting && state != MicState::Unavailable && state != MicState::Muted;
}

bool VoiceController::micPressed() const {
    return mic() == MicState::On || (handMode() && handUp());
}

QString VoiceController::micLabel() const {
    if (mic() == MicState::On)
        return tr(u"voice.micOn");
    if (handMode())
        return tr(handUp() ? u"voice.lowerHand" : u"voice.raiseHand");
    return tr(u"voice.talk");
}

QString VoiceController::micTooltip() const {
    // With a usable button in hand mode, the hand's titles take the place of the mic state's.
    if (handMode() && micEnabled())
        return tr(handUp() ? u"voice.titles.handRaised" : u"voice.titles.raiseHand");
    switch (mic()) {
    case MicState::Connecting:
        return tr(u"voice.titles.connecting");
    case MicState::Unavailable:
        return tr(u"voice.titles.unavailable");
    case MicState::Error:
        return tr(u"voice.titles.error");
    case MicState::Muted:
        return tr(u"voice.titles.muted");
    case MicState::Requesting:
        return tr(u"voice.titles.requesting");
    case MicState::Off:
        return tr(u"voice.titles.off");
    case MicState::On:
        return tr(u"voice.titles.on");
    }
    return {};
}

VoiceController::MicIcon VoiceController::micIcon() const {
    // Hand mode shows the hand icon in every mic state, connecting and error included.
    if (handMode())
        return MicIcon::Hand;
    switch (mic()) {
    case MicState::Connecting:
    case MicState::Requesting:
        return MicIcon::Spinner;
    case MicState::Error:
        return MicIcon::Warning;
    case MicState::Unavailable:
    case MicState::Muted:
        return MicIcon::MicOffDimmed;
    case MicState::On:
        return MicIcon::MicOn;
    case MicState::Off:
        return MicIcon::MicOff;
    }
    return MicIcon::MicOff;
}

bool VoiceController::speakerMuted() const {
    return m_context.session.speakerMuted();
}

QString VoiceController::speakerTooltip() const {
    return tr(speakerMuted() ? u"voice.unmuteRoom" : u"voice.muteRoom");
}

VoiceController::CameraState VoiceController::camera() const {
    // The camera has no error state: a failed connection shows it as Unavailable.
    switch (m_phase) {
    case Phase::Unavailable:
    case Phase::Error:
        return CameraState::Unavailable;
    case Phase::Live:
        break;
    default:
        return CameraState::Connecting;
    }
    if (!m_snapshot || m_snapshot->status != VoiceSnapshot::Status::Connected)
        return CameraState::Connecting;
    if (userMuted())
        return CameraState::Muted;
    if (m_snapshot->cameraOn)
        return CameraState::On;
    if (m_requestingCamera)
        return CameraState::Requesting;
    return CameraState::Off;
}

QString VoiceController::cameraTooltip() const {
    switch (camera()) {
    case CameraState::Connecting:
        return tr(u"voice.cameraTitles.connecting");
    case CameraState::Unavailable:
        return tr(u"voice.cameraTitles.unavailable");
    case CameraState::Muted:
        return tr(u"voice.cameraTitles.muted");
    case CameraState::Requesting:
        return tr(u"voice.cameraTitles.requesting");
    case CameraState::Off:
        return tr(u"voice.cameraTitles.off");
    case CameraState::On:
        return tr(u"voice.cameraTitles.on");
    }
    return {};
}

bool VoiceController::cameraEnabled() const {
    // As with the mic, Connecting, Unavailable and Muted disable the button; Requesting stays
    // enabled.
    const CameraState state = camera();
    return state != CameraState::Connecting && state != CameraState::Unavailable &&
           state != CameraState::Muted;
}

bool VoiceController::cameraBusy() const {
    // The spinner covers both the connection and the wait for a camera place.
    const CameraState state = camera();
    return state == CameraState::Connecting || state == CameraState::Requesting;
}

QSet<QString> VoiceController::cameraParticipantIds() const {
    // Sets are returned by value and are empty whenever there is no snapshot.
    return m_snapshot ? m_snapshot->cameraParticipantIds : QSet<QString>();
}

QSet<QString> VoiceController::cameraOwnerIds() const {
    return m_snapshot ? m_snapshot->cameraOwnerIds : QSet<QString>();
}

QStringList VoiceController::cameraParticipantList() const {
    return sorted(cameraParticipantIds());
}

QStringList VoiceController::cameraOwnerList() const {
    return sorted(cameraOwnerIds());
}

QStringList VoiceController::speakingIds() const {
    // Sorted for the same reason as the camera lists: a set's order is not stable.
    if (!m_snapshot)
        return {};
    QStringList ids(m_snapshot->speakingIds.begin(), m_snapshot->speakingIds.end());
    ids.sort();
    return ids;
}

QString VoiceController::roomId() const {
    return m_context.session.roomId();
}

std::optional<QString> VoiceController::token() const {
    // None once the session's token for this room has expired at the current time, which in turn
    // drops the connection key.
    return m_context.session.validToken(roomId(), now());
}

qint64 VoiceController::now() const {
    // The clock's reading as a plain count, which the turn and mute arithmetic here treats as
    // milliseconds.
    return m_context.clock.now().count();
}

QString VoiceController::tr(QStringView key) const {
    return m_context.translator.translate(key);
}

} // namespace tarnwick
