// SPDX-License-Identifier: MIT
#include "room/hub/RoomHub.h"

#include "foundation/async/Owned.h"
#include "foundation/errors/ErrorCodes.h"
#include "foundation/errors/HubErrors.h"
#include "foundation/errors/Normalize.h"
#include "foundation/http/HttpClient.h"
#include "foundation/hub/HubConnection.h"
#include "foundation/logging/Logger.h"
#include "foundation/query/QueryCache.h"
#include "foundation/timing/Clock.h"
#include "room/session/RoomApi.h"
#include "room/session/RoomSessionStore.h"
#include "room/settings/RoomSettingsQueries.h"

#include <QJsonObject>
#include <QPointer>
#include <algorithm>

namespace tarnwick {
namespace {

const Logger& hubLog() {
    // Built on first use and shared by every hub.
    static const Logger logger = Logger::roomHub();
    return logger;
}

ApiPath roomPath(QStringView endpoint, const QString& roomId) {
    // The endpoint's path with its roomId parameter set to this room's id.
    return apiPath(endpoint, {{QStringLiteral("roomId"), roomId}});
}

QJsonArray problemsJson(const SchemaFailure& failure) {
    // Each schema problem becomes a {path, message} object, so a malformed record logs every field
    // that failed.
    QJsonArray problems;
    for (const SchemaProblem& problem : failure.problems)
        problems.append(QJsonObject{{QStringLiteral("path"), fieldKey(problem.path)},
                                    {QStringLiteral("message"), problem.message}});
    return problems;
}

template <class T> [[nodiscard]] AsyncResult<T> failNow(AppError error) {
    // A coroutine that completes with the given error as soon as it is awaited, so a method can
    // answer the same AsyncResult type without any call to the service.
    co_return std::unexpected(std::move(error));
}

// A hub call's reply read into its record; any failure, an unreadable reply included, becomes the
// record the hub's code maps to.
template <class T>
[[nodiscard]] AsyncResult<T> replyOf(AsyncResult<QJsonValue> pending, Decoded<T> (*decode)(const QJsonValue&),
                                     const Translator& translator) {
    Result<QJsonValue> reply = co_await std::move(pending);
    // A failed call keeps the service's message for the mapping; an unreadable reply below is
    // logged and mapped with no message.
    if (!reply)
        co_return std::unexpected(fromHubFailure(reply.error().message, translator));
    Decoded<T> record = decode(*reply);
    if (!record) {
        hubLog().error(QStringLiteral("Ignoring malformed reply"), problemsJson(record.error()));
        co_return std::unexpected(fromHubFailure(std::nullopt, translator));
    }
    co_return std::move(*record);
}

[[nodiscard]] AsyncResult<void> completionOf(AsyncResult<QJsonValue> pending, const Translator& translator) {
    // Only success matters here: the reply's value is discarded.
    Result<QJsonValue> reply = co_await std::move(pending);
    if (!reply)
        co_return std::unexpected(fromHubFailure(reply.error().message, translator));
    co_return Result<void>();
}

// The presence the service may have lost with the connection; failures are ignored, the next
// (re)connection sends it again.
[[nodiscard]] QCoro::Task<void> resendPresence(RoomApi api, QString roomId, QString token,
                                               std::optional<PresenceStatus> status, bool speakerMuted) {
    // The two calls run one after the other; their results are dropped and neither stops the
    // other.
    if (status)
        (void)co_await api.setStatus(roomId, token, *status);
    if (speakerMuted)
        (void)co_await api.setSpeakerMuted(roomId, token, true);
}

// Ids are UUIDs, whose letters are ASCII: folding those is the whole case-insensitive match.
bool sameId(QStringView a, QStringView b) {
    if (equalIds(a, b))
        return true; // as the service sends them nearly always
    // Ids that differ only in ASCII letter case have equal lengths.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x == y)
            continue;
        // Setting bit 0x20 folds an ASCII capital to lower case: 'A' (0x41) and 'a' (0x61) both
        // give 0x61. The range check stops other pairs that fold alike, such as '@' (0x40) and '`'
        // (0x60), both 0x60 but not letters; any non-ASCII difference fails at once.
        const char16_t lower = x | 0x20;
        if (x >= 0x80 || lower != (y | 0x20) || lower < u'a' || lower > u'z')
            return false;
    }
    return true;
}

QJsonObject lineJson(const QString& text, const ChatTextStyle& style) {
    // The line's JSON argument: its text and the style's own JSON.
    return QJsonObject{{QStringLiteral("text"), text}, {QStringLiteral("style"), style.toJson()}};
}

} // namespace

