// SPDX-License-Identifier: MIT
#include "updater/Installer.h"

#include "updater/AppImageInstaller.h"
#include "updater/MsiInstaller.h"

namespace tarnwick {

std::unique_ptr<Installer> platformInstaller() {
#ifdef Q_OS_WIN
    return std::make_unique<MsiInstaller>();
#else
    return std::make_unique<AppImageInstaller>();
#endif
}

} // namespace tarnwick
