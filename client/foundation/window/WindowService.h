// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/async/Task.h"
#include "foundation/window/Subscription.h"
#include "foundation/window/WindowSystem.h"

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace tarnwick {

enum class OpenOutcome { Created, Focused };

/// One window's view of the other windows: open or focus them by label, message them, listen
/// for its own messages, place new windows beside it, and control itself. Calls into the host go
/// through a guard that returns a fixed fallback without a host or when the host call fails.
/// QML reads it as the singleton `Windows` for the current-window controls.
class WindowService : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Windows)
    QML_SINGLETON
    Q_PROPERTY(QString label READ currentLabel CONSTANT)

public:
    /// What a window does before it goes; a failure is logged and the window goes all the same.
    using CloseHandler = std::function<AsyncResult<void>()>;
    static constexpr int kDefaultGap = 8;

    /// `system` is null when the page runs without the desktop host.
    WindowService(QString label, WindowSystem* system, QObject* parent = nullptr);
    static WindowService* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    /// Brings an existing window forward, or creates it; the error is the host's failure text.
    std::expected<OpenOutcome, QString> openOrFocus(const QString& label, const WindowOptions& options);
    bool focusIfOpen(const QString& label);
    void destroy(const QString& label);
    QString currentLabel() const;

    /// Delivers to the one window with that label, if any, after the current event.
    void emitTo(const QString& label, const QString& event, const QJsonObject& payload);
    /// Messages addressed to this window whose payload fits the message table; others are dropped.
    [[nodiscard]] Subscription listen(const QString& event, MessageHandler handler);

    /// Holds the window's close until `handler` has finished, then destroys the window, also when
    /// the handler fails. A later call replaces the handler.
    void onCloseRequested(CloseHandler handler);
    /// The host asks before closing the window; true when the close is held for the handler.
    bool interceptClose();

    std::optional<QPoint> placeBeside(int width, int gap = kDefaultGap);

    Q_INVOKABLE void minimize();
    Q_INVOKABLE void hide();
    Q_INVOKABLE void toggleMaximize();
    Q_INVOKABLE void close();
    Q_INVOKABLE void startDragging();
    Q_INVOKABLE bool isMaximized();
    Q_INVOKABLE void setTitle(const QString& title);
    void setSize(QSize logicalSize);

signals:
    /// The window changed size; the host reports it.
    void resized();

private:
    template <class T, class Call> T guarded(T fallback, Call&& call);
    template <class Call> void guarded(Call&& call);
    [[nodiscard]] QCoro::Task<> closeAfter(CloseHandler handler);

    QString m_label;
    WindowSystem* m_system;
    CloseHandler m_closeHandler;
    bool m_closing = false;
};

} // namespace tarnwick