RoomHub::RoomHub(RoomHubContext context, QObject* parent)
    : QObject(parent)
    , m_context(std::move(context))
    , m_roomSettings(m_context.queries)
    , m_model(m_context.translator) {
    // The own id and avatar go to the model now and again after each change of the session, so
    // isMe and the own avatar stay current.
    RoomSessionStore& session = m_context.session;
    m_roomId = session.roomId();
    m_model.setMe(session.meId(), session.avatarIndex());
    connect(&session, &RoomSessionStore::changed, this,
            [this] { m_model.setMe(m_context.session.meId(), m_context.session.avatarIndex()); });
    // Own status and speaker-mute changes reach the service through these handlers, and only once
    // the hub has started.
    connect(&session, &RoomSessionStore::statusChanged, this, &RoomHub::ownStatusChanged);
    connect(&session, &RoomSessionStore::speakerMutedChanged, this, &RoomHub::ownSpeakerMutedChanged);
    // Any change of the room settings query is passed on as roomSettingsChanged.
    connect(&m_roomSettings, &QueryObserver::changed, this, &RoomHub::roomSettingsChanged);
}

RoomHub::~RoomHub() {
    // Teardown ends the session without a code, stops the connection and empties every loaded
    // record, emitting their change signals.
    teardown();
}

QUrl RoomHub::hubAddress(const QUrl& apiBaseUrl) {
    // Only scheme, host and port of the API base are kept; its path, query and fragment give way
    // to /hub/rooms. An unset port stays unset, since port() answers -1 and setPort(-1) clears it.
    QUrl address;
    address.setScheme(apiBaseUrl.scheme());
    address.setHost(apiBaseUrl.host());
    address.setPort(apiBaseUrl.port());
    address.setPath(QStringLiteral("/hub/rooms"));
    return address;
}

