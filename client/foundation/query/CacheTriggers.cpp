// SPDX-License-Identifier: MIT
#include "foundation/query/CacheTriggers.h"

#include "foundation/query/QueryCache.h"

#include <QNetworkInformation>
#include <QWindow>

namespace tarnwick {
namespace {

// "Local" and "Site" still reach the service on many networks; only a known loss counts.
bool isOnline(QNetworkInformation::Reachability reachability) {
    // Unknown also counts as online, so a backend that cannot tell does not stop fetching.
    return reachability != QNetworkInformation::Reachability::Disconnected;
}

bool isOnScreen(QWindow::Visibility visibility) {
    // Every other state, such as windowed, maximized or full screen, counts as on screen.
    return visibility != QWindow::Hidden && visibility != QWindow::Minimized;
}

} // namespace

void followNetwork(QueryCache& cache) {
    // A backend is loaded only if none is loaded yet; if loading fails, the instance stays null
    // and the cache is left as it was.
    if (!QNetworkInformation::instance())
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    const QNetworkInformation* information = QNetworkInformation::instance();
    if (!information)
        return;
    // The current state is pushed first because the signal only reports later changes.
    cache.setNetworkOnline(isOnline(information->reachability()));
    // With the cache as the context object, the connection ends when the cache is destroyed, so
    // the captured reference is never used after that.
    QObject::connect(information, &QNetworkInformation::reachabilityChanged, &cache,
                     [&cache](QNetworkInformation::Reachability reachability) {
                         cache.setNetworkOnline(isOnline(reachability));
                     });
}

void followWindow(QueryCache& cache, const QWindow& window) {
    // As for the network, the current visibility goes in before any change is reported.
    cache.setWindowVisible(isOnScreen(window.visibility()));
    QObject::connect(&window, &QWindow::visibilityChanged, &cache, [&cache](QWindow::Visibility visibility) {
        cache.setWindowVisible(isOnScreen(visibility));
    });
}

} // namespace tarnwick
