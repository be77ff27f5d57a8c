// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/context/WindowContext.h"
#include "foundation/window/EventBus.h"
#include "foundation/window/WindowSystem.h"
#include "host/HostConfig.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <memory>
#include <vector>

namespace tarnwick {

/// One open window: its own QML engine, its own context and the native window.
struct OpenWindow {
    std::unique_ptr<WindowContext> context;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow* window = nullptr; ///< owned by the engine
    WindowOptions options;          ///< how it was created; the main window keeps the defaults
};

/// The URL of the page that windows of the window table load.
inline const QUrl kTableWindowPage(QStringLiteral("qrc:/qt/qml/Tarnwick/App/qml/SecondaryWindow.qml"));

/// Owns the native windows and the event channel between them. Each window gets its own
/// context, boot steps and QML engine; the windows' pages reach the others through the
/// WindowSystem interface.
class WindowHost : public QObject, public WindowSystem {
    Q_OBJECT

public:
    explicit WindowHost(const AppEnvironment& environment, QUrl tablePage = kTableWindowPage,
                        QObject* parent = nullptr);
    ~WindowHost() override;

    /// Boots a window's interface and creates its native window hidden; null when the QML failed.
    QQuickWindow* create(const QString& label, const QString& route, const QUrl& qml);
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
    /// The one way a window comes to life: context, boot steps, engine, page.
    std::expected<OpenWindow*, QString> boot(const QString& label, const WindowOptions& options,
                                             const QUrl& qml, const QVariantMap& pageProperties);
    HostResult<QQuickWindow*> windowOf(const QString& label);

    AppEnvironment m_environment; ///< the caller's, with this host as the window system
    QUrl m_tablePage;
    EventBus m_events;
    std::vector<std::unique_ptr<OpenWindow>> m_windows;
};

/// Moves `window` to the centre of its screen's available area.
void centreOnScreen(QWindow& window);

} // namespace tarnwick
