// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/window/WindowSystem.h"

#include <QPoint>
#include <optional>

namespace tarnwick {

/// Where a window `width` logical pixels wide goes beside `beside`: `gap` to its right when it
/// fits before the monitor's right edge (no monitor: always), otherwise `gap` to its left. Tops
/// line up; the result is not clamped to the screen.
QPoint placeBeside(const WindowGeometry& beside, const std::optional<MonitorGeometry>& monitor, int width,
                   int gap);

} // namespace tarnwick
