// SPDX-License-Identifier: MIT
#include "room/hub/RoomHubEvents.h"

#include <array>

namespace tarnwick {
namespace {

// One table serves both directions: enumeration reading maps a wire word to its value, and
// wireName maps a value back to its word.
constexpr std::array<std::pair<QStringView, CameraAction>, 5> kCameraActions{{
    {u"REQUEST", CameraAction::Request},
    {u"ACCEPT", CameraAction::Accept},
    {u"REJECT", CameraAction::Reject},
    {u"STOP", CameraAction::Stop},
    {u"KICK", CameraAction::Kick},
}};

// Absent reads as false; anything present must be a boolean.
bool flagOr(const JsonReader& record, QStringView key) {
    const JsonReader field = record.at(key);
    // A present null is not skipped here; it goes to asBoolean like any other present value.
    return field.isPresent() && field.asBoolean();
}

// A picture id that is not a UUID is no picture: the line itself still stands.
std::optional<QString> lenientUuid(const JsonReader& record, QStringView key) {
    const JsonReader field = record.at(key);
    if (!field.isPresentAndNotNull())
        return std::nullopt;
    // The id is decoded by a separate decodeJson call on this node alone, so a bad value becomes
    // an empty result here instead of failing the reader that holds the whole message.
    const auto id = decodeJson(field.node(), [](const JsonReader& r) { return r.asUuid(); });
    return id ? std::optional<QString>(*id) : std::nullopt;
}

// Copies the list the reader yields into a QStringList; each entry must read as text.
QStringList texts(const JsonReader& record, QStringView key) {
    QStringList out;
    for (const QString& text : record.list(key, [](const JsonReader& r) { return r.asText(); }))
        out << text;
    return out;
}

QList<int> readCounts(const JsonReader& record) {
    return record.list(u"counts", [](const JsonReader& r) {
        // Each count is bounded to 0..INT_MAX before the cast, so narrowing to int cannot change a
        // value; a count of -1 is rejected by the reader instead of arriving as a tally.
        return static_cast<int>(r.asInteger({.min = 0, .max = std::numeric_limits<int>::max()}));
    });
}

} // namespace

// Size is bounded to 0..1000 before the cast to int, so a size of 5000 is rejected rather than
// drawn.
ChatTextStyle ChatTextStyle::read(const JsonReader& r) {
    return ChatTextStyle{
        .bold = r.boolean(u"bold"),
        .color = r.text(u"color"),
        .size = static_cast<int>(r.integer(u"size", {.min = 0, .max = 1000})),
    };
}

QJsonObject ChatTextStyle::toJson() const {
    // Writes the same three keys that read looks up, so a style sent out can be read back by
    // ChatTextStyle::read.
    return QJsonObject{
        {QStringLiteral("bold"), bold}, {QStringLiteral("color"), color}, {QStringLiteral("size"), size}};
}

// Every field except imageId goes through the reader's strict accessors; imageId alone is
// tolerant.
ChatMessage ChatMessage::read(const JsonReader& r) {
    return ChatMessage{
        .id = r.uuid(u"id"),
        .roomId = r.uuid(u"roomId"),
        .sender = r.object(u"sender", &RoomIdentity::read),
        .text = r.text(u"text"),
        .style = r.object(u"style", &ChatTextStyle::read),
        .sentAt = r.timestamp(u"sentAt"),
        .imageId = lenientUuid(r, u"imageId"),
    };
}

Decoded<ChatMessage> ChatMessage::decode(const QJsonValue& json) {
    return decodeJson(json, &ChatMessage::read);
}

PrivateMessage PrivateMessage::read(const JsonReader& r) {
    // The message fields and toId are read from the same object: a private line is a flat chat
    // payload with one extra key, not a nested message.
    return PrivateMessage{.message = ChatMessage::read(r), .toId = r.uuid(u"toId")};
}

Decoded<PrivateMessage> PrivateMessage::decode(const QJsonValue& json) {
    return decodeJson(json, &PrivateMessage::read);
}

// popup and adminsOnly go through flagOr, so either may be left out and reads as false; Vote reads
// its adminsOnly through r.boolean instead.
Announcement Announcement::read(const JsonReader& r) {
    return Announcement{
        .id = r.uuid(u"id"),
        .roomId = r.uuid(u"roomId"),
        .sender = r.object(u"sender", &RoomIdentity::read),
        .message = r.text(u"message"),
        .sentAt = r.timestamp(u"sentAt"),
        .popup = flagOr(r, u"popup"),
        .adminsOnly = flagOr(r, u"adminsOnly"),
    };
}

Vote Vote::read(const JsonReader& r) {
    return Vote{
        .id = r.uuid(u"id"),
        .roomId = r.uuid(u"roomId"),
        .requestedBy = r.object(u"requestedBy", &RoomIdentity::read),
        .question = r.text(u"question"),
        .options = texts(r, u"options"),
        .adminsOnly = r.boolean(u"adminsOnly"),
        .startedAt = r.timestamp(u"startedAt"),
    };
}

// Same fields as Vote, with counts and finishedAt in place of startedAt; counts uses the same
// non-negative bound as VoteTalliedEvent.
FinishedVote FinishedVote::read(const JsonReader& r) {
    return FinishedVote{
        .id = r.uuid(u"id"),
        .roomId = r.uuid(u"roomId"),
        .requestedBy = r.object(u"requestedBy", &RoomIdentity::read),
        .question = r.text(u"question"),
        .options = texts(r, u"options"),
        .adminsOnly = r.boolean(u"adminsOnly"),
        .counts = readCounts(r),
        .finishedAt = r.timestamp(u"finishedAt"),
    };
}

RoomJoinedEvent RoomJoinedEvent::read(const JsonReader& r) {
    return {.roomId = r.uuid(u"roomId"), .participant = r.object(u"participant", &Participant::read)};
}

ParticipantEvent ParticipantEvent::read(const JsonReader& r) {
    return {.roomId = r.uuid(u"roomId"), .participantId = r.uuid(u"participantId")};
}

ParticipantMutedEvent ParticipantMutedEvent::read(const JsonReader& r) {
    const JsonReader until = r.at(u"until");
    // `until` must be there: null is the "until unmuted" answer, not a missing one.
    std::optional<qint64> when;
    // Absent: the condition holds and asTimestamp runs on the missing field, leaving the reader to
    // report it. Null: the condition fails and until stays empty. Any other value must read as a
    // timestamp.
    if (!until.isPresent() || !until.node().isNull())
        when = until.asTimestamp();
    return {.roomId = r.uuid(u"roomId"), .participantId = r.uuid(u"participantId"), .until = when};
}

RoomLockChangedEvent RoomLockChangedEvent::read(const JsonReader& r) {
    return {.roomId = r.uuid(u"roomId"), .locked = r.boolean(u"locked")};
}

EntryKnocksChangedEvent EntryKnocksChangedEvent::read(const JsonReader& r) {
    // count is bounded to 0..INT_MAX, so the cast to int keeps the value.
    return {.roomId = r.uuid(u"roomId"),
            .count =
                static_cast<int>(r.integer(u"count", {.min = 0, .max = std::numeric_limits<int>::max()}))};
}

VoiceSettingsChangedEvent VoiceSettingsChangedEvent::read(const JsonReader& r) {
    return {
        .roomId = r.uuid(u"roomId"),
        .maxSpeakers = readLimit(r, u"maxSpeakers"),
        .micMode = r.enumeration(u"micMode", micModeNames()),
        .maxCameras = readLimit(r, u"maxCameras"),
    };
}

HandRaisedEvent HandRaisedEvent::read(const JsonReader& r) {
    return {.roomId = r.uuid(u"roomId"),
            .participantId = r.uuid(u"participantId"),
            .raisedAt = r.timestamp(u"raisedAt")};
}

SpeakersChangedEvent SpeakersChangedEvent::read(const JsonReader& r) {
    QStringList speakers;
    // Each speaker entry must read as a UUID; the resulting list is copied into a QStringList.
    for (const QString& id : r.list(u"speakers", [](const JsonReader& e) { return e.asUuid(); }))
        speakers << id;
    return {.roomId = r.uuid(u"roomId"), .speakers = speakers};
}

// status must be present as text; presenceFromWire then maps the word to a PresenceStatus.
ParticipantStatusChangedEvent ParticipantStatusChangedEvent::read(const JsonReader& r) {
    return {.roomId = r.uuid(u"roomId"),
            .participantId = r.uuid(u"participantId"),
            .status = presenceFromWire(r.text(u"status"))};
}

RoomSettingsChangedEvent RoomSettingsChangedEvent::read(const JsonReader& r) {
    // changedBy is read through optionalText into a std::optional, unlike the required text fields
    // elsewhere.
    return {.roomId = r.uuid(u"roomId"), .changedBy = r.optionalText(u"changedBy")};
}

ChatClearedEvent ChatClearedEvent::read(const JsonReader& r) {
    return {.roomId = r.uuid(u"roomId"), .by = r.text(u"by")};
}

MessageDeletedEvent MessageDeletedEvent::read(const JsonReader& r) {
    return {.roomId = r.uuid(u"roomId"), .messageId = r.uuid(u"messageId")};
}

ParticipantSpeakerMutedEvent ParticipantSpeakerMutedEvent::read(const JsonReader& r) {
    return {
        .roomId = r.uuid(u"roomId"), .participantId = r.uuid(u"participantId"), .muted = r.boolean(u"muted")};
}

ParticipantTypingEvent ParticipantTypingEvent::read(const JsonReader& r) {
    return {.roomId = r.uuid(u"roomId"),
            .participantId = r.uuid(u"participantId"),
            .typing = r.boolean(u"typing")};
}

EnumNames<CameraAction> cameraActionNames() {
    // Hands out the same table that wireName scans, so reading and writing agree on every word.
    return kCameraActions;
}

QString wireName(CameraAction action) {
    // Linear scan of the five entries; a value not in the table, such as one cast from an
    // out-of-range integer, returns an empty QString.
    for (const auto& [name, value] : kCameraActions) {
        if (value == action)
            return name.toString();
    }
    return {};
}

// action is matched against the words in kCameraActions through the same table wireName uses.
CameraViewSignalEvent CameraViewSignalEvent::read(const JsonReader& r) {
    return {.roomId = r.uuid(u"roomId"),
            .fromId = r.uuid(u"fromId"),
            .fromName = r.text(u"fromName"),
            .action = r.enumeration(u"action", cameraActionNames())};
}

VoteTalliedEvent VoteTalliedEvent::read(const JsonReader& r) {
    return {.roomId = r.uuid(u"roomId"), .voteId = r.uuid(u"voteId"), .counts = readCounts(r)};
}

VoteEvent VoteEvent::read(const JsonReader& r) {
    return {.roomId = r.uuid(u"roomId"), .voteId = r.uuid(u"voteId")};
}

WarningReceivedEvent WarningReceivedEvent::read(const JsonReader& r) {
    return {.roomId = r.uuid(u"roomId"),
            .by = r.text(u"by"),
            .message = r.text(u"message"),
            .sentAt = r.timestamp(u"sentAt")};
}

HubErrorEvent HubErrorEvent::read(const JsonReader& r) {
    // minLength 1 rejects an empty code, so a read error event always carries a code to act on.
    return {.code = r.text(u"code", {.minLength = 1}), .message = r.text(u"message")};
}

} // namespace tarnwick
