// SPDX-License-Identifier: MIT
#include "devservice/hub/RoomHubMethods.h"

#include "devservice/core/Time.h"

namespace tarnwick::devservice::hub {

namespace {

// The text a failed invocation carries: clients read the code from its end.
QString invocationErrorText(const QString& method, const QString& code) {
    // For method "SendMessage" and code "NOT_IN_ROOM" the text ends with "HubException:
    // NOT_IN_ROOM", where clients read the code.
    return QStringLiteral("An unexpected error occurred invoking '%1' on the server. HubException: %2")
        .arg(method, code);
}

// The one argument of a method that takes an object; any other shape is refused.
Result<QJsonObject> soleObject(const QJsonArray& arguments) {
    // Exactly one argument, and it must be an object: [] and [{}, 1] both fail with
    // VALIDATION_FAILED.
    if (arguments.size() != 1 || !arguments.first().isObject())
        return fail(QStringLiteral("VALIDATION_FAILED"));
    return arguments.first().toObject();
}

Result<QString> textOf(const QJsonObject& argument) {
    const QJsonValue text = argument.value(QStringLiteral("text"));
    // A missing or non-string text fails; an empty string passes on to the chat service.
    if (!text.isString())
        return fail(QStringLiteral("VALIDATION_FAILED"));
    return text.toString();
}

Result<QUuid> recipientOf(const QJsonObject& argument) {
    // A missing or non-string toId becomes an empty string before parseId sees it.
    const auto id = parseId(argument.value(QStringLiteral("toId")).toString());
    if (!id)
        return fail(QStringLiteral("VALIDATION_FAILED"));
    return *id;
}

} // namespace

RoomHubMethods::RoomHubMethods(ServiceCore& core, ChatService& chat)
    : m_core(core)
    , m_chat(chat) {
    // Each method is stored under its lower-case name, keeping the given spelling for error texts;
    // the lambda calls the member through the captured member pointer.
    const auto add = [this](const QString& name, auto member) {
        m_methods.insert(name.toLower(), Entry{name, [this, member](Room& room, Participant& sender,
                                                                    const QJsonArray& arguments) {
                                                   return (this->*member)(room, sender, arguments);
                                               }});
    };
    add(QStringLiteral("SendMessage"), &RoomHubMethods::sendMessage);
    add(QStringLiteral("SendPrivateMessage"), &RoomHubMethods::sendPrivate);
    add(QStringLiteral("SetTyping"), &RoomHubMethods::setTyping);
    add(QStringLiteral("SendCameraViewSignal"), &RoomHubMethods::cameraSignal);
}

InvocationResult RoomHubMethods::invoke(const HubIdentity& caller, const QString& method,
                                        const QJsonArray& arguments) {
    // Lookup lowercases the name, so "sendmessage" finds SendMessage; an unknown name gets a plain
    // error without the HubException suffix.
    const auto entry = m_methods.constFind(method.toLower());
    if (entry == m_methods.cend())
        return std::unexpected(QStringLiteral("Unknown hub method '%1'").arg(method));
    // Room and participant are looked up on every call, so a caller who has left the room since
    // negotiating gets NOT_IN_ROOM.
    Room* room = m_core.directory.room(caller.roomId);
    Participant* participant = room ? room->participant(caller.participantId) : nullptr;
    if (!participant)
        return std::unexpected(invocationErrorText(entry->name, QStringLiteral("NOT_IN_ROOM")));
    auto result = entry->run(*room, *participant, arguments);
    if (!result)
        return std::unexpected(invocationErrorText(entry->name, result.error().code));
    return *result;
}

// Each TW_TRY step returns its error at the first failure, so the argument shape is checked before
// text, style and sending.
Result<std::optional<QJsonValue>> RoomHubMethods::sendMessage(Room& room, Participant& sender,
                                                              const QJsonArray& arguments) {
    TW_TRY(argument, soleObject(arguments));
    TW_TRY(text, textOf(*argument));
    TW_TRY(style, TextStyle::fromJson(argument->value(QStringLiteral("style"))));
    TW_TRY(line, m_chat.send(room, sender, *text, *style));
    return std::optional<QJsonValue>(*line);
}

Result<std::optional<QJsonValue>> RoomHubMethods::sendPrivate(Room& room, Participant& sender,
                                                              const QJsonArray& arguments) {
    TW_TRY(argument, soleObject(arguments));
    TW_TRY(toId, recipientOf(*argument));
    TW_TRY(text, textOf(*argument));
    TW_TRY(style, TextStyle::fromJson(argument->value(QStringLiteral("style"))));
    TW_TRY(line, m_chat.sendPrivate(room, sender, *toId, *text, *style));
    return std::optional<QJsonValue>(*line);
}

Result<std::optional<QJsonValue>> RoomHubMethods::setTyping(Room& room, Participant& sender,
                                                            const QJsonArray& arguments) {
    // The single argument must be a JSON boolean; 1 or "true" fail validation.
    if (arguments.size() != 1 || !arguments.first().isBool())
        return fail(QStringLiteral("VALIDATION_FAILED"));
    m_chat.setTyping(room, sender, arguments.first().toBool());
    // An empty optional means the method returns no result value.
    return std::optional<QJsonValue>();
}

Result<std::optional<QJsonValue>> RoomHubMethods::cameraSignal(Room& room, Participant& sender,
                                                               const QJsonArray& arguments) {
    TW_TRY(argument, soleObject(arguments));
    TW_TRY(toId, recipientOf(*argument));
    // A missing or non-string action is passed on as an empty string.
    TW_CHECK(m_chat.cameraSignal(room, sender, *toId, argument->value(QStringLiteral("action")).toString()));
    return std::optional<QJsonValue>();
}

} // namespace tarnwick::devservice::hub
