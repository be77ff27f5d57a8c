// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/json/JsonNode.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <expected>
#include <optional>
#include <variant>

namespace tarnwick::signalr {

/// Message types of the hub protocol.
enum class MessageType {
    Invocation = 1,
    StreamItem = 2,
    Completion = 3,
    StreamInvocation = 4,
    CancelInvocation = 5,
    Ping = 6,
    Close = 7,
};

/// A record that breaks the protocol; the connection that receives one closes.
struct ProtocolError {
    QString message;

    friend bool operator==(const ProtocolError&, const ProtocolError&) = default;
};

template <class T> using Decoded = std::expected<T, ProtocolError>;

// The messages that carry JSON come in two forms: owned, with Qt's JSON values (to send, and to
// keep), and as read off the wire, with nodes into the parser that read them (see MessageReader).

/// A call of a hub method; without an id no reply is wanted.
template <class Json> struct BasicInvocation {
    std::optional<QString> invocationId;
    QString target;
    Json arguments;
    QStringList streamIds;

    friend bool operator==(const BasicInvocation&, const BasicInvocation&) = default;
};

template <class Json> struct BasicStreamItem {
    QString invocationId;
    Json item;

    friend bool operator==(const BasicStreamItem&, const BasicStreamItem&) = default;
};

/// The reply to an invocation: a result (which may be null), an error text, or neither.
template <class Json> struct BasicCompletion {
    QString invocationId;
    std::optional<Json> result;
    std::optional<QString> error;

    friend bool operator==(const BasicCompletion&, const BasicCompletion&) = default;
};

template <class Json> struct BasicStreamInvocation {
    QString invocationId;
    QString target;
    Json arguments;
    QStringList streamIds;

    friend bool operator==(const BasicStreamInvocation&, const BasicStreamInvocation&) = default;
};

using Invocation = BasicInvocation<QJsonArray>;
using StreamItem = BasicStreamItem<QJsonValue>;
using Completion = BasicCompletion<QJsonValue>;
using StreamInvocation = BasicStreamInvocation<QJsonArray>;

struct CancelInvocation {
    QString invocationId;

    friend bool operator==(const CancelInvocation&, const CancelInvocation&) = default;
};

struct Ping {
    friend bool operator==(const Ping&, const Ping&) = default;
};

/// The peer ends the connection, with an error text or none; it may invite a reconnection.
struct Close {
    std::optional<QString> error;
    bool allowReconnect = false;

    friend bool operator==(const Close&, const Close&) = default;
};

/// A type this side does not read (the stateful-reconnect Ack and Sequence, or anything newer):
/// the protocol says to ignore it rather than fail.
struct UnknownMessage {
    int type = 0;

    friend bool operator==(const UnknownMessage&, const UnknownMessage&) = default;
};

using HubMessage = std::variant<Invocation, StreamItem, Completion, StreamInvocation, CancelInvocation, Ping,
                                Close, UnknownMessage>;
/// A message as read: its JSON is valid until its reader reads the next record.
using HubMessageView =
    std::variant<BasicInvocation<JsonNode>, BasicStreamItem<JsonNode>, BasicCompletion<JsonNode>,
                 BasicStreamInvocation<JsonNode>, CancelInvocation, Ping, Close, UnknownMessage>;

/// Reads records with one parser kept from record to record, the JSON left in place for the
/// receiver to read what it needs. Unknown fields and `headers` are ignored.
class MessageReader {
public:
    /// One record without its separator.
    Decoded<HubMessageView> read(QByteArrayView record);

private:
    JsonParser m_parser;
};

/// The message with its JSON as Qt values, to keep.
HubMessage owned(const HubMessageView& message);

/// Reads one record into a message to keep (a reader of its own; MessageReader for a stream).
Decoded<HubMessage> decodeMessage(QByteArrayView record);

/// The message as the JSON object that goes on the wire.
QJsonObject toJson(const HubMessage& message);
/// The message as one terminated record.
QByteArray encodeMessage(const HubMessage& message);

} // namespace tarnwick::signalr
