// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/errors/AppError.h"

#include <QObject>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;

namespace tarnwick {

/// The state behind an error boundary: whether the part it wraps failed to render, and with what.
/// A failure is logged once; "Try again" or a new reset key clears it.
class ErrorBoundaryState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant resetKey READ resetKey WRITE setResetKey NOTIFY resetKeyChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY failedChanged)
    Q_PROPERTY(tarnwick::AppError error READ error NOTIFY failedChanged)

public:
    explicit ErrorBoundaryState(QObject* parent = nullptr);

    QVariant resetKey() const { return m_resetKey; }
    void setResetKey(const QVariant& key);
    bool failed() const { return m_failed; }
    AppError error() const { return m_error; }

    /// Records that the view at `source`, placed under `at`, could not be built.
    Q_INVOKABLE void fail(const QUrl& source, QObject* at);
    Q_INVOKABLE void reset();

signals:
    void resetKeyChanged();
    void failedChanged();

private:
    QVariant m_resetKey;
    bool m_failed = false;
    AppError m_error;
};

/// Why the QML view at `source` cannot be built, as the engine reports it.
QString describeViewFailure(QQmlEngine& engine, const QUrl& source);

/// The views enclosing `item`, innermost first, by their QML file names.
QStringList viewStack(const QObject* item);

} // namespace tarnwick
