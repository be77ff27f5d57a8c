// SPDX-License-Identifier: MIT
#pragma once

#include "HostConfig.h"
#include "window/WindowContext.h"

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
};

/// Creates windows: a context, the boot steps, a QML engine and the window from its QML file.
class WindowHost : public QObject {
    Q_OBJECT

public:
    explicit WindowHost(const AppEnvironment& environment, QObject* parent = nullptr);
    ~WindowHost() override;

    /// Boots a window's interface and creates its native window hidden; null when the QML failed.
    QQuickWindow* create(const QString& label, const QString& route, const QUrl& qml);
    OpenWindow* find(const QString& label);

private:
    const AppEnvironment& m_environment;
    std::vector<std::unique_ptr<OpenWindow>> m_windows;
};

/// Moves `window` to the centre of its screen's available area.
void centreOnScreen(QWindow& window);

} // namespace tarnwick
