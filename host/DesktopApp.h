// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/storage/LocalStorage.h"
#include "foundation/theme/ThemeSync.h"
#include "host/HostConfig.h"
#include "host/WindowHost.h"
#include "host/native/NativeCommands.h"
#include "host/updater/HostUpdateService.h"

#include <memory>

class QQuickWindow;
class QThread;

namespace tarnwick {

/// The running program: the services every window shares and the main window. Built from a host
/// configuration and a storage file, so the benchmark can point it at its own service and data.
class DesktopApp {
public:
    DesktopApp(HostConfig config, const QString& storageFile);
    ~DesktopApp();

    /// Creates the main window at "/", then centres, shows and activates it; null when its
    /// interface could not be loaded.
    QQuickWindow* openMainWindow();

private:
    std::unique_ptr<QThread> m_fontWarmUp; ///< first, so it starts before anything else
    HostConfig m_config;
    LocalStorage m_storage;
    const PaletteColorScheme m_colorScheme;
    NativeCommands m_commands;
    HostUpdateService m_updates;
    AppEnvironment m_environment;
    WindowHost m_windows;
};

} // namespace tarnwick
