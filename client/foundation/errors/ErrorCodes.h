// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace tarnwick::codes {

// Codes the client makes itself; the service's codes arrive as text and are never listed here.

/// A desktop command was asked for outside the desktop host (kind native).
inline QString nativeUnavailable() {
    return QStringLiteral("NATIVE_UNAVAILABLE");
}
/// The room hub failed without a code of its own (kind websocket).
inline QString connectionLost() {
    return QStringLiteral("CONNECTION_LOST");
}
/// A room session's token ran out while its window was open.
inline QString tokenExpired() {
    return QStringLiteral("TOKEN_EXPIRED");
}
/// A desktop command failed (kind native): "IPC_" and the command's name in capitals.
inline QString ipcFailure(QStringView command) {
    return QStringLiteral("IPC_") + command.toString().toUpper();
}

} // namespace tarnwick::codes
