// SPDX-License-Identifier: MIT
// Renders the program's windows to PNG files, in both languages and both themes, for review.
#include "HostConfig.h"
#include "WindowHost.h"

#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

using namespace tarnwick;

namespace {

struct Variant {
    Language language;
    bool dark;
};

QString variantName(const Variant& variant) {
    return languageCode(variant.language) +
           (variant.dark ? QStringLiteral("-dark") : QStringLiteral("-light"));
}

// Waits for the window's first frame, so the grab shows what a user would see.
void waitForFrame(QQuickWindow& window) {
    QEventLoop loop;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    loop.exec();
}

bool shoot(const HostConfig& config, const Variant& variant, const QDir& out) {
    QTemporaryDir dataDir;
    LocalStorage storage(dataDir.filePath(QStringLiteral("local-storage.json")));
    const QString theme = variant.dark ? QStringLiteral("dark") : QStringLiteral("light");
    if (!storage.setItem(QStringLiteral("tarnwick.ui:ui"),
                         QStringLiteral(R"({"state":{"theme":"%1"},"version":1})").arg(theme)))
        return false;
    const AppEnvironment environment{.settings = config.settings,
                                     .constants = config.constants,
                                     .storage = &storage,
                                     .bridge = nullptr,
                                     .systemLanguage = languageCode(variant.language),
                                     .colorScheme = nullptr};
    WindowHost windows(environment);
    QQuickWindow* main =
        windows.create(QStringLiteral("main"), QStringLiteral("/"),
                       QUrl(QStringLiteral("qrc:/qt/qml/Tarnwick/Shell/qml/MainWindow.qml")));
    if (!main)
        return false;
    main->show();
    waitForFrame(*main);
    const QString path = out.filePath(QStringLiteral("main-%1.png").arg(variantName(variant)));
    const bool saved = main->grabWindow().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(path));
    return saved;
}

} // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tarnwick-screenshots OUTDIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const auto config = buildHostConfig(compiledSettings());
    if (!config) {
        std::fprintf(stderr, "%s\n", qPrintable(config.error()));
        return 1;
    }
    bool ok = true;
    for (const Language language : {Language::En, Language::Ar}) {
        for (const bool dark : {false, true})
            ok = shoot(*config, {language, dark}, out) && ok;
    }
    return ok ? 0 : 1;
}
