// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/async/Task.h"
#include "foundation/hub/HubOptions.h"
#include "foundation/query/QueryObserver.h"
#include "foundation/timing/Timer.h"
#include "foundation/window/Subscription.h"
#include "room/hub/ParticipantListModel.h"
#include "room/hub/RoomHubEvents.h"
#include "room/records/Participant.h"
#include "room/records/RoomLock.h"
#include "room/records/VoiceSettings.h"
#include "room/settings/RoomSettings.h"

#include <QHash>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tarnwick {

class Clock;
class HttpClient;
class HubConnection;
class QueryCache;
class RoomSessionStore;
class Scheduler;
class Translator;

/// What a room hub works with: all of it belongs to its room window.
struct RoomHubContext {
    RoomSessionStore& session;
    HttpClient& http;
    QueryCache& queries;
    Scheduler& scheduler;
    const Clock& clock;
    const Translator& translator;
    /// The configured API_BASE_URL; only its origin is used.
    QUrl apiBaseUrl;
    /// Tried in this order.
    QList<HubTransportType> transports{HubTransportType::WebSockets, HubTransportType::LongPolling};
};

/// The room window's realtime side: the hub connection of its room session and the room state
/// that rides on it (participants, voice settings, lock, room settings, mutes, typing marks), kept
/// current by the hub's events and reloaded on (re)connection. Every event also reaches the room
/// screen as a `hub…` signal carrying its validated record, after the state here has taken it in.
///
/// One per room window, made once the window holds the session. `ended` is emitted at most once,
/// with the service's code or CONNECTION_LOST; teardown() ends it silently.
class RoomHub : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each room window owns its hub")
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    /// The session ended (or the hub was torn down); nothing brings it back.
    Q_PROPERTY(bool ended READ hasEnded NOTIFY endedChanged)
    /// The lock's `locked`, false while unknown.
    Q_PROPERTY(bool isLocked READ isLocked NOTIFY lockStatusChanged)
    /// Locked with the entry gate on.
    Q_PROPERTY(bool gateOn READ gateOn NOTIFY lockStatusChanged)
    Q_PROPERTY(bool participantsLoaded READ participantsLoaded NOTIFY participantsChanged)
    Q_PROPERTY(tarnwick::ParticipantListModel* participantModel READ participantModel CONSTANT)
    /// Participant ids with a live typing mark.
    Q_PROPERTY(QStringList typingIds READ typingIds NOTIFY typingChanged)

