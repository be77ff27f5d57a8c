// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/room/RoomRecords.h"
#include "room/records/Participant.h"
#include "room/records/Presence.h"
#include "room/records/VoiceSettings.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The room hub's payloads, each read from the event's first argument (or a method's reply) and
// validated before anything acts on it. Fields the hub adds beyond these are ignored.

namespace tarnwick {

/// How a chat line is drawn: bold or not, a CSS colour (empty: the default colour), pixels.
struct ChatTextStyle {
    bool bold = false;
    QString color;
    int size = 14;

    static ChatTextStyle read(const JsonReader& reader);
    QJsonObject toJson() const;

    friend bool operator==(const ChatTextStyle&, const ChatTextStyle&) = default;
};

/// A public chat line: the payload of RoomMessage and the reply to SendMessage.
struct ChatMessage {
    QString id;
    QString roomId;
    RoomIdentity sender;
    QString text;
    ChatTextStyle style;
    qint64 sentAt = 0; ///< epoch milliseconds
    /// A picture sent with the line; a value that is not a UUID reads as none.
    std::optional<QString> imageId;

    static ChatMessage read(const JsonReader& reader);
    static Decoded<ChatMessage> decode(const QJsonValue& json);

    friend bool operator==(const ChatMessage&, const ChatMessage&) = default;
};

/// A private chat line: the payload of PrivateMessage and the reply to SendPrivateMessage.
struct PrivateMessage {
    ChatMessage message;
    /// The recipient's participant id.
    QString toId;

    static PrivateMessage read(const JsonReader& reader);
    static Decoded<PrivateMessage> decode(const QJsonValue& json);

    friend bool operator==(const PrivateMessage&, const PrivateMessage&) = default;
};

/// RoomBroadcast.
struct Announcement {
    QString id;
    QString roomId;
    RoomIdentity sender;
    QString message;
    qint64 sentAt = 0;
    bool popup = false;
    bool adminsOnly = false;

    static Announcement read(const JsonReader& reader);
    friend bool operator==(const Announcement&, const Announcement&) = default;
};

/// VoteStarted.
struct Vote {
    QString id;
    QString roomId;
    RoomIdentity requestedBy;
    QString question;
    QStringList options;
    bool adminsOnly = false;
    qint64 startedAt = 0;

    static Vote read(const JsonReader& reader);
    friend bool operator==(const Vote&, const Vote&) = default;
};

/// VoteFinished: the vote with its final counts, one per option.
struct FinishedVote {
    QString id;
    QString roomId;
    RoomIdentity requestedBy;
    QString question;
    QStringList options;
    bool adminsOnly = false;
    QList<int> counts;
    qint64 finishedAt = 0;

    static FinishedVote read(const JsonReader& reader);
    friend bool operator==(const FinishedVote&, const FinishedVote&) = default;
};

/// RoomJoined.
struct RoomJoinedEvent {
    QString roomId;
    Participant participant;
    static RoomJoinedEvent read(const JsonReader& reader);
};

/// The events that name one participant and nothing else: RoomLeft, ParticipantUnmuted,
/// HandLowered, MicGranted, MicRevoked.
struct ParticipantEvent {
    QString roomId;
    QString participantId;
    static ParticipantEvent read(const JsonReader& reader);
};

/// ParticipantMuted; `until` none: muted until unmuted.
struct ParticipantMutedEvent {
    QString roomId;
    QString participantId;
    std::optional<qint64> until;
    static ParticipantMutedEvent read(const JsonReader& reader);
};

struct RoomLockChangedEvent {
    QString roomId;
    bool locked = false;
    static RoomLockChangedEvent read(const JsonReader& reader);
};

struct EntryKnocksChangedEvent {
    QString roomId;
    int count = 0;
    static EntryKnocksChangedEvent read(const JsonReader& reader);
};

/// VoiceSettingsChanged: the three fields that are merged into the held voice settings.
struct VoiceSettingsChangedEvent {
    QString roomId;
    std::optional<int> maxSpeakers;
    MicMode micMode = MicMode::Free;
    std::optional<int> maxCameras;
    static VoiceSettingsChangedEvent read(const JsonReader& reader);
};

struct HandRaisedEvent {
    QString roomId;
    QString participantId;
    qint64 raisedAt = 0;
    static HandRaisedEvent read(const JsonReader& reader);
};

struct SpeakersChangedEvent {
    QString roomId;
    QStringList speakers;
    static SpeakersChangedEvent read(const JsonReader& reader);
};

struct ParticipantStatusChangedEvent {
    QString roomId;
    QString participantId;
    /// Unknown words read as available.
    PresenceStatus status = PresenceStatus::Available;
    static ParticipantStatusChangedEvent read(const JsonReader& reader);
};

struct RoomSettingsChangedEvent {
    QString roomId;
    std::optional<QString> changedBy;
    static RoomSettingsChangedEvent read(const JsonReader& reader);
};

struct ChatClearedEvent {
    QString roomId;
    /// The name of who cleared it.
    QString by;
    static ChatClearedEvent read(const JsonReader& reader);
};

struct MessageDeletedEvent {
    QString roomId;
    QString messageId;
    static MessageDeletedEvent read(const JsonReader& reader);
};

struct ParticipantSpeakerMutedEvent {
    QString roomId;
    QString participantId;
    bool muted = false;
    static ParticipantSpeakerMutedEvent read(const JsonReader& reader);
};

struct ParticipantTypingEvent {
    QString roomId;
    QString participantId;
    bool typing = false;
    static ParticipantTypingEvent read(const JsonReader& reader);
};

/// What one side of a camera view says to the other.
enum class CameraAction { Request, Accept, Reject, Stop, Kick };
EnumNames<CameraAction> cameraActionNames();
QString wireName(CameraAction action);

struct CameraViewSignalEvent {
    QString roomId;
    QString fromId;
    QString fromName;
    CameraAction action = CameraAction::Request;
    static CameraViewSignalEvent read(const JsonReader& reader);
};

struct VoteTalliedEvent {
    QString roomId;
    QString voteId;
    QList<int> counts;
    static VoteTalliedEvent read(const JsonReader& reader);
};

/// VoteCancelled.
struct VoteEvent {
    QString roomId;
    QString voteId;
    static VoteEvent read(const JsonReader& reader);
};

struct WarningReceivedEvent {
    QString roomId;
    QString by;
    QString message;
    qint64 sentAt = 0;
    static WarningReceivedEvent read(const JsonReader& reader);
};

/// Error: the service ends the session with `code`. It names no room.
struct HubErrorEvent {
    QString code;
    QString message;
    static HubErrorEvent read(const JsonReader& reader);
};

} // namespace tarnwick
