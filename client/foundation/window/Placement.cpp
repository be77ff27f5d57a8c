// SPDX-License-Identifier: MIT
#include "foundation/window/Placement.h"

#include <cmath>
#include <limits>

namespace tarnwick {
namespace {

// Halves go up, so a half pixel never moves a window left of where it would round to.
int nearest(double value) {
    return static_cast<int>(std::floor(value + 0.5));
}

} // namespace

QPoint placeBeside(const WindowGeometry& beside, const std::optional<MonitorGeometry>& monitor, int width,
                   int gap) {
    const double left = beside.outer.x() / beside.scale;
    const double right = (beside.outer.x() + beside.outer.width()) / beside.scale;
    const double top = beside.outer.y() / beside.scale;
    const double monitorRight = monitor ? (monitor->area.x() + monitor->area.width()) / monitor->scale
                                        : std::numeric_limits<double>::infinity();
    const double x = right + gap + width <= monitorRight ? right + gap : left - gap - width;
    return QPoint(nearest(x), nearest(top));
}

} // namespace tarnwick
