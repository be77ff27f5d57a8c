// SPDX-License-Identifier: MIT
#include "foundation/hub/HubFailure.h"

namespace tarnwick {

// The text becomes both the message and the cause, unchanged; the status stays empty unless a
// caller passes one, so a long poll answered with 503 yields status 503 while a network or
// protocol failure carries none.
AppError hubFailure(const QString& text, std::optional<int> status) {
    AppError error = AppError::make(ErrorKind::Websocket, text);
    error.status = status;
    error.cause = text;
    return error;
}

// Only the protocol error's message is kept; it gets no HTTP status.
AppError hubFailure(const signalr::ProtocolError& error) {
    return hubFailure(error.message);
}

// The official clients' own texts, so that logs and failures read the same whichever client a
// server's operator knows.
namespace hubtext {

QString notConnected() {
    return QStringLiteral("Cannot send data if the connection is not in the 'Connected' State.");
}
QString invocationCanceled() {
    return QStringLiteral("Invocation canceled due to the underlying connection being closed.");
}
QString serverTimeout() {
    return QStringLiteral("Server timeout elapsed without receiving a message from the server.");
}
QString handshakeTimeout() {
    return QStringLiteral("The server did not answer the handshake in time.");
}
QString stoppedDuringStart() {
    return QStringLiteral("The connection was stopped during negotiation.");
}
QString closedDuringStart() {
    return QStringLiteral("The connection was closed before the hub handshake could complete.");
}
QString noResult() {
    return QStringLiteral("Client didn't provide a result.");
}
// The server's words follow the colon as they stand, so an error ending in "HubException: CODE"
// still ends that way in the failure's message.
QString closeError(const QString& serverError) {
    return QStringLiteral("Server returned an error on close: %1").arg(serverError);
}

} // namespace hubtext
} // namespace tarnwick
