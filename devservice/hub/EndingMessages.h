// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace tarnwick::devservice::hub {

/// The English text that goes with a session-ending code in the `Error` event.
QString endingMessage(const QString& code);
/// Whether the code is one the service ends sessions with.
bool isEndingCode(const QString& code);

} // namespace tarnwick::devservice::hub