const std::vector<std::pair<QString, RoomHub::Receiver>>& RoomHub::receivers() {
    // Built once. Each entry instantiates receive for one event's record type and handler;
    // handleEvent matches names against this table and start subscribes in this order.
    static const std::vector<std::pair<QString, Receiver>> table{
        {QStringLiteral("RoomJoined"), &RoomHub::receive<RoomJoinedEvent, &RoomHub::onRoomJoined>},
        {QStringLiteral("RoomLeft"), &RoomHub::receive<ParticipantEvent, &RoomHub::onRoomLeft>},
        {QStringLiteral("RoomMessage"), &RoomHub::receive<ChatMessage, &RoomHub::hubRoomMessage>},
        {QStringLiteral("RoomBroadcast"), &RoomHub::receive<Announcement, &RoomHub::hubRoomBroadcast>},
        {QStringLiteral("ParticipantMuted"),
         &RoomHub::receive<ParticipantMutedEvent, &RoomHub::onParticipantMuted>},
        {QStringLiteral("ParticipantUnmuted"),
         &RoomHub::receive<ParticipantEvent, &RoomHub::onParticipantUnmuted>},
        {QStringLiteral("RoomLockChanged"),
         &RoomHub::receive<RoomLockChangedEvent, &RoomHub::onRoomLockChanged>},
        {QStringLiteral("EntryKnocksChanged"),
         &RoomHub::receive<EntryKnocksChangedEvent, &RoomHub::hubEntryKnocksChanged>},
        {QStringLiteral("VoiceSettingsChanged"),
         &RoomHub::receive<VoiceSettingsChangedEvent, &RoomHub::onVoiceSettingsChanged>},
        {QStringLiteral("HandRaised"), &RoomHub::receive<HandRaisedEvent, &RoomHub::onHandRaised>},
        {QStringLiteral("HandLowered"), &RoomHub::receive<ParticipantEvent, &RoomHub::onHandLowered>},
        {QStringLiteral("SpeakersChanged"),
         &RoomHub::receive<SpeakersChangedEvent, &RoomHub::onSpeakersChanged>},
        {QStringLiteral("MicGranted"), &RoomHub::receive<ParticipantEvent, &RoomHub::hubMicGranted>},
        {QStringLiteral("MicRevoked"), &RoomHub::receive<ParticipantEvent, &RoomHub::hubMicRevoked>},
        {QStringLiteral("ParticipantStatusChanged"),
         &RoomHub::receive<ParticipantStatusChangedEvent, &RoomHub::onParticipantStatusChanged>},
        {QStringLiteral("RoomSettingsChanged"),
         &RoomHub::receive<RoomSettingsChangedEvent, &RoomHub::onRoomSettingsChanged>},
        {QStringLiteral("ChatCleared"), &RoomHub::receive<ChatClearedEvent, &RoomHub::hubChatCleared>},
        {QStringLiteral("MessageDeleted"),
         &RoomHub::receive<MessageDeletedEvent, &RoomHub::hubMessageDeleted>},
        {QStringLiteral("ParticipantSpeakerMuted"),
         &RoomHub::receive<ParticipantSpeakerMutedEvent, &RoomHub::onParticipantSpeakerMuted>},
        {QStringLiteral("ParticipantTyping"),
         &RoomHub::receive<ParticipantTypingEvent, &RoomHub::onParticipantTyping>},
        {QStringLiteral("PrivateMessage"), &RoomHub::receive<PrivateMessage, &RoomHub::hubPrivateMessage>},
        {QStringLiteral("CameraViewSignal"),
         &RoomHub::receive<CameraViewSignalEvent, &RoomHub::hubCameraViewSignal>},
        {QStringLiteral("VoteStarted"), &RoomHub::receive<Vote, &RoomHub::hubVoteStarted>},
        {QStringLiteral("VoteTallied"), &RoomHub::receive<VoteTalliedEvent, &RoomHub::hubVoteTallied>},
        {QStringLiteral("VoteFinished"), &RoomHub::receive<FinishedVote, &RoomHub::hubVoteFinished>},
        {QStringLiteral("VoteCancelled"), &RoomHub::receive<VoteEvent, &RoomHub::hubVoteCancelled>},
        {QStringLiteral("WarningReceived"),
         &RoomHub::receive<WarningReceivedEvent, &RoomHub::hubWarningReceived>},
        {QStringLiteral("Error"), &RoomHub::receive<HubErrorEvent, &RoomHub::onError>},
    };
    return table;
}

QStringList RoomHub::eventNames() {
    QStringList names;
    for (const auto& entry : receivers())
        names << entry.first;
    return names;
}

template <class Record, auto Apply> void RoomHub::receive(const QString& event, const JsonNode& arguments) {
    // Only the first argument is read; a record that fails its schema is logged with its problems
    // and dropped, so no handler sees a partial event.
    Decoded<Record> record = decodeJson(arguments.first(), &Record::read);
    if (!record) {
        hubLog().error(QStringLiteral("Ignoring malformed %1 event").arg(event),
                       problemsJson(record.error()));
        return;
    }
    // Every event but Error names its room; another room's event is not ours to act on.
    if constexpr (std::is_same_v<Record, PrivateMessage>) {
        // A private message names its room inside the message it carries.
        if (!isThisRoom(record->message.roomId))
            return;
    } else if constexpr (requires { record->roomId; }) {
        // Records with a roomId member are filtered by it; a record type without one reaches its
        // handler unfiltered.
        if (!isThisRoom(record->roomId))
            return;
    }
    (this->*Apply)(*record);
}

bool RoomHub::isThisRoom(const QString& roomId) const {
    // Compared with sameId, so an id differing only in ASCII letter case still counts as this
    // room.
    return sameId(roomId, m_roomId);
}

void RoomHub::handleEvent(const QString& event, const JsonNode& arguments) {
    // The service spells the names as listed (a length and a memcmp against 28 names is quicker
    // than hashing); any other spelling still finds its receiver.
    for (const auto& [name, receiver] : receivers()) {
        if (name.size() == event.size() && name == event) {
            (this->*receiver)(name, arguments);
            return;
        }
    }
    // The receiver gets the table's spelling, not the incoming one; a name that matches neither
    // pass is ignored.
    for (const auto& [name, receiver] : receivers()) {
        if (name.compare(event, Qt::CaseInsensitive) == 0) {
            (this->*receiver)(name, arguments);
            return;
        }
    }
}

// ---- connection life

