// SPDX-License-Identifier: MIT
#pragma once

#include "devservice/domain/Membership.h"

namespace tarnwick::devservice::access {

/// The caller is staff of the room (admin and above); guests hear GUEST_NOT_ALLOWED.
Result<void> moderator(const Caller& caller);
/// The caller is a moderator holding the permission.
Result<void> holds(const Caller& caller, const QString& permission);
/// The caller's own account rank is master or root (staff always pass).
Result<void> masterOrAbove(const Caller& caller);
/// The caller may change the room's settings: the permission, and for masters the room's consent.
Result<void> changeSettings(const Caller& caller);

} // namespace tarnwick::devservice::access
