// SPDX-License-Identifier: MIT
#include "HostConfig.h"
#include "WindowHost.h"
#include "logging/Logger.h"
#include "native/CredentialVault.h"
#include "native/NativeCommands.h"
#include "storage/LocalStorage.h"
#include "updater/HostUpdateService.h"

#include <QGuiApplication>
#include <QLocale>
#include <cstdio>
#include <cstring>

using namespace tarnwick;

namespace {

constexpr int kConfigFailedExitCode = 101;

void fatal(const QString& message) {
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("Tarnwick 0.3.0\n");
        return 0;
    }

    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QGuiApplication::setOrganizationName(QStringLiteral("Tarnwick"));
    QGuiApplication::setApplicationVersion(QStringLiteral("0.3.0"));

    auto config = buildHostConfigOnThread(compiledSettings());
    if (!config) {
        fatal(QStringLiteral("Tarnwick could not start: its built-in configuration is invalid.\n") +
              config.error());
        return kConfigFailedExitCode;
    }
    logging::setThreshold(config->settings.logThreshold());

    LocalStorage storage(LocalStorage::defaultFilePath());
    const PaletteColorScheme colorScheme;
    NativeCommands commands(makePlatformVault(config->productName), {config->productName, config->publisher});
    HostUpdateService updates(config->updater, *SemVer::parse(config->productVersion), platformInstaller());
    const AppEnvironment environment{
        .settings = config->settings,
        .constants = config->constants,
        .storage = &storage,
        .bridge = &commands,
        .systemLanguage = QLocale::system().uiLanguages().value(0, QLocale::system().name()),
        .colorScheme = &colorScheme,
        .updates = &updates,
    };
    WindowHost windows(environment);

    QQuickWindow* main =
        windows.create(config->mainWindow.label, QStringLiteral("/"),
                       QUrl(QStringLiteral("qrc:/qt/qml/Tarnwick/Shell/qml/MainWindow.qml")));
    if (!main) {
        fatal(QStringLiteral("error while running Tarnwick"));
        return 1;
    }
    // Set-up step: the window was created hidden; centre it and show it.
    centreOnScreen(*main);
    main->show();
    main->requestActivate();

    const int code = QGuiApplication::exec();
    if (code != 0)
        fatal(QStringLiteral("error while running Tarnwick"));
    return code;
}
