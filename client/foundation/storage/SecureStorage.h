// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/storage/KeyValueAdapter.h"

namespace tarnwick {

/// Where the account refresh token is kept. The desktop program has no vault commands for it yet,
/// so it stays in memory; only development builds without the desktop host keep it in local storage.
struct SecureStorage {
    KeyValueAdapter store;
    bool isSecure = false;

    static SecureStorage choose(bool isDesktop, bool development, LocalStorage* storage,
                                StorageWriter writer);
};

} // namespace tarnwick
