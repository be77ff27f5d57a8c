// SPDX-License-Identifier: MIT
#pragma once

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

/// A call of a hub method; without an id no reply is wanted.
struct Invocation {
    std::optional<QString> invocationId;
    QString target;
    QJsonArray arguments;
    QStringList streamIds;

    friend bool operator==(const Invocation&, const Invocation&) = default;
};

struct StreamItem {
    QString invocationId;
    QJsonValue item;

    friend bool operator==(const StreamItem&, const StreamItem&) = default;
};

/// The reply to an invocation: a result (which may be null), an error text, or neither.
struct Completion {
    QString invocationId;
    std::optional<QJsonValue> result;
    std::optional<QString> error;

    friend bool operator==(const Completion&, const Completion&) = default;
};

struct StreamInvocation {
    QString invocationId;
    QString target;
    QJsonArray arguments;
    QStringList streamIds;

    friend bool operator==(const StreamInvocation&, const StreamInvocation&) = default;
};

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

/// Reads one record (without its separator). Unknown fields and `headers` are ignored.
Decoded<HubMessage> decodeMessage(QByteArrayView record);

/// The message as the JSON object that goes on the wire.
QJsonObject toJson(const HubMessage& message);
/// The message as one terminated record.
QByteArray encodeMessage(const HubMessage& message);

} // namespace tarnwick::signalr
