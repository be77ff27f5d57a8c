// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/errors/AppError.h"
#include "foundation/signalr/HubMessages.h"

#include <optional>

namespace tarnwick {

/// A failure of the hub connection (kind websocket). The message is the failure's own text as it
/// stands, the server's words included, so that the caller can read a "HubException: CODE" ending.
AppError hubFailure(const QString& text, std::optional<int> status = std::nullopt);
/// A record that broke the protocol.
AppError hubFailure(const signalr::ProtocolError& error);

// The texts the connection fails with, where it has its own words.
namespace hubtext {
QString notConnected();                         ///< invoking while not connected
QString invocationCanceled();                   ///< a pending invocation when the connection goes
QString serverTimeout();                        ///< nothing heard from the server in time
QString handshakeTimeout();                     ///< no handshake answer in time
QString stoppedDuringStart();                   ///< stop() before the first start finished
QString closedDuringStart();                    ///< the transport ended before the handshake answer
QString noResult();                             ///< the answer to a server call this client does not serve
QString closeError(const QString& serverError); ///< a Close message with an error
} // namespace hubtext

} // namespace tarnwick