void RoomHub::start() {
    // A hub starts at most once, and not after it has ended: there is no restart.
    if (m_started || m_ended)
        return;
    m_started = true;
    // The current own status and speaker mute are recorded so the change handlers send only real
    // changes after start.
    m_seenStatus = m_context.session.status();
    m_seenSpeakerMuted = m_context.session.speakerMuted();

    reloadParticipants();
    reloadVoiceSettings();
    reloadLock();
    Query<RoomSettings> settings = roomSettingsQuery(m_context.http, m_roomId, token());
    // The settings never go stale by time; they are refetched when the service announces a change.
    settings.staleTime = kNeverStale;
    m_roomSettings.setQuery(std::move(settings));

    HubConnectionOptions options = roomHubOptions(
        hubAddress(m_context.apiBaseUrl), [session = QPointer<RoomSessionStore>(&m_context.session)] {
            // The token is read when the connection asks for it; once the session store has been
            // destroyed the guarded pointer is null and the token is empty.
            return session ? session->sessionToken().value_or(QString()) : QString();
        });
    options.transports = m_context.transports;
    m_connection = std::make_unique<HubConnection>(std::move(options), m_context.scheduler, m_network);
    // Each subscription routes its event to the same receiver handleEvent would pick, under the
    // table's name.
    for (const auto& [name, receiver] : receivers()) {
        m_subscriptions.push_back(m_connection->on(
            name, [this, name, receiver](const JsonNode& arguments) { (this->*receiver)(name, arguments); }));
    }
    connect(m_connection.get(), &HubConnection::reconnecting, this,
            [this] { setStatus(Status::Reconnecting); });
    // A reconnection goes through connected(), which sends the presence again.
    connect(m_connection.get(), &HubConnection::reconnected, this, &RoomHub::connected);
    connect(m_connection.get(), &HubConnection::closed, this, [this] {
        // A close ends the session with the lost-connection code, unless it has already ended,
        // since end() acts only once.
        setStatus(Status::Closed);
        end(codes::connectionLost());
    });

    setStatus(Status::Connecting);
    startOwned(this, m_connection->start(), [this](const Result<void>& started) {
        if (started) {
            connected();
            return;
        }
        // A failed first start is handled like a close.
        setStatus(Status::Closed);
        end(codes::connectionLost());
    });
}

void RoomHub::connected() {
    setStatus(Status::Connected);
    // Presence is resent on each connection, the first and every later one.
    syncPresence();
}

void RoomHub::teardown() {
    // Ended with no code: endedChanged fires but ended does not, so no reason is announced.
    end(std::nullopt);
    const bool hadTyping = !m_typing.empty();
    m_typing.clear();
    m_typingExpiry.reset();
    if (hadTyping)
        emit typingChanged();
    if (m_connection)
        m_connection->stop();
    // Each load counter moves on, so any answer still in flight no longer matches its load and is
    // ignored.
    ++m_participantsLoad;
    m_participantsLoading = false;
    ++m_voiceLoad;
    ++m_lockLoad;
    // Each record is cleared and signalled only if it was loaded, so views fall back to empty.
    if (m_participants) {
        m_participants.reset();
        publishParticipants();
    }
    if (m_voiceSettings) {
        m_voiceSettings.reset();
        emit voiceSettingsChanged();
    }
    if (m_lock) {
        m_lock.reset();
        emit lockStatusChanged();
    }
}

void RoomHub::setStatus(Status status) {
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged(status);
}

void RoomHub::end(const std::optional<QString>& code) {
    if (m_ended)
        return;
    m_ended = true;
    emit endedChanged();
    // ended is emitted only when a code is given; teardown passes none.
    if (code)
        emit ended(*code);
}

bool RoomHub::isConnected() const {
    // False before start, when there is no connection, and in every state but Connected.
    return m_connection && m_connection->state() == HubState::Connected;
}

QString RoomHub::token() const {
    // Empty while the session has no token.
    return m_context.session.sessionToken().value_or(QString());
}

// ---- presence

void RoomHub::syncPresence() {
    const PresenceStatus status = m_context.session.status();
    const bool speakerMuted = m_context.session.speakerMuted();
    // Available is not sent and speaker mute only when on, so a fresh connection makes only the
    // calls that differ from those values. The list is reloaded after both calls, unless the hub
    // has ended, so it shows the presence just sent.
    startOwned(this,
               resendPresence(RoomApi(m_context.http), m_roomId, token(),
                              status != PresenceStatus::Available ? std::optional(status) : std::nullopt,
                              speakerMuted),
               [this] {
                   if (!m_ended)
                       reloadParticipants();
               });
}

