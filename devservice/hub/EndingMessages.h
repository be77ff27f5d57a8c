// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace tarnwick::devservice::hub {

/// The English text that goes with a session-ending code in the `Error` event.
QString endingMessage(const QString& code);

} // namespace tarnwick::devservice::hub
