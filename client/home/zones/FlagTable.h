// SPDX-License-Identifier: MIT
#pragma once

#include <QStringView>
#include <QUrl>

namespace tarnwick {

/// Whether a square flag is compiled in for the lower-case code ("sa", "gb-sct", "arab").
bool hasFlag(QStringView code);
/// The compiled-in flag of the code, for an Image; check hasFlag first.
QUrl flagUrl(QStringView code);

} // namespace tarnwick