public:
    enum class Status { Connecting, Connected, Reconnecting, Closed };
    Q_ENUM(Status)

    /// One entry per participant: until when (epoch ms), or none for "until unmuted".
    using MuteMap = QHash<QString, std::optional<qint64>>;

    static constexpr std::chrono::milliseconds kTypingMark{6000};

    explicit RoomHub(RoomHubContext context, QObject* parent = nullptr);
    /// Tears down first, so the connection never outlives its handlers.
    ~RoomHub() override;

    /// The origin of the API base (scheme, host, port) followed by /hub/rooms.
    static QUrl hubAddress(const QUrl& apiBaseUrl);
    /// The 28 events the hub sends, by their hub names.
    static QStringList eventNames();

    /// Starts the REST loads and the connection for the session's room. Once only.
    void start();
    /// The room screen goes away or the token changes: ends silently, drops the typing marks,
    /// stops the connection and forgets participants, voice settings and lock (the room settings
    /// stay cached).
    void teardown();

    Status status() const { return m_status; }
    bool hasEnded() const { return m_ended; }
    const QString& roomId() const { return m_roomId; }

    /// None while the first load runs (or failed).
    const std::optional<QList<Participant>>& participants() const { return m_participants; }
    /// A load of the participant list is under way (after the start, and after every reconnection).
    bool loadingParticipants() const { return m_participantsLoading; }
    bool participantsLoaded() const { return m_participants.has_value(); }
    ParticipantListModel* participantModel() { return &m_model; }
    const std::optional<VoiceSettings>& voiceSettings() const { return m_voiceSettings; }
    const std::optional<RoomLock>& lockStatus() const { return m_lock; }
    /// The cached room settings; null until loaded.
    const RoomSettings* roomSettings() const { return m_roomSettings.data(); }
    bool isLocked() const { return m_lock && m_lock->locked; }
    bool gateOn() const { return m_lock && m_lock->gateOn(); }
    QStringList typingIds() const;
    /// The participant list's mutes with the live changes on top; live changes win.
    const MuteMap& mutes() const { return m_mutes; }
    /// In the mute map with no end, or an end after `now` (epoch ms).
    bool muted(const QString& participantId, qint64 now) const;
    /// The same at the clock's time.
    Q_INVOKABLE bool isMuted(const QString& participantId) const;

    /// SendMessage; the reply, validated. Fails at once with CONNECTION_LOST while not connected.
    [[nodiscard]] AsyncResult<ChatMessage> sendMessage(const QString& text, const ChatTextStyle& style);
    /// SendPrivateMessage to a participant; the reply, validated.
    [[nodiscard]] AsyncResult<PrivateMessage> sendPrivate(const QString& toId, const QString& text,
                                                          const ChatTextStyle& style);
    /// SendCameraViewSignal; no reply beyond success.
    [[nodiscard]] AsyncResult<void> sendCameraSignal(const QString& toId, CameraAction action);
    /// SetTyping, only while connected; its outcome is not awaited.
    Q_INVOKABLE void setTyping(bool typing);

    // Reloads asked for by other features; nothing once the session has ended.
    void reloadParticipants();
    void reloadVoiceSettings();
    void reloadLock();
    void reloadRoomSettings();

    /// One hub event as the connection delivers it: validated, checked against the room, applied.
    void handleEvent(const QString& event, const JsonNode& arguments);

signals:
    void statusChanged(tarnwick::RoomHub::Status status);
    void endedChanged();
    /// The session ended: the Error event's code, or CONNECTION_LOST. At most once; never after teardown.
    void ended(const QString& code);
    void participantsChanged();
    void voiceSettingsChanged();
    void lockStatusChanged();
    void roomSettingsChanged();
    void typingChanged();
    void mutesChanged();

    // The hub's events, after the state above has taken them in.
    /// `newcomer`: the id was not in the loaded list (everyone while the list is not loaded).
    void hubRoomJoined(const tarnwick::Participant& participant, bool newcomer);
    /// `listed`: the person as the list had them, none when they were not listed.
    void hubRoomLeft(const QString& participantId, const std::optional<tarnwick::Participant>& listed);
    void hubRoomMessage(const tarnwick::ChatMessage& message);
    void hubRoomBroadcast(const tarnwick::Announcement& announcement);
    void hubParticipantMuted(const tarnwick::ParticipantMutedEvent& event);
    void hubParticipantUnmuted(const tarnwick::ParticipantEvent& event);
    void hubRoomLockChanged(const tarnwick::RoomLockChangedEvent& event);
    void hubEntryKnocksChanged(const tarnwick::EntryKnocksChangedEvent& event);
    void hubVoiceSettingsChanged(const tarnwick::VoiceSettingsChangedEvent& event);
    void hubHandRaised(const tarnwick::HandRaisedEvent& event);
    void hubHandLowered(const tarnwick::ParticipantEvent& event);
    void hubSpeakersChanged(const tarnwick::SpeakersChangedEvent& event);
    void hubMicGranted(const tarnwick::ParticipantEvent& event);
    void hubMicRevoked(const tarnwick::ParticipantEvent& event);
    void hubParticipantStatusChanged(const tarnwick::ParticipantStatusChangedEvent& event);
    void hubRoomSettingsChanged(const tarnwick::RoomSettingsChangedEvent& event);
    void hubChatCleared(const tarnwick::ChatClearedEvent& event);
    void hubMessageDeleted(const tarnwick::MessageDeletedEvent& event);
    void hubParticipantSpeakerMuted(const tarnwick::ParticipantSpeakerMutedEvent& event);
    void hubParticipantTyping(const tarnwick::ParticipantTypingEvent& event);
    void hubPrivateMessage(const tarnwick::PrivateMessage& message);
    void hubCameraViewSignal(const tarnwick::CameraViewSignalEvent& event);
    void hubVoteStarted(const tarnwick::Vote& vote);
    void hubVoteTallied(const tarnwick::VoteTalliedEvent& event);
    void hubVoteFinished(const tarnwick::FinishedVote& vote);
    void hubVoteCancelled(const tarnwick::VoteEvent& event);
    void hubWarningReceived(const tarnwick::WarningReceivedEvent& event);
    void hubError(const tarnwick::HubErrorEvent& event);

