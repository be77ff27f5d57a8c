// SPDX-License-Identifier: MIT
#include "devservice/domain/ChatService.h"

#include "devservice/core/Time.h"
#include "devservice/domain/Access.h"

#include <QRegularExpression>

namespace tarnwick::devservice {

// A missing or null style gives the defaults (not bold, default colour, size 14); a non-object is
// refused outright, while field problems are collected by JsonCheck and returned together as one
// error.
Result<TextStyle> TextStyle::fromJson(const QJsonValue& value) {
    if (value.isUndefined() || value.isNull())
        return TextStyle{};
    if (!value.isObject())
        return std::unexpected(
            ServiceError::invalid(QStringLiteral("style"), QStringLiteral("Must be an object")));
    JsonCheck check(value.toObject(), QStringLiteral("style"));
    TextStyle style;
    style.bold = check.boolean(QStringLiteral("bold"), false);
    // A null colour becomes empty; the length limit of 9 lets a seven-character "#rrggbb" through
    // to the pattern check below.
    style.color = check.nullableString(QStringLiteral("color"), {.min = 0, .max = 9}).value_or(QString());
    // The pattern takes # and then 3 or 6 hex digits, so "#f00" and "#ff0000" pass but "#ff00" is
    // reported under color.
    static const QRegularExpression colour(QStringLiteral("^#([0-9a-fA-F]{3}|[0-9a-fA-F]{6})$"));
    if (!style.color.isEmpty() && !colour.match(style.color).hasMatch())
        check.problem(QStringLiteral("color"), QStringLiteral("Must be empty or a #rrggbb colour"));
    // Size must lie in 10 to 24 and is 14 when absent.
    style.size = check.integer(QStringLiteral("size"), 10, 24, 14);
    if (!check.ok())
        return std::unexpected(check.error());
    return style;
}

QJsonObject TextStyle::toJson() const {
    return QJsonObject{
        {QStringLiteral("bold"), bold}, {QStringLiteral("color"), color}, {QStringLiteral("size"), size}};
}

// Checks run cheapest first: blank or over-500-character text, then a mute still active now, then
// the sliding rate window; only a line that passes is recorded in the window, so refused attempts
// do not prolong a limit.
Result<void> ChatService::mayTalk(const Room&, const Participant& sender, const QString& text) {
    if (text.trimmed().isEmpty() || text.size() > kMaxText)
        return fail(QStringLiteral("VALIDATION_FAILED"));
    const QDateTime now = m_core.now();
    if (sender.isMutedAt(now))
        return fail(QStringLiteral("MUTED"));
    // The demo's own members talk as fast as their script says.
    if (sender.scripted)
        return {};
    // Each sender has their own queue of send times, created empty on first use and removed by
    // forget().
    std::deque<QDateTime>& recent = m_recent[sender.id];
    const QDateTime windowStart = now.addMSecs(-std::chrono::milliseconds(kBurstWindow).count());
    // Times at or before now minus 10 s have left the window; with kBurst 10 an eleventh line
    // inside any 10-second span is refused until the earliest time slips out.
    while (!recent.empty() && recent.front() <= windowStart)
        recent.pop_front();
    if (recent.size() >= static_cast<std::size_t>(kBurst))
        return fail(QStringLiteral("RATE_LIMITED"));
    recent.push_back(now);
    return {};
}

QJsonObject ChatService::message(const Room& room, const Participant& sender, const QString& text,
                                 const TextStyle& style, std::optional<QUuid> imageId) {
    return QJsonObject{{QStringLiteral("id"), idText(m_core.random.uuid())},
                       {QStringLiteral("roomId"), idText(room.id)},
                       {QStringLiteral("sender"), sender.identityJson()},
                       {QStringLiteral("text"), text},
                       {QStringLiteral("style"), style.toJson()},
                       {QStringLiteral("sentAt"), isoTime(m_core.now())},
                       {QStringLiteral("imageId"), imageId ? QJsonValue(idText(*imageId)) : QJsonValue()}};
}

Result<QJsonObject> ChatService::send(Room& room, Participant& sender, const QString& text,
                                      const TextStyle& style, std::optional<QUuid> imageId) {
    // A picture may come without words.
    if (!imageId || !text.isEmpty())
        TW_CHECK(mayTalk(room, sender, text));
    const QJsonObject line = message(room, sender, text, style, imageId);
    // The id is parsed back from the JSON just built so the stored line and the broadcast share
    // one id; the sender's display rank is kept with it so deleteLine can judge rank after the
    // sender has gone.
    room.chat.push_back(
        ChatLine{*parseId(line.value(QStringLiteral("id")).toString()), sender.id, sender.displayRank()});
    // Only the newest 1000 lines are kept for deletion lookups; older ones drop from the front.
    while (room.chat.size() > kKeptLines)
        room.chat.pop_front();
    // The broadcast goes to everyone in the room, the sender included.
    m_core.events.send(room.everyone(), QStringLiteral("RoomMessage"), line);
    return line;
}

Result<QJsonObject> ChatService::sendPrivate(Room& room, Participant& sender, const QUuid& toId,
                                             const QString& text, const TextStyle& style) {
    const Participant* recipient = room.participant(toId);
    // Messaging oneself is refused as if the recipient were not in the room.
    if (!recipient || toId == sender.id)
        return fail(QStringLiteral("RECIPIENT_NOT_IN_ROOM"));
    // The room settings decide which ranks may send private lines, and moderators pass regardless.
    if (!admits(room.settings.whoCanSendPrivate(), sender.displayRank()) &&
        !isModerator(sender.displayRank()))
        return fail(QStringLiteral("PRIVATE_MESSAGES_NOT_ALLOWED"));
    TW_CHECK(mayTalk(room, sender, text));
    QJsonObject line = message(room, sender, text, style, std::nullopt);
    line.insert(QStringLiteral("toId"), idText(toId));
    // Only the recipient is sent the event; the sender gets the same object back as the answer.
    m_core.events.send({toId}, QStringLiteral("PrivateMessage"), line);
    return line;
}

QUuid ChatService::storePicture(Room& room, QByteArray png) {
    const QUuid id = m_core.random.uuid();
    // One queue holds pictures of all rooms, so the 100-picture limit is shared and a busy room
    // can push out another room's pictures.
    m_pictures.push_back(Picture{room.id, id, std::move(png)});
    while (m_pictures.size() > kKeptPictures)
        m_pictures.pop_front();
    return id;
}

std::optional<QByteArray> ChatService::picture(const Room& room, const QUuid& imageId) const {
    for (const Picture& picture : m_pictures) {
        // Both the id and the room must match, so an id taken from another room yields nothing.
        if (picture.id == imageId && picture.roomId == room.id)
            return picture.png;
    }
    return std::nullopt;
}

void ChatService::setTyping(Room& room, const Participant& participant, bool typing) {
    // Everyone but the typist is told; nothing is stored.
    m_core.events.send(room.everyoneBut(participant.id), QStringLiteral("ParticipantTyping"),
                       QJsonObject{{QStringLiteral("roomId"), idText(room.id)},
                                   {QStringLiteral("participantId"), idText(participant.id)},
                                   {QStringLiteral("typing"), typing}});
}

Result<void> ChatService::cameraSignal(Room& room, const Participant& sender, const QUuid& toId,
                                       const QString& action) {
    static const QStringList actions{QStringLiteral("REQUEST"), QStringLiteral("ACCEPT"),
                                     QStringLiteral("REJECT"), QStringLiteral("STOP"),
                                     QStringLiteral("KICK")};
    // The action must be one of the five listed names, matched case-sensitively.
    if (!actions.contains(action))
        return fail(QStringLiteral("VALIDATION_FAILED"));
    const Participant* recipient = room.participant(toId);
    if (!recipient || toId == sender.id)
        return fail(QStringLiteral("RECIPIENT_NOT_IN_ROOM"));
    const auto signal = [&room](const Participant& from, const QString& what) {
        return QJsonObject{{QStringLiteral("roomId"), idText(room.id)},
                           {QStringLiteral("fromId"), idText(from.id)},
                           {QStringLiteral("fromName"), from.name},
                           {QStringLiteral("action"), what}};
    };
    // The signal always goes to the recipient; the reply below is sent in addition to it.
    m_core.events.send({toId}, QStringLiteral("CameraViewSignal"), signal(sender, action));
    // A scripted member has no client to answer for it: it lets anyone watch a camera it has on
    // (its media permissions allow every subscriber), as a client whose policy accepts all would.
    if (recipient->scripted && action == QLatin1String("REQUEST")) {
        m_core.events.send(
            {sender.id}, QStringLiteral("CameraViewSignal"),
            signal(*recipient, recipient->cameraOn ? QStringLiteral("ACCEPT") : QStringLiteral("REJECT")));
    }
    return {};
}

// Lines beyond the kept 1000 cannot be found. Own lines may be deleted by anyone but a guest;
// another's line needs a rank that can moderate the sender's recorded rank, and staff lines are
// never deletable by others.
Result<void> ChatService::deleteLine(const Caller& caller, const QUuid& messageId) {
    Room& room = caller.room;
    const auto it =
        std::ranges::find_if(room.chat, [&messageId](const ChatLine& line) { return line.id == messageId; });
    if (it == room.chat.end())
        return fail(QStringLiteral("MESSAGE_NOT_FOUND"));
    const Participant& actor = caller.participant;
    const bool own = it->senderId == actor.id;
    if (own && actor.mode == JoinMode::Guest)
        return fail(QStringLiteral("GUEST_NOT_ALLOWED"));
    if (!own && it->senderRank == DisplayRank::Staff)
        return fail(QStringLiteral("STAFF_CANNOT_BE_MODERATED"));
    if (!own && !canModerate(actor.displayRank(), it->senderRank))
        return fail(QStringLiteral("RANK_TOO_LOW"));
    room.chat.erase(it);
    // Only deleting someone else's line is audited, not deleting one's own.
    if (!own) {
        AuditEntry entry =
            auditBy(actor, QStringLiteral("room.message_deleted"), m_core.random.uuid(), m_core.now());
        entry.targetType = QStringLiteral("MESSAGE");
        entry.details = QJsonObject{{QStringLiteral("messageId"), idText(messageId)}};
        room.audit.record(std::move(entry));
    }
    // All members, the actor included, are told which message id to drop.
    m_core.events.send(room.everyone(), QStringLiteral("MessageDeleted"),
                       QJsonObject{{QStringLiteral("roomId"), idText(room.id)},
                                   {QStringLiteral("messageId"), idText(messageId)}});
    return {};
}

Result<void> ChatService::clear(const Caller& caller) {
    const Participant& actor = caller.participant;
    // Needs the CLEAR_CHAT permission; emptying the stored lines also means no earlier message id
    // can be deleted afterwards.
    TW_CHECK(access::holds(caller, QStringLiteral("CLEAR_CHAT")));
    caller.room.chat.clear();
    m_core.events.send(
        caller.room.everyone(), QStringLiteral("ChatCleared"),
        QJsonObject{{QStringLiteral("roomId"), idText(caller.room.id)}, {QStringLiteral("by"), actor.name}});
    return {};
}

} // namespace tarnwick::devservice
