// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace tarnwick {

/// Facts about the product shown in the about dialog and used for storage keys.
struct AppConstants {
    QString name = QStringLiteral("Tarnwick");
    QString tagline = QStringLiteral("Audio and Video Chat Rooms");
    QString version; ///< the project version, filled in by the host
    QString publicWebUrl;
    QString supportEmail;
    QString storageNamespace = QStringLiteral("tarnwick");
};

} // namespace tarnwick
