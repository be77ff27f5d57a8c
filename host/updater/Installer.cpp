// SPDX-License-Identifier: MIT
#include "host/updater/Installer.h"

#include "host/updater/AppImageInstaller.h"
#include "host/updater/MsiInstaller.h"

namespace tarnwick {

// Chosen at compile time: MsiInstaller on Windows, and an AppImageInstaller reading $APPIMAGE on
// every other platform.
std::unique_ptr<Installer> platformInstaller() {
#ifdef Q_OS_WIN
    return std::make_unique<MsiInstaller>();
#else
    return std::make_unique<AppImageInstaller>();
#endif
}

} // namespace tarnwick
