// SPDX-License-Identifier: MIT
#include "devservice/hub/HubProtocol.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <cmath>

namespace tarnwick::devservice::hub {

// A record ends at the first separator, and the record and separator are removed. A partial record
// stays pending and gives nullopt.
std::optional<QByteArray> RecordReader::next() {
    const qsizetype end = m_pending.indexOf(kRecordSeparator);
    if (end < 0)
        return std::nullopt;
    QByteArray one = m_pending.left(end);
    m_pending.remove(0, end + 1);
    return one;
}

// Compact JSON followed by the separator.
QByteArray record(const QJsonObject& message) {
    return QJsonDocument(message).toJson(QJsonDocument::Compact) + kRecordSeparator;
}

// The request must be an object with a string protocol equal to "json" and a numeric version. Each
// failure gets its own message.
std::expected<void, QString> readHandshake(const QByteArray& record) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(record, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::unexpected(QStringLiteral("Handshake request could not be read: %1")
                                   .arg(error.error != QJsonParseError::NoError
                                            ? error.errorString()
                                            : QStringLiteral("not an object")));
    const QJsonObject handshake = document.object();
    const QJsonValue protocol = handshake.value(QStringLiteral("protocol"));
    const QJsonValue version = handshake.value(QStringLiteral("version"));
    if (!protocol.isString() || !version.isDouble())
        return std::unexpected(QStringLiteral("Handshake request must name a protocol and a version."));
    if (protocol.toString() != QLatin1String("json"))
        return std::unexpected(
            QStringLiteral("The protocol '%1' is not supported.").arg(protocol.toString()));
    const double number = version.toDouble();
    // A version of 1.0 compares equal to 1 and passes; 2 gets the "does not support version" text.
    if (number != 1)
        return std::unexpected(
            QStringLiteral("The server does not support version %1 of the 'json' protocol.").arg(number));
    return {};
}

std::expected<Message, QString> readMessage(const QByteArray& record) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(record, &error);
    if (error.error != QJsonParseError::NoError)
        return std::unexpected(QStringLiteral("Error reading JSON: %1").arg(error.errorString()));
    if (!document.isObject())
        return std::unexpected(QStringLiteral("Message is not a JSON object."));
    const QJsonObject fields = document.object();
    const QJsonValue type = fields.value(QStringLiteral("type"));
    // The type must be an integral number from 0 to 1000. Values such as 1.5, -1 or a string are
    // all reported as a missing 'type'.
    const double number = type.toDouble(std::nan(""));
    if (!type.isDouble() || std::trunc(number) != number || number < 0 || number > 1000)
        return std::unexpected(QStringLiteral("Missing required property 'type'."));
    return Message{static_cast<int>(number), fields};
}

QJsonObject invocation(const QString& target, const QJsonArray& arguments) {
    return QJsonObject{{QStringLiteral("type"), static_cast<int>(MessageType::Invocation)},
                       {QStringLiteral("target"), target},
                       {QStringLiteral("arguments"), arguments}};
}

QJsonObject completion(const QString& invocationId, const QJsonValue& result) {
    return QJsonObject{{QStringLiteral("type"), static_cast<int>(MessageType::Completion)},
                       {QStringLiteral("invocationId"), invocationId},
                       {QStringLiteral("result"), result}};
}

// Completion with neither result nor error, for methods that return nothing.
QJsonObject completionWithoutResult(const QString& invocationId) {
    return QJsonObject{{QStringLiteral("type"), static_cast<int>(MessageType::Completion)},
                       {QStringLiteral("invocationId"), invocationId}};
}

QJsonObject completionError(const QString& invocationId, const QString& error) {
    return QJsonObject{{QStringLiteral("type"), static_cast<int>(MessageType::Completion)},
                       {QStringLiteral("invocationId"), invocationId},
                       {QStringLiteral("error"), error}};
}

QJsonObject ping() {
    return QJsonObject{{QStringLiteral("type"), static_cast<int>(MessageType::Ping)}};
}

// error and allowReconnect are added only when set, so a false allowReconnect is left out of the
// message.
QJsonObject closeMessage(const std::optional<QString>& error, bool allowReconnect) {
    QJsonObject message{{QStringLiteral("type"), static_cast<int>(MessageType::Close)}};
    if (error)
        message.insert(QStringLiteral("error"), *error);
    if (allowReconnect)
        message.insert(QStringLiteral("allowReconnect"), true);
    return message;
}

// Error text that puts the method name and the code into one message.
QString invocationErrorText(const QString& method, const QString& code) {
    return QStringLiteral("An unexpected error occurred invoking '%1' on the server. HubException: %2")
        .arg(method, code);
}

} // namespace tarnwick::devservice::hub
