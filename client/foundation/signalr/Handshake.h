// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/signalr/HubMessages.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace tarnwick::signalr {

/// What a client asks for first; only the JSON protocol, version 1, is spoken here.
struct HandshakeRequest {
    QString protocol = QStringLiteral("json");
    int version = 1;

    friend bool operator==(const HandshakeRequest&, const HandshakeRequest&) = default;
};

/// The server's answer: empty, or the reason it refused.
struct HandshakeResponse {
    std::optional<QString> error;

    friend bool operator==(const HandshakeResponse&, const HandshakeResponse&) = default;
};

/// The request as one terminated record.
QByteArray encodeHandshakeRequest(const HandshakeRequest& request = {});
/// Reads a client's request; a request this side cannot serve fails with the text the server
/// answers in its handshake error.
Decoded<HandshakeRequest> decodeHandshakeRequest(QByteArrayView record);

/// The answer as one terminated record.
QByteArray encodeHandshakeResponse(const HandshakeResponse& response = {});
/// Reads the server's answer. A refusal is a valid answer with its `error`; a record that is not a
/// handshake answer at all (not JSON, or already a hub message) is a protocol error.
Decoded<HandshakeResponse> decodeHandshakeResponse(QByteArrayView record);

/// How a client reports a refused handshake.
QString handshakeErrorText(const QString& serverError);

} // namespace tarnwick::signalr
