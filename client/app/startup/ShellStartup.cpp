// SPDX-License-Identifier: MIT
#include "app/startup/ShellStartup.h"

#include "app/update/UpdateCheck.h"
#include "foundation/context/WindowContext.h"

#include <QQmlEngine>

namespace tarnwick {

ShellStartup::ShellStartup(QObject* parent)
    : QObject(parent) {
}

void ShellStartup::setUpdates(UpdateCheck* updates) {
    if (m_updates == updates)
        return;
    if (m_updates)
        disconnect(m_updates, nullptr, this, nullptr);
    m_updates = updates;
    if (m_updates)
        connect(m_updates, &UpdateCheck::checkingChanged, this, &ShellStartup::settle);
    settle();
}

void ShellStartup::componentComplete() {
    m_context = &WindowContext::of(qmlEngine(this));
    connect(&m_context->account(), &AccountSession::statusChanged, this, &ShellStartup::settle);
    // The update check starts when its own creation completes, which may come after ours: judge
    // once the whole shell is complete.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_complete = true;
            settle();
        },
        Qt::QueuedConnection);
}

QString ShellStartup::splashStatus() const {
    if (!m_context || !m_updates || !m_updates->checking())
        return {};
    return m_context->translator().translate(u"update.checking");
}

void ShellStartup::settle() {
    const bool settled =
        m_context && !m_context->account().isInitializing() && !(m_updates && m_updates->checking());
    // Once shown, the shell stays for its life.
    m_ready = m_ready || settled;
    emit changed();
}

} // namespace tarnwick
