// SPDX-License-Identifier: MIT
#include "foundation/window/WindowService.h"

#include "foundation/async/Owned.h"
#include "foundation/context/WindowContext.h"
#include "foundation/logging/Logger.h"
#include "foundation/native/NativeCalls.h"
#include "foundation/window/MessageTable.h"
#include "foundation/window/Placement.h"

#include <QJsonObject>
#include <QQmlEngine>

namespace tarnwick {
namespace {

// The child logger is built once, on first use.
const Logger& windowLog() {
    static const Logger log = Logger::app().child(u"window");
    return log;
}

// A window operation that fails falls back like any native call, and says so where those do.
void warnFallback(const QString& failure) {
    nativeBridgeLog().warn(QStringLiteral("Native operation failed, using fallback"),
                           QJsonObject{{QStringLiteral("error"), failure}});
}

} // namespace

WindowService::WindowService(QString label, WindowSystem* system, QObject* parent)
    : QObject(parent)
    , m_label(std::move(label))
    , m_system(system) {
}

// QML's singleton factory hands out the service held by the engine's window context instead of
// building a new one.
WindowService* WindowService::create(QQmlEngine* engine, QJSEngine*) {
    return &WindowContext::of(engine).windows();
}

// This returns `fallback` when there is no host, silently, and when the call's result is empty,
// with a warning. For example, isMaximized answers false in both cases.
template <class T, class Call> T WindowService::guarded(T fallback, Call&& call) {
    if (!m_system)
        return fallback;
    auto result = call(*m_system);
    if (!result) {
        warnFallback(result.error());
        return fallback;
    }
    return *std::move(result);
}

// This is the same guard for calls whose success value is not needed; without a host nothing is
// called.
template <class Call> void WindowService::guarded(Call&& call) {
    if (!m_system)
        return;
    if (const auto result = call(*m_system); !result)
        warnFallback(result.error());
}

// Unlike the guarded calls, failures here go back to the caller as errors instead of a fallback.
std::expected<OpenOutcome, QString> WindowService::openOrFocus(const QString& label,
                                                               const WindowOptions& options) {
    if (!m_system)
        return std::unexpected(QStringLiteral("No desktop host to open windows"));
    const auto focused = m_system->bringForward(label);
    if (!focused)
        return std::unexpected(focused.error());
    // bringForward answered true because the window already existed, so only a missing window is
    // created and an open one is never made twice.
    if (*focused)
        return OpenOutcome::Focused;
    if (const auto created = m_system->create(label, options); !created)
        return std::unexpected(created.error());
    return OpenOutcome::Created;
}

bool WindowService::focusIfOpen(const QString& label) {
    return guarded(false, [&](WindowSystem& system) { return system.bringForward(label); });
}

void WindowService::destroy(const QString& label) {
    guarded([&](WindowSystem& system) { return system.destroy(label); });
}

// Without a host, every page reports the main window's label.
QString WindowService::currentLabel() const {
    return m_system ? m_label : kMainLabel;
}

// Without a host the message goes nowhere, silently.
void WindowService::emitTo(const QString& label, const QString& event, const QJsonObject& payload) {
    if (m_system)
        m_system->events().send(label, event, payload);
}

Subscription WindowService::listen(const QString& event, MessageHandler handler) {
    if (!m_system)
        return {};
    // The listener is registered under this window's own label, so only emitTo calls addressed to
    // this window reach `handler`.
    return m_system->events().listen(
        m_label, event, [event, handler = std::move(handler)](const QJsonObject& payload) {
            // The payload's shape is checked again for each delivered message, not once when
            // listening starts.
            if (!fitsMessage(event, payload)) {
                // Never the payload itself: it may carry a session token.
                windowLog().debug(QStringLiteral("Dropped a message that does not fit"),
                                  QJsonObject{{QStringLiteral("event"), event}});
                return;
            }
            handler(payload);
        });
}

void WindowService::onCloseRequested(CloseHandler handler) {
    m_closeHandler = std::move(handler);
}

// A repeated close request while a handler is running still answers true, so the window stays held
// and no second handler starts.
bool WindowService::interceptClose() {
    if (!m_closeHandler || !m_system)
        return false;
    if (!m_closing) {
        m_closing = true;
        // closeAfter takes a copy of the current handler, so a handler set after this point does
        // not affect this close.
        startOwned(this, closeAfter(m_closeHandler));
    }
    return true;
}

QCoro::Task<> WindowService::closeAfter(CloseHandler handler) {
    const Result<void> done = co_await handler();
    if (!done)
        windowLog().warn(QStringLiteral("Close handler failed"), done.error().toLogContext());
    // The window is destroyed after the handler whether it succeeded or failed; a failure is only
    // logged.
    destroy(m_label);
}

std::optional<QPoint> WindowService::placeBeside(int width, int gap) {
    if (!m_system)
        return std::nullopt;
    // Both the window's geometry and its monitor are needed. If either call fails, the failure is
    // logged and the answer is none, which leaves the new window centred by default.
    const auto geometry = m_system->geometry(m_label);
    if (!geometry) {
        warnFallback(geometry.error());
        return std::nullopt;
    }
    const auto monitor = m_system->monitor(m_label);
    if (!monitor) {
        warnFallback(monitor.error());
        return std::nullopt;
    }
    // The qualified name calls the free placement function rather than this member. The monitor is
    // still optional here, and without one the window goes to the right.
    return tarnwick::placeBeside(*geometry, *monitor, width, gap);
}

// This and the controls below act on this window's own label. A failure is logged and nothing is
// returned.
void WindowService::minimize() {
    guarded([&](WindowSystem& system) { return system.control(m_label, WindowControl::Minimize); });
}

void WindowService::hide() {
    guarded([&](WindowSystem& system) { return system.control(m_label, WindowControl::Hide); });
}

void WindowService::toggleMaximize() {
    guarded([&](WindowSystem& system) { return system.control(m_label, WindowControl::ToggleMaximize); });
}

void WindowService::close() {
    guarded([&](WindowSystem& system) { return system.control(m_label, WindowControl::Close); });
}

void WindowService::startDragging() {
    guarded([&](WindowSystem& system) { return system.control(m_label, WindowControl::StartDragging); });
}

bool WindowService::isMaximized() {
    return guarded(false, [&](WindowSystem& system) { return system.isMaximized(m_label); });
}

void WindowService::setTitle(const QString& title) {
    guarded([&](WindowSystem& system) { return system.setTitle(m_label, title); });
}

// The size is given in logical pixels and passed unchanged to the host.
void WindowService::setSize(QSize logicalSize) {
    guarded([&](WindowSystem& system) { return system.setSize(m_label, logicalSize); });
}

} // namespace tarnwick
