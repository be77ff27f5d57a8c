// SPDX-License-Identifier: MIT
#pragma once

#include "controls/emoji/EmojiImages.h"
#include "foundation/context/WindowContext.h"
#include "foundation/window/EventBus.h"
#include "foundation/window/WindowSystem.h"
#include "host/HostConfig.h"

#include <QQmlApplicationEngine>
#include <QQmlIncubationController>
#include <QQuickWindow>
#include <memory>
#include <vector>

namespace tarnwick {

/// One open window: its own QML engine, its own context and the native window.
struct OpenWindow {
    std::unique_ptr<WindowContext> context;
    std::unique_ptr<QQmlIncubationController> incubator;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow* window = nullptr; ///< owned by the engine
    WindowOptions options;          ///< how it was created; the main window keeps the defaults
};

/// Owns the native windows and the event channel between them. Each window gets its own
/// context, boot and QML engine, all from its row of the window table; the windows' pages reach
/// the others through the WindowSystem interface.
class WindowHost : public QObject, public WindowSystem {
    Q_OBJECT

public:
    explicit WindowHost(const AppEnvironment& environment, QObject* parent = nullptr);
    ~WindowHost() override;

    /// Boots the main window and creates it hidden, sized and centred; null when its QML failed.
    QQuickWindow* createMain(const QString& title);
    OpenWindow* find(const QString& label);

    HostResult<void> create(const QString& label, const WindowOptions& options) override;
    HostResult<bool> bringForward(const QString& label) override;
    HostResult<void> destroy(const QString& label) override;
    HostResult<void> control(const QString& label, WindowControl control) override;
    HostResult<bool> isMaximized(const QString& label) override;
    HostResult<void> setTitle(const QString& label, const QString& title) override;
    HostResult<void> setSize(const QString& label, QSize logicalSize) override;
    HostResult<WindowGeometry> geometry(const QString& label) override;
    HostResult<std::optional<MonitorGeometry>> monitor(const QString& label) override;
    EventBus& events() override { return m_events; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// The one way a window comes to life: context and boot, engine, frame, then its kind's
    /// boot step.
    std::expected<OpenWindow*, QString> boot(const WindowEntry& entry, const QString& label,
                                             const WindowOptions& options);
    void runBootStep(const WindowEntry& entry, WindowContext& context);
    HostResult<QQuickWindow*> windowOf(const QString& label);

    AppEnvironment m_environment; ///< the caller's, with this host as the window system
    EventBus m_events;
    /// Chat text's emoji pictures, drawn once for all windows (each engine has its own provider).
    std::shared_ptr<EmojiImages> m_emojiImages = std::make_shared<EmojiImages>();
    std::vector<std::unique_ptr<OpenWindow>> m_windows;
};

/// Moves `window` to the centre of its screen's available area.
void centreOnScreen(QWindow& window);

} // namespace tarnwick
