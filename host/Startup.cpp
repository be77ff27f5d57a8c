// SPDX-License-Identifier: MIT
#include "host/Startup.h"

#include "Version.h"
#include "foundation/logging/Logger.h"
#include "host/DesktopApp.h"
#include "host/icon/AppIcon.h"

#include <QGuiApplication>
#include <cstdio>

namespace tarnwick {
namespace {

// Writes one line to stderr, converting the message with qPrintable.
void fatal(const QString& message) {
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

int runDesktop(int& argc, char** argv, const RawSettings& compiled) {
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QGuiApplication::setOrganizationName(QStringLiteral("Tarnwick"));
    QGuiApplication::setApplicationVersion(QStringLiteral(TARNWICK_VERSION));
    installApplicationIcon();

    auto config = buildHostConfigOnThread(compiled);
    // A refused configuration returns kConfigFailedExitCode before any storage or window is
    // opened.
    if (!config) {
        fatal(QStringLiteral("Tarnwick could not start: its built-in configuration is invalid.\n") +
              config.error());
        return kConfigFailedExitCode;
    }
    // Set before DesktopApp is built, so logging during its construction already uses the
    // configured threshold.
    logging::setThreshold(config->settings.logThreshold());

    // desktop lives until exec returns, so its windows and services last the whole event loop.
    DesktopApp desktop(std::move(*config), LocalStorage::defaultFilePath());
    if (!desktop.openMainWindow()) {
        fatal(QStringLiteral("error while running Tarnwick"));
        return 1;
    }
    const int code = QGuiApplication::exec();
    // A nonzero code from the event loop is reported with the same message as a failed main
    // window.
    if (code != 0)
        fatal(QStringLiteral("error while running Tarnwick"));
    return code;
}

} // namespace tarnwick
