// SPDX-License-Identifier: MIT
#include "host/DesktopApp.h"

#include "host/native/CredentialVault.h"

#include <QLocale>
#include <QQuickWindow>

namespace tarnwick {

DesktopApp::DesktopApp(HostConfig config, const QString& storageFile)
    : m_config(std::move(config))
    , m_storage(storageFile)
    , m_commands(makePlatformVault(m_config.productName), {m_config.productName, m_config.publisher})
    , m_updates(m_config.updater, *SemVer::parse(m_config.productVersion), platformInstaller())
    , m_environment{
          .settings = m_config.settings,
          .constants = m_config.constants,
          .storage = &m_storage,
          .bridge = &m_commands,
          .systemLanguage = QLocale::system().uiLanguages().value(0, QLocale::system().name()),
          .colorScheme = &m_colorScheme,
          .updates = &m_updates,
      }
    , m_windows(m_environment) {
}

QQuickWindow* DesktopApp::openMainWindow() {
    QQuickWindow* main = m_windows.createMain(m_config.productName);
    if (!main)
        return nullptr;
    main->show();
    main->requestActivate();
    return main;
}

} // namespace tarnwick
