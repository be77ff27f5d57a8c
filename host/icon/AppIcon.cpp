// SPDX-License-Identifier: MIT
#include "host/icon/AppIcon.h"

#include <QGuiApplication>

namespace tarnwick {

// Each added file is one size of the same icon; QIcon picks the closest size when a window or
// taskbar draws it.
QIcon applicationIcon() {
    QIcon icon;
    for (const char* name : {"32x32.png", "128x128.png", "128x128@2x.png"})
        icon.addFile(QStringLiteral(":/tarnwick/icon/") + QLatin1StringView(name));
    return icon;
}

void installApplicationIcon() {
    QGuiApplication::setWindowIcon(applicationIcon());
}

} // namespace tarnwick
