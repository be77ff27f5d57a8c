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

namespace tarnwick {

ErrorBoundaryState::ErrorBoundaryState(QObject* parent)
    : QObject(parent) {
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
    // Reported from inside the loader's own status change; swapping its source there would loop.
    QMetaObject::invokeMethod(this, &ErrorBoundaryState::failedChanged, Qt::QueuedConnection);
}

void ErrorBoundaryState::reset() {
    if (!std::exchange(m_failed, false))
        return;
    m_error = {};
    emit failedChanged();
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
