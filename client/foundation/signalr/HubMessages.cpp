// SPDX-License-Identifier: MIT
#include "foundation/signalr/HubMessages.h"

#include "foundation/signalr/HubRecords.h"

#include <QJsonDocument>
#include <climits>
#include <cmath>

namespace tarnwick::signalr {
namespace {

// Reads hub protocol records into message views and writes messages back out as JSON records.
// MessageReader::read parses a record with its kept parser, checks the numeric type, and hands the
// fields to one read helper per message type. Each helper validates its required properties and
// returns a view whose JSON nodes still point into that parser. owned copies a view into Qt JSON
// values so it survives the next read, decodeMessage combines both with a reader of its own, and
// toJson and encodeMessage produce the outgoing form. Property names are shared constants, so
// reading and writing use the same keys.
const QString kType = QStringLiteral("type");
const QString kInvocationId = QStringLiteral("invocationId");
const QString kTarget = QStringLiteral("target");
const QString kArguments = QStringLiteral("arguments");
const QString kStreamIds = QStringLiteral("streamIds");
const QString kItem = QStringLiteral("item");
const QString kResult = QStringLiteral("result");
const QString kError = QStringLiteral("error");
const QString kAllowReconnect = QStringLiteral("allowReconnect");

ProtocolError missing(const QString& property) {
    return {QStringLiteral("Missing required property '%1'.").arg(property)};
}

ProtocolError notText(const QString& property) {
    return {QStringLiteral("Expected '%1' to be a non-empty string.").arg(property)};
}

// Absence is reported as missing. A present value whose text comes out empty, such as "", fails as
// not a non-empty string.
Decoded<QString> requiredText(const JsonFields& fields, const QString& property) {
    const JsonNode value = fields.value(property);
    if (value.isUndefined())
        return std::unexpected(missing(property));
    QString text = value.toString();
    if (text.isEmpty())
        return std::unexpected(notText(property));
    return text;
}

// Absent gives a successful none. A present value must pass the same non-empty rule, so an
// invocation with invocationId "" is refused.
Decoded<std::optional<QString>> optionalText(const JsonFields& fields, const QString& property) {
    if (fields.value(property).isUndefined())
        return std::nullopt;
    return requiredText(fields, property);
}

// An error text may be null where the sender had none to give.
Decoded<std::optional<QString>> optionalError(const JsonFields& fields) {
    const JsonNode value = fields.value(kError);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    // A number or object in error fails the whole message rather than being dropped.
    if (!value.isString())
        return std::unexpected(ProtocolError{QStringLiteral("Expected 'error' to be a string.")});
    return value.toString();
}

struct Call {
    QString target;
    JsonNode arguments;
    QStringList streamIds;
};

// Shared by both invocation kinds: target, then arguments, then streamIds are checked, and the
// first failure is the one reported.
Decoded<Call> readCall(const JsonFields& fields) {
    auto target = requiredText(fields, kTarget);
    if (!target)
        return std::unexpected(target.error());
    const JsonNode arguments = fields.value(kArguments);
    if (arguments.isUndefined())
        return std::unexpected(missing(kArguments));
    if (!arguments.isArray())
        return std::unexpected(ProtocolError{QStringLiteral("Expected 'arguments' to be an array.")});
    QStringList streamIds;
    // streamIds may be absent, giving an empty list. A single non-string element, as in ["a", 1],
    // refuses the whole message.
    if (const JsonNode ids = fields.value(kStreamIds); !ids.isUndefined()) {
        const ProtocolError wrong{QStringLiteral("Expected 'streamIds' to be an array of strings.")};
        if (!ids.isArray())
            return std::unexpected(wrong);
        for (const JsonNode& id : ids.elements()) {
            if (!id.isString())
                return std::unexpected(wrong);
            streamIds << id.toString();
        }
    }
    return Call{*target, arguments, streamIds};
}

// Differs from readStreamInvocation only in the id, which may be absent here for a call that wants
// no reply.
Decoded<HubMessageView> readInvocation(const JsonFields& fields) {
    auto id = optionalText(fields, kInvocationId);
    if (!id)
        return std::unexpected(id.error());
    auto call = readCall(fields);
    if (!call)
        return std::unexpected(call.error());
    return BasicInvocation<JsonNode>{*id, call->target, call->arguments, call->streamIds};
}

Decoded<HubMessageView> readStreamInvocation(const JsonFields& fields) {
    auto id = requiredText(fields, kInvocationId);
    if (!id)
        return std::unexpected(id.error());
    auto call = readCall(fields);
    if (!call)
        return std::unexpected(call.error());
    return BasicStreamInvocation<JsonNode>{*id, call->target, call->arguments, call->streamIds};
}

Decoded<HubMessageView> readStreamItem(const JsonFields& fields) {
    auto id = requiredText(fields, kInvocationId);
    if (!id)
        return std::unexpected(id.error());
    // The item may be any JSON value, null included; only its absence fails.
    const JsonNode item = fields.value(kItem);
    if (item.isUndefined())
        return std::unexpected(missing(kItem));
    return BasicStreamItem<JsonNode>{*id, item};
}

Decoded<HubMessageView> readCompletion(const JsonFields& fields) {
    auto id = requiredText(fields, kInvocationId);
    if (!id)
        return std::unexpected(id.error());
    auto error = optionalError(fields);
    if (!error)
        return std::unexpected(error.error());
    // A present result counts even when it is null: that is a method returning null.
    std::optional<JsonNode> result;
    if (const JsonNode value = fields.value(kResult); !value.isUndefined())
        result = value;
    // Having neither is allowed and decodes as a completion with no result and no error.
    if (result && *error)
        return std::unexpected(
            ProtocolError{QStringLiteral("The 'error' and 'result' properties are mutually exclusive.")});
    return BasicCompletion<JsonNode>{*id, result, *error};
}

Decoded<HubMessageView> readCancel(const JsonFields& fields) {
    auto id = requiredText(fields, kInvocationId);
    if (!id)
        return std::unexpected(id.error());
    return CancelInvocation{*id};
}

Decoded<HubMessageView> readClose(const JsonFields& fields) {
    auto error = optionalError(fields);
    if (!error)
        return std::unexpected(error.error());
    // allowReconnect falls back to false when the key is absent.
    return Close{*error, fields.value(kAllowReconnect).toBool(false)};
}

void putCall(QJsonObject& object, const QString& target, const QJsonArray& arguments,
             const QStringList& streamIds) {
    object.insert(kTarget, target);
    object.insert(kArguments, arguments);
    // Empty stream ids are left out, and an absent streamIds reads back as an empty list, so such
    // messages survive a round trip unchanged.
    if (!streamIds.isEmpty())
        object.insert(kStreamIds, QJsonArray::fromStringList(streamIds));
}

// The type is written as its protocol number, for example Completion as 3.
QJsonObject typed(MessageType type) {
    return QJsonObject{{kType, static_cast<int>(type)}};
}

} // namespace

Decoded<HubMessageView> MessageReader::read(QByteArrayView record) {
    const std::expected<JsonNode, QString> document = m_parser.parse(record);
    if (!document)
        return std::unexpected(ProtocolError{QStringLiteral("Error reading JSON: %1").arg(document.error())});
    if (!document->isObject())
        return std::unexpected(ProtocolError{QStringLiteral("Message is not a JSON object.")});
    const JsonFields fields(*document);
    const JsonNode type = fields.value(kType);
    // An absent or non-numeric type reads as NaN. NaN never equals its own trunc, so the check
    // below fails either way.
    const double number = type.toDouble(std::nan(""));
    // The type must be a whole number within int range: 1.5, "1" or a missing type all give the
    // missing type error.
    if (!type.isNumber() || std::trunc(number) != number || std::fabs(number) > INT_MAX)
        return std::unexpected(missing(kType));
    switch (static_cast<int>(number)) {
    case static_cast<int>(MessageType::Invocation):
        return readInvocation(fields);
    case static_cast<int>(MessageType::StreamItem):
        return readStreamItem(fields);
    case static_cast<int>(MessageType::Completion):
        return readCompletion(fields);
    case static_cast<int>(MessageType::StreamInvocation):
        return readStreamInvocation(fields);
    case static_cast<int>(MessageType::CancelInvocation):
        return readCancel(fields);
    case static_cast<int>(MessageType::Ping):
        return Ping{};
    case static_cast<int>(MessageType::Close):
        return readClose(fields);
    // Any other whole number, such as 8, is kept as UnknownMessage so the caller can ignore it
    // instead of closing.
    default:
        return UnknownMessage{static_cast<int>(number)};
    }
}

// The four JSON-carrying variants convert their nodes with toQt. Arguments become an array, and a
// present null result stays a present null. The other variants hold no nodes and are returned as
// they are.
HubMessage owned(const HubMessageView& message) {
    struct Owner {
        HubMessage operator()(const BasicInvocation<JsonNode>& m) const {
            return Invocation{m.invocationId, m.target, m.arguments.toQt().toArray(), m.streamIds};
        }
        HubMessage operator()(const BasicStreamItem<JsonNode>& m) const {
            return StreamItem{m.invocationId, m.item.toQt()};
        }
        HubMessage operator()(const BasicCompletion<JsonNode>& m) const {
            return Completion{m.invocationId, m.result ? std::optional(m.result->toQt()) : std::nullopt,
                              m.error};
        }
        HubMessage operator()(const BasicStreamInvocation<JsonNode>& m) const {
            return StreamInvocation{m.invocationId, m.target, m.arguments.toQt().toArray(), m.streamIds};
        }
        HubMessage operator()(const CancelInvocation& m) const { return m; }
        HubMessage operator()(const Ping& m) const { return m; }
        HubMessage operator()(const Close& m) const { return m; }
        HubMessage operator()(const UnknownMessage& m) const { return m; }
    };
    return std::visit(Owner{}, message);
}

Decoded<HubMessage> decodeMessage(QByteArrayView record) {
    MessageReader reader;
    // The view points into the reader's parser, so owned converts it before the reader goes out of
    // scope at return.
    const Decoded<HubMessageView> message = reader.read(record);
    if (!message)
        return std::unexpected(message.error());
    return owned(*message);
}

QJsonObject toJson(const HubMessage& message) {
    struct Writer {
        QJsonObject operator()(const Invocation& m) const {
            QJsonObject object = typed(MessageType::Invocation);
            // A missing id is left out, which readInvocation reads back as none.
            if (m.invocationId)
                object.insert(kInvocationId, *m.invocationId);
            putCall(object, m.target, m.arguments, m.streamIds);
            return object;
        }
        QJsonObject operator()(const StreamItem& m) const {
            QJsonObject object = typed(MessageType::StreamItem);
            object.insert(kInvocationId, m.invocationId);
            object.insert(kItem, m.item);
            return object;
        }
        QJsonObject operator()(const Completion& m) const {
            QJsonObject object = typed(MessageType::Completion);
            object.insert(kInvocationId, m.invocationId);
            // Result and error are each written only when present, so a completion with neither
            // carries only its type and id.
            if (m.result)
                object.insert(kResult, *m.result);
            if (m.error)
                object.insert(kError, *m.error);
            return object;
        }
        QJsonObject operator()(const StreamInvocation& m) const {
            QJsonObject object = typed(MessageType::StreamInvocation);
            object.insert(kInvocationId, m.invocationId);
            putCall(object, m.target, m.arguments, m.streamIds);
            return object;
        }
        QJsonObject operator()(const CancelInvocation& m) const {
            QJsonObject object = typed(MessageType::CancelInvocation);
            object.insert(kInvocationId, m.invocationId);
            return object;
        }
        QJsonObject operator()(const Ping&) const { return typed(MessageType::Ping); }
        QJsonObject operator()(const Close& m) const {
            QJsonObject object = typed(MessageType::Close);
            if (m.error)
                object.insert(kError, *m.error);
            // allowReconnect is written only when true; reading treats the absent key as false.
            if (m.allowReconnect)
                object.insert(kAllowReconnect, true);
            return object;
        }
        // An unknown message is written back with its type number alone.
        QJsonObject operator()(const UnknownMessage& m) const { return QJsonObject{{kType, m.type}}; }
    };
    return std::visit(Writer{}, message);
}

QByteArray encodeMessage(const HubMessage& message) {
    // The object goes out through encodeRecord, as the handshake records do.
    return encodeRecord(toJson(message));
}

} // namespace tarnwick::signalr
