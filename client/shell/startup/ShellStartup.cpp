// SPDX-License-Identifier: MIT
#include "startup/ShellStartup.h"

#include "window/WindowContext.h"

#include <QQmlEngine>

namespace tarnwick {

ShellStartup::ShellStartup(QObject* parent)
    : QObject(parent) {
}

void ShellStartup::componentComplete() {
    // The QML engine is only reachable once the component is complete, so the context is looked up
    // here, not in the constructor.
    m_context = &WindowContext::of(qmlEngine(this));
    connect(&m_context->account(), &AccountSession::statusChanged, this, &ShellStartup::changed);
    emit changed();
}

bool ShellStartup::splashVisible() const {
    // With no context yet, the splash shows.
    return !m_context || m_context->account().isInitializing();
}

QString ShellStartup::splashStatus() const {
    return {};
}

} // namespace tarnwick
