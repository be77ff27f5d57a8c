// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/window/WindowSystem.h"

#include <QHash>
#include <QStringList>

namespace tarnwick::test {

/// Windows as a table of labels, with the real event channel between them. Records what the
/// service asked for; `failure`, when set, makes every window operation fail with that text.
class FakeWindowSystem : public WindowSystem {
public:
    // One row of the table. `create` fills in only the options, so geometry stays empty, monitor
    // stays none and maximized stays false; nothing in this class changes those three later, so a
    // test writes them straight into `windows`.
    struct Window {
        WindowOptions options;
        WindowGeometry geometry;
        std::optional<MonitorGeometry> monitor;
        bool maximized = false;
    };

    // Keyed by label. For an unknown label, `isMaximized`, `geometry` and `monitor` answer with
    // default values through `value()`, while `setTitle` and `setSize` add a default row through
    // `operator[]`.
    QHash<QString, Window> windows;
    QStringList calls; ///< "create room-x", "control room-x close", "destroy room-x" …
    std::optional<QString> failure;

    // The call is recorded before `failure` is checked, so a failed create still shows in `calls`.
    // The other recording operations check `failure` first and record nothing when they fail.
    // Creating a label that already exists replaces its row.
    HostResult<void> create(const QString& label, const WindowOptions& options) override {
        calls << QStringLiteral("create ") + label;
        if (failure)
            return std::unexpected(*failure);
        windows.insert(label, Window{options, {}, {}, false});
        return {};
    }
    HostResult<bool> bringForward(const QString& label) override {
        if (failure)
            return std::unexpected(*failure);
        // Recorded even for a label that is not in the table; the answer then is false.
        calls << QStringLiteral("forward ") + label;
        return windows.contains(label);
    }
    HostResult<void> destroy(const QString& label) override {
        if (failure)
            return std::unexpected(*failure);
        calls << QStringLiteral("destroy ") + label;
        windows.remove(label);
        return {};
    }
    HostResult<void> control(const QString& label, WindowControl control) override {
        if (failure)
            return std::unexpected(*failure);
        // Only recorded: no row changes, so a Close leaves the window in `windows` until `destroy`
        // removes it.
        calls << QStringLiteral("control %1 %2").arg(label).arg(static_cast<int>(control));
        return {};
    }
    HostResult<bool> isMaximized(const QString& label) override {
        if (failure)
            return std::unexpected(*failure);
        return windows.value(label).maximized;
    }
    HostResult<void> setTitle(const QString& label, const QString& title) override {
        if (failure)
            return std::unexpected(*failure);
        windows[label].options.title = title;
        return {};
    }
    HostResult<void> setSize(const QString& label, QSize size) override {
        if (failure)
            return std::unexpected(*failure);
        windows[label].options.size = size;
        return {};
    }
    HostResult<WindowGeometry> geometry(const QString& label) override {
        if (failure)
            return std::unexpected(*failure);
        return windows.value(label).geometry;
    }
    HostResult<std::optional<MonitorGeometry>> monitor(const QString& label) override {
        if (failure)
            return std::unexpected(*failure);
        return windows.value(label).monitor;
    }
    EventBus& events() override { return m_events; }

    // Builds the same text `control` records for Close, so a test can look for it in `calls`.
    static QString closeCall(const QString& label) {
        return QStringLiteral("control %1 %2").arg(label).arg(static_cast<int>(WindowControl::Close));
    }

private:
    EventBus m_events;
};

} // namespace tarnwick::test
