// SPDX-License-Identifier: MIT
#include "controls/boundary/ErrorBoundaryState.h"

#include "foundation/context/WindowContext.h"
#include "foundation/errors/Normalize.h"
#include "foundation/logging/Logger.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <algorithm>
#include <utility>

namespace tarnwick {

ErrorBoundaryState::ErrorBoundaryState(QObject* parent)
    : QObject(parent) {
}

void ErrorBoundaryState::setSource(const QUrl& source) {
    if (m_source == source)
        return;
    m_source = source;
    emit sourceChanged();
    if (!m_failed)
        place();
}

void ErrorBoundaryState::setResetKey(const QVariant& key) {
    if (m_resetKey == key)
        return;
    m_resetKey = key;
    emit resetKeyChanged();
    if (!m_failed)
        return;
    // The key and the view it names change in one step; clearing after both have settled keeps
    // the old, failing view from being built again in between.
    QMetaObject::invokeMethod(this, &ErrorBoundaryState::reset, Qt::QueuedConnection);
}

void ErrorBoundaryState::place() {
    if (m_source.isEmpty()) {
        clearSlots();
    } else if (m_shown >= 0 && m_slots[m_shown] == m_source) {
        // Back to the view on screen before the next was ready: stop building the next.
        if (m_pending >= 0)
            m_slots[m_pending] = QUrl();
        m_pending = -1;
    } else {
        m_pending = m_shown >= 0 ? 1 - m_shown : std::max(m_pending, 0);
        m_slots[m_pending] = m_source;
    }
    // Last: a loader may build synchronously and report ready from inside this signal.
    emit slotsChanged();
}

void ErrorBoundaryState::clearSlots() {
    m_slots = {};
    m_shown = -1;
    m_pending = -1;
}

void ErrorBoundaryState::ready(int slot) {
    if (m_failed || slot != m_pending)
        return;
    const int previous = std::exchange(m_shown, slot);
    m_pending = -1;
    if (previous >= 0)
        m_slots[previous] = QUrl();
    emit slotsChanged();
}

void ErrorBoundaryState::fail(const QUrl& source, QObject* at) {
    QQmlEngine* engine = qmlEngine(this);
    if (!engine || m_failed)
        return;
    const QString description = describeViewFailure(*engine, source);
    const QStringList stack = viewStack(at);
    Logger(QStringLiteral("error-boundary"))
        .error(QStringLiteral("Unhandled render error"),
               QJsonObject{{QStringLiteral("error"), description},
                           {QStringLiteral("viewStack"), QJsonArray::fromStringList(stack)}});
    m_error = normalize(OtherFailure{description}, WindowContext::of(engine).translator());
    m_failed = true;
    // Reported from inside the loader's own status change; unloading it there would loop.
    QMetaObject::invokeMethod(this, &ErrorBoundaryState::settleFailure, Qt::QueuedConnection);
}

void ErrorBoundaryState::settleFailure() {
    if (!m_failed)
        return;
    clearSlots();
    emit slotsChanged();
    emit failedChanged();
}

void ErrorBoundaryState::reset() {
    if (!std::exchange(m_failed, false))
        return;
    m_error = {};
    clearSlots();
    emit failedChanged();
    place();
}

void ErrorBoundaryState::reload() {
    const bool wasFailed = std::exchange(m_failed, false);
    m_error = {};
    clearSlots();
    // Unload first, so the view is built anew rather than kept.
    emit slotsChanged();
    if (wasFailed)
        emit failedChanged();
    place();
}

QString describeViewFailure(QQmlEngine& engine, const QUrl& source) {
    // The engine keeps compiled types, so asking again costs nothing and yields the load errors.
    QQmlComponent component(&engine, source);
    if (component.isError())
        return component.errorString().trimmed();
    return QStringLiteral("%1: the view could not be created").arg(source.toString());
}

QStringList viewStack(const QObject* item) {
    QStringList stack;
    for (const QObject* at = item; at; at = at->parent()) {
        const QQmlContext* context = qmlContext(at);
        if (!context)
            continue;
        const QString file = context->baseUrl().fileName();
        if (!file.isEmpty() && (stack.isEmpty() || stack.last() != file))
            stack << file;
    }
    return stack;
}

} // namespace tarnwick
