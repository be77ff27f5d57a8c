// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/window/EventBus.h"
#include "foundation/window/WindowOptions.h"

#include <QRect>
#include <expected>

namespace tarnwick {

/// A host answer: the value, or the host's failure text.
template <class T> using HostResult = std::expected<T, QString>;

/// A window's outer rectangle in physical pixels and its scale factor.
struct WindowGeometry {
    QRect outer;
    double scale = 1.0;
};

/// A monitor's rectangle in physical pixels and its scale factor.
struct MonitorGeometry {
    QRect area;
    double scale = 1.0;
};

enum class WindowControl { Minimize, Hide, ToggleMaximize, Close, StartDragging };

/// What the window service asks of the host that owns the native windows. The host implements
/// it; the interface keeps foundation free of the host.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    /// Creates the window, shown and focused, or fails with the host's text.
    virtual HostResult<void> create(const QString& label, const WindowOptions& options) = 0;
    /// Un-minimizes, shows and focuses the window; false when there is none.
    virtual HostResult<bool> bringForward(const QString& label) = 0;
    /// Closes the window at once without asking it; nothing when there is none.
    virtual HostResult<void> destroy(const QString& label) = 0;
    virtual HostResult<void> control(const QString& label, WindowControl control) = 0;
    virtual HostResult<bool> isMaximized(const QString& label) = 0;
    virtual HostResult<void> setTitle(const QString& label, const QString& title) = 0;
    virtual HostResult<void> setSize(const QString& label, QSize logicalSize) = 0;
    virtual HostResult<WindowGeometry> geometry(const QString& label) = 0;
    /// The monitor the window is on; none when the host cannot tell.
    virtual HostResult<std::optional<MonitorGeometry>> monitor(const QString& label) = 0;

    /// The process's event channel.
    virtual EventBus& events() = 0;
};

} // namespace tarnwick
