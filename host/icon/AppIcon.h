// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>

namespace tarnwick {

/// The product's icon at 32, 128 and 256 pixels, rendered from assets/icon/tarnwick.svg at build
/// time and compiled into the resources.
QIcon applicationIcon();

/// Gives every window of the application the product's icon; windows set none of their own.
void installApplicationIcon();

} // namespace tarnwick
