// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace tarnwick {

/// The operating system family the host runs on: "windows" or "linux".
inline QString osFamily() {
#ifdef Q_OS_WIN
    return QStringLiteral("windows");
#else
    return QStringLiteral("linux");
#endif
}

} // namespace tarnwick
