// SPDX-License-Identifier: MIT
#include "foundation/signalr/HubMessages.h"

#include "foundation/signalr/HubRecords.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <climits>
#include <cmath>

namespace tarnwick::signalr {
namespace {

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

Decoded<QString> requiredText(const QJsonObject& fields, const QString& property) {
    const QJsonValue value = fields.value(property);
    if (value.isUndefined())
        return std::unexpected(missing(property));
    if (!value.isString() || value.toString().isEmpty())
        return std::unexpected(notText(property));
    return value.toString();
}

Decoded<std::optional<QString>> optionalText(const QJsonObject& fields, const QString& property) {
    if (!fields.contains(property))
        return std::nullopt;
    return requiredText(fields, property);
}

// An error text may be null where the sender had none to give.
Decoded<std::optional<QString>> optionalError(const QJsonObject& fields) {
    const QJsonValue value = fields.value(kError);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        return std::unexpected(ProtocolError{QStringLiteral("Expected 'error' to be a string.")});
    return value.toString();
}

struct Call {
    QString target;
    QJsonArray arguments;
    QStringList streamIds;
};

Decoded<Call> readCall(const QJsonObject& fields) {
    auto target = requiredText(fields, kTarget);
    if (!target)
        return std::unexpected(target.error());
    const QJsonValue arguments = fields.value(kArguments);
    if (arguments.isUndefined())
        return std::unexpected(missing(kArguments));
    if (!arguments.isArray())
        return std::unexpected(ProtocolError{QStringLiteral("Expected 'arguments' to be an array.")});
    QStringList streamIds;
    if (fields.contains(kStreamIds)) {
        const QJsonValue ids = fields.value(kStreamIds);
        const ProtocolError wrong{QStringLiteral("Expected 'streamIds' to be an array of strings.")};
        if (!ids.isArray())
            return std::unexpected(wrong);
        for (const QJsonValue& id : ids.toArray()) {
            if (!id.isString())
                return std::unexpected(wrong);
            streamIds << id.toString();
        }
    }
    return Call{*target, arguments.toArray(), streamIds};
}

Decoded<HubMessage> readInvocation(const QJsonObject& fields) {
    auto id = optionalText(fields, kInvocationId);
    if (!id)
        return std::unexpected(id.error());
    auto call = readCall(fields);
    if (!call)
        return std::unexpected(call.error());
    return Invocation{*id, call->target, call->arguments, call->streamIds};
}

Decoded<HubMessage> readStreamInvocation(const QJsonObject& fields) {
    auto id = requiredText(fields, kInvocationId);
    if (!id)
        return std::unexpected(id.error());
    auto call = readCall(fields);
    if (!call)
        return std::unexpected(call.error());
    return StreamInvocation{*id, call->target, call->arguments, call->streamIds};
}

Decoded<HubMessage> readStreamItem(const QJsonObject& fields) {
    auto id = requiredText(fields, kInvocationId);
    if (!id)
        return std::unexpected(id.error());
    if (!fields.contains(kItem))
        return std::unexpected(missing(kItem));
    return StreamItem{*id, fields.value(kItem)};
}

Decoded<HubMessage> readCompletion(const QJsonObject& fields) {
    auto id = requiredText(fields, kInvocationId);
    if (!id)
        return std::unexpected(id.error());
    auto error = optionalError(fields);
    if (!error)
        return std::unexpected(error.error());
    // A present result counts even when it is null: that is a method returning null.
    std::optional<QJsonValue> result;
    if (fields.contains(kResult))
        result = fields.value(kResult);
    if (result && *error)
        return std::unexpected(
            ProtocolError{QStringLiteral("The 'error' and 'result' properties are mutually exclusive.")});
    return Completion{*id, result, *error};
}

Decoded<HubMessage> readCancel(const QJsonObject& fields) {
    auto id = requiredText(fields, kInvocationId);
    if (!id)
        return std::unexpected(id.error());
    return CancelInvocation{*id};
}

Decoded<HubMessage> readClose(const QJsonObject& fields) {
    auto error = optionalError(fields);
    if (!error)
        return std::unexpected(error.error());
    return Close{*error, fields.value(kAllowReconnect).toBool(false)};
}

void putCall(QJsonObject& object, const QString& target, const QJsonArray& arguments,
             const QStringList& streamIds) {
    object.insert(kTarget, target);
    object.insert(kArguments, arguments);
    if (!streamIds.isEmpty())
        object.insert(kStreamIds, QJsonArray::fromStringList(streamIds));
}

QJsonObject typed(MessageType type) {
    return QJsonObject{{kType, static_cast<int>(type)}};
}

} // namespace

Decoded<HubMessage> decodeMessage(QByteArrayView record) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(record.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError)
        return std::unexpected(
            ProtocolError{QStringLiteral("Error reading JSON: %1").arg(error.errorString())});
    if (!document.isObject())
        return std::unexpected(ProtocolError{QStringLiteral("Message is not a JSON object.")});
    const QJsonObject fields = document.object();
    const QJsonValue type = fields.value(kType);
    const double number = type.toDouble(std::nan(""));
    if (!type.isDouble() || std::trunc(number) != number || std::fabs(number) > INT_MAX)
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
    default:
        return UnknownMessage{static_cast<int>(number)};
    }
}

QJsonObject toJson(const HubMessage& message) {
    struct Writer {
        QJsonObject operator()(const Invocation& m) const {
            QJsonObject object = typed(MessageType::Invocation);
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
            if (m.allowReconnect)
                object.insert(kAllowReconnect, true);
            return object;
        }
        QJsonObject operator()(const UnknownMessage& m) const { return QJsonObject{{kType, m.type}}; }
    };
    return std::visit(Writer{}, message);
}

QByteArray encodeMessage(const HubMessage& message) {
    return encodeRecord(toJson(message));
}

} // namespace tarnwick::signalr
