// SPDX-License-Identifier: MIT
#include "host/DesktopApp.h"

#include "host/native/CredentialVault.h"

#include <QGuiApplication>
#include <QLocale>
#include <QQuickWindow>
#include <QTextLayout>
#include <QThread>

namespace tarnwick {
namespace {

// Reading the system's fonts and finding the fallbacks for the splash's two scripts take several
// milliseconds; a thread of their own does it while this one reads storage and builds the engine.
std::unique_ptr<QThread> warmUpFonts() {
    std::unique_ptr<QThread> thread(QThread::create([] {
        QTextLayout layout(QStringLiteral("Tarnwick \u062A\u0627\u0631\u0646\u0648\u064A\u0643"),
                           QGuiApplication::font());
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
    }));
    thread->start();
    return thread;
}

} // namespace

DesktopApp::DesktopApp(HostConfig config, const QString& storageFile)
    : m_fontWarmUp(warmUpFonts())
    , m_config(std::move(config))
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

DesktopApp::~DesktopApp() {
    m_fontWarmUp->wait();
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