void RoomHub::ownStatusChanged() {
    const PresenceStatus status = m_context.session.status();
    // Nothing is sent before start, after the end, or when the status equals the one last seen.
    if (!m_connection || m_ended || status == m_seenStatus)
        return;
    m_seenStatus = status;
    // The own row changes at once, before the service answers; a failed call is not undone.
    editParticipant(m_context.session.meId(), [&](Participant& p) { p.status = status; });
    startOwned(this, RoomApi(m_context.http).setStatus(m_roomId, token(), status));
}

void RoomHub::ownSpeakerMutedChanged() {
    const bool muted = m_context.session.speakerMuted();
    if (!m_connection || m_ended || muted == m_seenSpeakerMuted)
        return;
    m_seenSpeakerMuted = muted;
    editParticipant(m_context.session.meId(), [&](Participant& p) { p.isSpeakerMuted = muted; });
    startOwned(this, RoomApi(m_context.http).setSpeakerMuted(m_roomId, token(), muted));
}

// ---- loads (none once the session has ended: its token no longer opens anything)

void RoomHub::reloadParticipants() {
    if (m_ended)
        return;
    // Each load gets a number and only the latest answer is used: with loads 5 and 6 overlapping,
    // 5's answer finds 6 current and is dropped, and the loading flag stays on until 6 answers.
    const quint64 load = ++m_participantsLoad;
    m_participantsLoading = true;
    startOwned(this, RoomApi(m_context.http).participants(m_roomId, token()),
               [this, load](const Result<QList<Participant>>& answer) {
                   if (load != m_participantsLoad)
                       return;
                   m_participantsLoading = false;
                   // A failed load keeps what there was until the next one.
                   if (!answer)
                       return;
                   // The whole list replaces the old one and the model is reset from it.
                   m_participants = *answer;
                   publishParticipants();
               });
}

void RoomHub::reloadVoiceSettings() {
    if (m_ended)
        return;
    const quint64 load = ++m_voiceLoad;
    startOwned(this,
               m_context.http.get(roomPath(u"rooms.voiceSettings", m_roomId), &VoiceSettings::read,
                                  optionsFor(Authorization::Room, token())),
               [this, load](const Result<VoiceSettings>& answer) {
                   // Numbered like the participants load: stale or failed answers are dropped and
                   // the last value stays.
                   if (load != m_voiceLoad || !answer)
                       return;
                   m_voiceSettings = *answer;
                   emit voiceSettingsChanged();
               });
}

void RoomHub::reloadLock() {
    if (m_ended)
        return;
    const quint64 load = ++m_lockLoad;
    startOwned(this,
               m_context.http.get(roomPath(u"rooms.lock", m_roomId), &RoomLock::read,
                                  optionsFor(Authorization::Room, token())),
               [this, load](const Result<RoomLock>& answer) {
                   if (load != m_lockLoad || !answer)
                       return;
                   m_lock = *answer;
                   emit lockStatusChanged();
               });
}

void RoomHub::reloadRoomSettings() {
    if (m_ended)
        return;
    // Refetched through the shared query cache by its key; the observer set up in start then
    // reports the new value.
    m_context.queries.refetch(roomSettingsKey(m_roomId));
}

// ---- participant list

template <class F> void RoomHub::editParticipants(F&& change) {
    // Nothing to edit before the first load: the load brings the service's view.
    if (!m_participants)
        return;
    // change answers nullopt for a row it leaves alone; a row counts as changed only when its new
    // value differs.
    bool changed = false;
    for (qsizetype i = 0; i < m_participants->size(); ++i) {
        // std::as_const keeps the read from detaching the implicitly shared list.
        std::optional<Participant> next = change(std::as_const(*m_participants)[i]);
        if (!next || *next == m_participants->at(i))
            continue;
        (*m_participants)[i] = *next;
        // Each changed row goes to the model by itself, so views keep their place instead of
        // seeing a reset.
        m_model.put(*next);
        changed = true;
    }
    if (changed)
        participantsEdited(false);
}