private:
    using Receiver = void (RoomHub::*)(const QString& event, const JsonNode& arguments);
    struct LiveMute {
        bool unmuted = false;
        std::optional<qint64> until;
    };

    static const std::vector<std::pair<QString, Receiver>>& receivers();
    template <class Record, auto Apply> void receive(const QString& event, const JsonNode& arguments);
    bool isThisRoom(const QString& roomId) const;

    void onRoomJoined(const RoomJoinedEvent& event);
    void onRoomLeft(const ParticipantEvent& event);
    void onParticipantMuted(const ParticipantMutedEvent& event);
    void onParticipantUnmuted(const ParticipantEvent& event);
    void onRoomLockChanged(const RoomLockChangedEvent& event);
    void onVoiceSettingsChanged(const VoiceSettingsChangedEvent& event);
    void onHandRaised(const HandRaisedEvent& event);
    void onHandLowered(const ParticipantEvent& event);
    void onSpeakersChanged(const SpeakersChangedEvent& event);
    void onParticipantStatusChanged(const ParticipantStatusChangedEvent& event);
    void onRoomSettingsChanged(const RoomSettingsChangedEvent& event);
    void onParticipantSpeakerMuted(const ParticipantSpeakerMutedEvent& event);
    void onParticipantTyping(const ParticipantTypingEvent& event);
    void onError(const HubErrorEvent& event);

    void setStatus(Status status);
    /// Marks the session ended; announces `code` unless it had already ended.
    void end(const std::optional<QString>& code);
    bool isConnected() const;
    QString token() const;
    void connected();
    void syncPresence();
    void ownStatusChanged();
    void ownSpeakerMutedChanged();

    /// `change(const Participant&)` answers what a listed participant becomes, or none to keep them.
    template <class F> void editParticipants(F&& change);
    /// `edit(Participant&)` on every listed participant with that id.
    template <class F> void editParticipant(const QString& id, F&& edit);
    /// After a change made here: announces it, and asks again if a load is under way.
    void participantsEdited(bool mutesChanged);
    /// A whole new list (or none): the model starts over.
    void publishParticipants();
    void recomputeMutes();
    void dropTyping(const QString& participantId);
    /// Drops the marks that have ended and looks again at the next end.
    void expireTyping();
    void armTypingExpiry();

    RoomHubContext m_context;
    QNetworkAccessManager m_network;
    QString m_roomId;
    Status m_status = Status::Connecting;
    bool m_started = false;
    bool m_ended = false;

    std::optional<QList<Participant>> m_participants;
    std::optional<VoiceSettings> m_voiceSettings;
    std::optional<RoomLock> m_lock;
    TypedQueryObserver<RoomSettings> m_roomSettings;
    ParticipantListModel m_model;
    // Each load answers only if no later one (or a teardown) came after it.
    quint64 m_participantsLoad = 0;
    bool m_participantsLoading = false;
    quint64 m_voiceLoad = 0;
    quint64 m_lockLoad = 0;

    QHash<QString, LiveMute> m_liveMutes;
    MuteMap m_mutes;
    Timer m_muteExpiry;
    // Each mark's end on the clock.
    std::unordered_map<QString, std::chrono::milliseconds> m_typing;
    Timer m_typingExpiry;

    // What the service was last told about the user's own presence.
    PresenceStatus m_seenStatus = PresenceStatus::Available;
    bool m_seenSpeakerMuted = false;

    std::unique_ptr<HubConnection> m_connection;
    // Declared after the connection, so they go first.
    std::vector<Subscription> m_subscriptions;
};

} // namespace tarnwick
