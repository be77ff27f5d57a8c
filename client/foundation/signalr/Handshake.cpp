// SPDX-License-Identifier: MIT
#include "foundation/signalr/Handshake.h"

#include "foundation/signalr/HubRecords.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace tarnwick::signalr {
namespace {

// Encodes and decodes the two handshake records that open a hub connection: a request naming the
// protocol and version, and a response that is empty or carries the server's error text. Both
// decoders first go through readObject, which parses one record, insists on a JSON object and
// reports failures under the record's name. The request side accepts only the JSON protocol at
// version 1. The response side tells a refusal, which decodes successfully with its error, from a
// record that is not a handshake answer.
Decoded<QJsonObject> readObject(QByteArrayView record, const QString& what) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(record.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError)
        return std::unexpected(
            ProtocolError{QStringLiteral("%1 could not be read: %2").arg(what, error.errorString())});
    if (!document.isObject())
        return std::unexpected(
            ProtocolError{QStringLiteral("%1 could not be read: not an object").arg(what)});
    return document.object();
}

} // namespace

QByteArray encodeHandshakeRequest(const HandshakeRequest& request) {
    return encodeRecord(QJsonObject{{QStringLiteral("protocol"), request.protocol},
                                    {QStringLiteral("version"), request.version}});
}

Decoded<HandshakeRequest> decodeHandshakeRequest(QByteArrayView record) {
    const auto object = readObject(record, QStringLiteral("Handshake request"));
    if (!object)
        return std::unexpected(object.error());
    const QJsonValue protocol = object->value(QStringLiteral("protocol"));
    const QJsonValue version = object->value(QStringLiteral("version"));
    // Types are checked before values, so a version given as the string "1" fails here, not at the
    // version check.
    if (!protocol.isString() || !version.isDouble())
        return std::unexpected(
            ProtocolError{QStringLiteral("Handshake request must name a protocol and a version.")});
    if (protocol.toString() != QLatin1String("json"))
        return std::unexpected(
            ProtocolError{QStringLiteral("The protocol '%1' is not supported.").arg(protocol.toString())});
    // JSON numbers are doubles, so 1.0 is accepted and 2 is refused with the server's message.
    if (const double number = version.toDouble(); number != 1)
        return std::unexpected(ProtocolError{
            QStringLiteral("The server does not support version %1 of the 'json' protocol.").arg(number)});
    // Only json at version 1 gets this far, so the defaults equal what was read.
    return HandshakeRequest{};
}

QByteArray encodeHandshakeResponse(const HandshakeResponse& response) {
    QJsonObject object;
    // A success answer is the empty object {}; the error key is written only for a refusal.
    if (response.error)
        object.insert(QStringLiteral("error"), *response.error);
    return encodeRecord(object);
}

Decoded<HandshakeResponse> decodeHandshakeResponse(QByteArrayView record) {
    const auto object = readObject(record, QStringLiteral("Handshake response"));
    if (!object)
        return std::unexpected(object.error());
    // A hub message where the answer belongs means the server skipped the handshake.
    if (object->contains(QStringLiteral("type")))
        return std::unexpected(
            ProtocolError{QStringLiteral("Expected a handshake response from the server.")});
    const QJsonValue error = object->value(QStringLiteral("error"));
    // An absent or null error both mean the server accepted the handshake.
    if (error.isUndefined() || error.isNull())
        return HandshakeResponse{};
    if (!error.isString())
        return std::unexpected(ProtocolError{QStringLiteral("Expected 'error' to be a string.")});
    return HandshakeResponse{error.toString()};
}

QString handshakeErrorText(const QString& serverError) {
    return QStringLiteral("Server returned handshake error: %1").arg(serverError);
}

} // namespace tarnwick::signalr