template <class F> void RoomHub::editParticipant(const QString& id, F&& edit) {
    if (!m_participants)
        return;
    bool changed = false;
    // Every row with a matching id is edited, should there be more than one.
    for (qsizetype i = 0; i < m_participants->size(); ++i) {
        const Participant& p = std::as_const(*m_participants)[i];
        if (!equalIds(p.id, id))
            continue;
        Participant next = p;
        edit(next);
        if (next == p)
            continue;
        (*m_participants)[i] = next;
        m_model.put(next);
        changed = true;
    }
    if (changed)
        participantsEdited(false);
}

void RoomHub::participantsEdited(bool mutesChanged) {
    // The caller says whether mute flags were involved; only then are mutes recomputed.
    if (mutesChanged)
        recomputeMutes();
    emit participantsChanged();
    // An answer on its way may predate this change: ask again, so the list that lands has it.
    if (m_participantsLoading)
        reloadParticipants();
}

void RoomHub::publishParticipants() {
    // Unlike an edit, a whole new list resets the model and always recomputes mutes.
    m_model.reset(m_participants);
    recomputeMutes();
    emit participantsChanged();
}

void RoomHub::onRoomJoined(const RoomJoinedEvent& event) {
    const QString& id = event.participant.id;
    // With no list loaded yet the joiner counts as new but is not added: the first load brings
    // them.
    const bool newcomer = !m_participants || std::ranges::none_of(*m_participants, [&](const Participant& p) {
        return equalIds(p.id, id);
    });
    if (newcomer && m_participants) {
        m_participants->append(event.participant);
        m_model.put(event.participant);
        // Mutes are recomputed only for a muted joiner.
        participantsEdited(event.participant.isMuted);
    }
    emit hubRoomJoined(event.participant, newcomer);
}

void RoomHub::onRoomLeft(const ParticipantEvent& event) {
    std::optional<Participant> listed;
    if (m_participants) {
        // Only the first matching entry is erased; the model row goes only when no other entry
        // with that id remains.
        const auto found = std::ranges::find_if(
            *m_participants, [&](const Participant& p) { return equalIds(p.id, event.participantId); });
        if (found != m_participants->end()) {
            listed = *found;
            m_participants->erase(found);
            if (std::ranges::none_of(*m_participants, [&](const Participant& p) {
                    return equalIds(p.id, event.participantId);
                }))
                m_model.remove(event.participantId);
            participantsEdited(listed->isMuted);
        }
    }
    // Typing is dropped even for someone not listed, and the event passes on with the listed
    // record or none.
    dropTyping(event.participantId);
    emit hubRoomLeft(event.participantId, listed);
}

void RoomHub::onHandRaised(const HandRaisedEvent& event) {
    editParticipant(event.participantId, [&](Participant& p) { p.handRaisedAt = event.raisedAt; });
    emit hubHandRaised(event);
}

void RoomHub::onHandLowered(const ParticipantEvent& event) {
    editParticipant(event.participantId, [&](Participant& p) { p.handRaisedAt.reset(); });
    emit hubHandLowered(event);
}

void RoomHub::onSpeakersChanged(const SpeakersChangedEvent& event) {
    editParticipants([&](const Participant& p) -> std::optional<Participant> {
        // Speaker ids are matched with sameId, so ASCII case does not matter; rows already in the
        // right state are left alone.
        const bool speaker =
            std::ranges::any_of(event.speakers, [&](const QString& id) { return sameId(id, p.id); });
        if (p.isSpeaker == speaker)
            return std::nullopt;
        Participant next = p;
        next.isSpeaker = speaker;
        return next;
    });
    emit hubSpeakersChanged(event);
}

void RoomHub::onParticipantStatusChanged(const ParticipantStatusChangedEvent& event) {
    editParticipant(event.participantId, [&](Participant& p) { p.status = event.status; });
    emit hubParticipantStatusChanged(event);
}

void RoomHub::onParticipantSpeakerMuted(const ParticipantSpeakerMutedEvent& event) {
    editParticipant(event.participantId, [&](Participant& p) { p.isSpeakerMuted = event.muted; });
    emit hubParticipantSpeakerMuted(event);
}

// ---- mutes

void RoomHub::onParticipantMuted(const ParticipantMutedEvent& event) {
    // A live event replaces any earlier one for the same id and, in recomputeMutes, overrides the
    // list's own flags.
    m_liveMutes.insert(event.participantId, LiveMute{.unmuted = false, .until = event.until});
    recomputeMutes();
    emit hubParticipantMuted(event);
}

