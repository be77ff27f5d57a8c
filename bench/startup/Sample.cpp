// SPDX-License-Identifier: MIT
#include "Sample.h"

#include "host/DesktopApp.h"
#include "host/ViewProbe.h"

#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace tarnwick::bench {
namespace {

// Resident and proportional set sizes in KiB, as the kernel counts them; 0 where unknown.
std::pair<qint64, qint64> memoryKib() {
    // Finds a "Name:   1234 kB" line in a /proc file and returns the number. A file that cannot be
    // opened, or a missing line, gives 0.
    const auto field = [](const QString& file, const QString& name) -> qint64 {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            return 0;
        const QRegularExpression line(QStringLiteral("^%1:\\s+(\\d+) kB$").arg(name),
                                      QRegularExpression::MultilineOption);
        const auto match = line.match(QString::fromLatin1(in.readAll()));
        return match.hasMatch() ? match.captured(1).toLongLong() : 0;
    };
    // VmRSS comes from status. Pss comes from smaps_rollup, where the kernel has already summed it
    // over all mappings.
    return {field(QStringLiteral("/proc/self/status"), QStringLiteral("VmRSS")),
            field(QStringLiteral("/proc/self/smaps_rollup"), QStringLiteral("Pss"))};
}

QString withPath(QUrl url, const QString& path) {
    url.setPath(path);
    return url.toString();
}

} // namespace

int runSample(int argc, char* argv[], const QUrl& serviceOrigin, int idleMs) {
    QGuiApplication app(argc, argv);
    RawSettings raw = compiledSettings();
    raw.apiBaseUrl = withPath(serviceOrigin, QStringLiteral("/api/v1"));
    // The WebSocket URL is the service origin with its scheme switched to ws, on the same host and
    // port.
    QUrl ws = serviceOrigin;
    ws.setScheme(QStringLiteral("ws"));
    raw.wsUrl = withPath(ws, QStringLiteral("/ws"));
    auto config = buildHostConfigOnThread(raw);
    if (!config) {
        std::fprintf(stderr, "%s\n", qPrintable(config.error()));
        return 1;
    }
    // Set after the config is built, so update checks also go to the local service.
    config->updater.endpoint = withPath(serviceOrigin, QStringLiteral("/updates/latest.json"));

    // The temporary directory is removed when runSample returns. The storage file inside it does
    // not exist yet, so storage starts empty.
    const QTemporaryDir data;
    DesktopApp desktop(*config, data.filePath(QStringLiteral("local-storage.json")));
    QQuickWindow* main = desktop.openMainWindow();
    if (!main)
        return 1;

    // A frame counts once the room list was visible when its scene was synchronized.
    bool synced = false;
    bool reported = false;
    // Uses a direct connection because afterSynchronizing runs on the render thread while the GUI
    // thread is blocked, so the item tree can be read there. The flag is then checked in
    // frameSwapped.
    QObject::connect(
        main, &QQuickWindow::afterSynchronizing, main, [&] { synced = roomListFilled(main->contentItem()); },
        Qt::DirectConnection);
    QObject::connect(main, &QQuickWindow::frameSwapped, main, [&] {
        if (reported || !synced)
            return;
        reported = true;
        std::printf("first-frame\n");
        std::fflush(stdout);
        // Memory is read only after idleMs of idling. Quitting then returns from exec and ends the
        // child process.
        QTimer::singleShot(idleMs, &app, [&] {
            const auto [rss, pss] = memoryKib();
            std::printf("memory %lld %lld\n", rss, pss);
            std::fflush(stdout);
            QGuiApplication::quit();
        });
    });
    return QGuiApplication::exec();
}

} // namespace tarnwick::bench
