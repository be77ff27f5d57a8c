// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace tarnwick {

/// Where a window's account session stands: unknown until the stored session is restored.
enum class SessionStatus { Initializing, Authenticated, Unauthenticated };

/// "initializing", "authenticated", "unauthenticated"
QString sessionStatusName(SessionStatus status);

} // namespace tarnwick