void RoomHub::onParticipantUnmuted(const ParticipantEvent& event) {
    // An unmute is kept as an entry too, so it keeps overriding a list that still marks the id
    // muted.
    m_liveMutes.insert(event.participantId, LiveMute{.unmuted = true, .until = std::nullopt});
    recomputeMutes();
    emit hubParticipantUnmuted(event);
}

bool RoomHub::muted(const QString& participantId, qint64 now) const {
    const auto found = m_mutes.constFind(participantId);
    // An entry with no end is an open-ended mute; a timed one holds while its end is later than
    // now: with an end of 1000, 999 is muted and 1000 is not.
    return found != m_mutes.cend() && (!found->has_value() || **found > now);
}

bool RoomHub::isMuted(const QString& participantId) const {
    return muted(participantId, m_context.clock.now().count());
}

void RoomHub::recomputeMutes() {
    MuteMap mutes;
    if (m_participants) {
        for (const Participant& p : *m_participants) {
            if (p.isMuted)
                mutes.insert(p.id, p.mutedUntil);
        }
    }
    // Live events are laid over the list's flags, so an unmute event removes a listed mute and a
    // mute event sets or replaces its end.
    for (auto it = m_liveMutes.cbegin(); it != m_liveMutes.cend(); ++it) {
        if (it->unmuted)
            mutes.remove(it.key());
        else
            mutes.insert(it.key(), it->until);
    }
    // mutesChanged fires only when the map, ends included, differs.
    if (mutes != m_mutes) {
        m_mutes = std::move(mutes);
        emit mutesChanged();
    }

    // The list's badges follow the clock: look again when the next timed mute runs out.
    const qint64 now = m_context.clock.now().count();
    QSet<QString> mutedNow;
    std::optional<qint64> nextEnd;
    for (auto it = m_mutes.cbegin(); it != m_mutes.cend(); ++it) {
        // Only mutes still in force set the next end, so a past end never arms the timer with a
        // negative delay. Mutes ending at 5000 and 8000 with now at 2000 arm 3000 ms; at 5000 the
        // first drops out and 3000 ms more are armed.
        if (!muted(it.key(), now))
            continue;
        mutedNow.insert(it.key());
        if (it->has_value())
            nextEnd = std::min(nextEnd.value_or(**it), **it);
    }
    // The model gets the ids muted at this moment, so an expired timed mute loses its badge.
    m_model.setMuted(mutedNow);
    if (nextEnd)
        m_muteExpiry.start(m_context.scheduler, std::chrono::milliseconds(*nextEnd - now),
                           [this] { recomputeMutes(); });
    else
        m_muteExpiry.reset();
}

// ---- typing

QStringList RoomHub::typingIds() const {
    QStringList ids;
    for (const auto& entry : m_typing)
        ids << entry.first;
    // Sorted so the typing list has a steady order whatever the map's own order.
    ids.sort();
    return ids;
}

void RoomHub::onParticipantTyping(const ParticipantTypingEvent& event) {
    const QString& id = event.participantId;
    // Marks for the user's own id are ignored.
    if (sameId(id, m_context.session.meId()))
        return;
    if (!event.typing) {
        dropTyping(id);
    } else {
        // Marks come several a second in a busy room: each only moves its end, and one timer
        // looks at the earliest end.
        const auto [mark, added] = m_typing.insert_or_assign(id, m_context.clock.now() + kTypingMark);
        // Every new end is now plus a whole mark, no earlier than those already set while the
        // clock runs forward, so an armed timer still fires first.
        if (!m_typingExpiry.armed())
            armTypingExpiry();
        // Only an id new to the map changes the list; a repeated mark moves its end silently.
        if (added)
            emit typingChanged();
    }
    emit hubParticipantTyping(event);
}

void RoomHub::dropTyping(const QString& participantId) {
    // Nothing was dropped: no signal.
    if (m_typing.erase(participantId) == 0)
        return;
    // The timer stops with the last mark; otherwise it still fires and expireTyping rearms it.
    if (m_typing.empty())
        m_typingExpiry.reset();
    emit typingChanged();
}

