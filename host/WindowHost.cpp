// SPDX-License-Identifier: MIT
#include "WindowHost.h"

#include "i18n/LanguageStore.h"
#include "logging/Logger.h"

#include <QScreen>

#ifdef Q_OS_WIN
#include "windows/WindowShadow.h"
#endif

namespace tarnwick {

WindowHost::WindowHost(const AppEnvironment& environment, QObject* parent)
    : QObject(parent)
    , m_environment(environment) {
}

WindowHost::~WindowHost() = default;

QQuickWindow* WindowHost::create(const QString& label, const QString& route, const QUrl& qml) {
    static const Logger bootstrap = Logger::app().child(u"bootstrap");
    auto open = std::make_unique<OpenWindow>();
    open->context = std::make_unique<WindowContext>(m_environment, label, route);
    bootstrap.info(QStringLiteral("Application bootstrapped"));
    // The language start-up cannot fail in a way that stops the window; it logs its own problems.
    runLanguageStartup(open->context->languageStore(), m_environment.bridge, m_environment.systemLanguage);

    open->engine = std::make_unique<QQmlApplicationEngine>();
    open->context->attachTo(*open->engine);
    open->engine->load(qml);
    const auto roots = open->engine->rootObjects();
    open->window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.constFirst());
    if (!open->window)
        return nullptr;
#ifdef Q_OS_WIN
    // Without a system frame Windows draws no shadow unless asked.
    win::enableFramelessShadow(reinterpret_cast<void*>(open->window->winId()));
#endif
    m_windows.push_back(std::move(open));
    return m_windows.back()->window;
}

OpenWindow* WindowHost::find(const QString& label) {
    for (const auto& open : m_windows) {
        if (open->context->label() == label)
            return open.get();
    }
    return nullptr;
}

void centreOnScreen(QWindow& window) {
    const QScreen* screen = window.screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    window.setPosition(area.x() + (area.width() - window.width()) / 2,
                       area.y() + (area.height() - window.height()) / 2);
}

} // namespace tarnwick
