// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <expected>
#include <optional>

namespace tarnwick::devservice::hub {

/// Ends every record of the JSON hub protocol.
inline constexpr char kRecordSeparator = '\x1e';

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

/// Collects incoming text and hands out whole records; a record may arrive in pieces and one
/// piece may hold several records.
class RecordReader {
public:
    explicit RecordReader(qsizetype maxPending = 1024 * 1024)
        : m_max(maxPending) {}

    void append(QByteArrayView data) { m_pending.append(data); }
    /// The next whole record without its separator, or nothing until more arrives.
    std::optional<QByteArray> next();
    /// True when an unfinished record has grown beyond the limit.
    bool overflowed() const { return m_pending.size() > m_max; }

private:
    QByteArray m_pending;
    qsizetype m_max;
};

/// One record, JSON-encoded and terminated.
QByteArray record(const QJsonObject& message);

/// The handshake request: protocol and version, or the text of the handshake error to answer.
std::expected<void, QString> readHandshake(const QByteArray& record);

/// A parsed hub message: its type and fields. A record that is not a JSON object with a
/// numeric `type` is a protocol error described by the text.
struct Message {
    int type = 0;
    QJsonObject fields;
};
std::expected<Message, QString> readMessage(const QByteArray& record);

QJsonObject invocation(const QString& target, const QJsonArray& arguments);
QJsonObject completion(const QString& invocationId, const QJsonValue& result);
QJsonObject completionWithoutResult(const QString& invocationId);
QJsonObject completionError(const QString& invocationId, const QString& error);
QJsonObject ping();
QJsonObject closeMessage(const std::optional<QString>& error, bool allowReconnect);

/// The text a failed invocation carries: the clients read the code from its end.
QString invocationErrorText(const QString& method, const QString& code);

} // namespace tarnwick::devservice::hub