void RoomHub::expireTyping() {
    const std::chrono::milliseconds now = m_context.clock.now();
    // An end further away than a whole mark means the clock was set back: that mark is done too.
    const auto erased = std::erase_if(
        m_typing, [&](const auto& mark) { return mark.second <= now || mark.second - now > kTypingMark; });
    // Rearmed for the earliest remaining end.
    if (!m_typing.empty())
        armTypingExpiry();
    if (erased > 0)
        emit typingChanged();
}

void RoomHub::armTypingExpiry() {
    const auto earliest =
        std::ranges::min_element(m_typing, {}, [](const auto& mark) { return mark.second; });
    // Called only with marks present; an end already past arms a zero delay.
    const auto left = earliest->second - m_context.clock.now();
    m_typingExpiry.start(m_context.scheduler, std::max(left, std::chrono::milliseconds{0}),
                         [this] { expireTyping(); });
}

// ---- lock, voice, settings

void RoomHub::onRoomLockChanged(const RoomLockChangedEvent& event) {
    // The lock flag is applied at once when a lock is loaded; the reload then brings the full
    // record.
    if (m_lock && m_lock->locked != event.locked) {
        m_lock->locked = event.locked;
        emit lockStatusChanged();
    }
    reloadLock();
    emit hubRoomLockChanged(event);
}

void RoomHub::onVoiceSettingsChanged(const VoiceSettingsChangedEvent& event) {
    // The event's three fields are applied at once, then the full settings are reloaded.
    if (m_voiceSettings) {
        m_voiceSettings->maxSpeakers = event.maxSpeakers;
        m_voiceSettings->micMode = event.micMode;
        m_voiceSettings->maxCameras = event.maxCameras;
        emit voiceSettingsChanged();
    }
    reloadVoiceSettings();
    emit hubVoiceSettingsChanged(event);
}

void RoomHub::onRoomSettingsChanged(const RoomSettingsChangedEvent& event) {
    // Only reloaded here; the event is passed on as it came.
    reloadRoomSettings();
    emit hubRoomSettingsChanged(event);
}

void RoomHub::onError(const HubErrorEvent& event) {
    // hubError fires even after the end; only the first error ends the session.
    emit hubError(event);
    if (m_ended)
        return;
    // Ended before the close that the stop brings, so that close announces nothing more.
    m_ended = true;
    emit endedChanged();
    if (m_connection)
        m_connection->stop();
    // ended carries the error's own code.
    emit ended(event.code);
}

// ---- methods

AsyncResult<ChatMessage> RoomHub::sendMessage(const QString& text, const ChatTextStyle& style) {
    // Without a live connection the send fails at once with the message-less mapped error, and no
    // call is made.
    if (!isConnected())
        return failNow<ChatMessage>(fromHubFailure(std::nullopt, m_context.translator));
    return replyOf<ChatMessage>(m_connection->invoke(QStringLiteral("SendMessage"), {lineJson(text, style)}),
                                &ChatMessage::decode, m_context.translator);
}

AsyncResult<PrivateMessage> RoomHub::sendPrivate(const QString& toId, const QString& text,
                                                 const ChatTextStyle& style) {
    if (!isConnected())
        return failNow<PrivateMessage>(fromHubFailure(std::nullopt, m_context.translator));
    QJsonObject argument = lineJson(text, style);
    // The private line's argument is the plain line plus the recipient's id.
    argument.insert(QStringLiteral("toId"), toId);
    return replyOf<PrivateMessage>(m_connection->invoke(QStringLiteral("SendPrivateMessage"), {argument}),
                                   &PrivateMessage::decode, m_context.translator);
}

AsyncResult<void> RoomHub::sendCameraSignal(const QString& toId, CameraAction action) {
    if (!isConnected())
        return failNow<void>(fromHubFailure(std::nullopt, m_context.translator));
    // The action goes out by its wire name.
    const QJsonObject argument{{QStringLiteral("toId"), toId}, {QStringLiteral("action"), wireName(action)}};
    return completionOf(m_connection->invoke(QStringLiteral("SendCameraViewSignal"), {argument}),
                        m_context.translator);
}

void RoomHub::setTyping(bool typing) {
    // Typing is sent without waiting for any reply, and dropped while not connected.
    if (isConnected())
        (void)m_connection->send(QStringLiteral("SetTyping"), {typing});
}

} // namespace tarnwick
