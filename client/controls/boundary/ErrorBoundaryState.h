// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/errors/AppError.h"

#include <QObject>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <array>

class QQmlEngine;

namespace tarnwick {

/// The state behind an error boundary: which view is on screen, which is being built to replace
/// it, whether the loading view stands in, and whether the part failed to render, with what.
///
/// The boundary has two view slots that take turns. A new source is built in the slot not on
/// screen while the current view stays; it replaces that view only once ready. So the loading view
/// shows only while nothing has been shown yet (the first view, or after a failure or a reload).
/// A failure is logged once; "Try again" or a new reset key clears it.
class ErrorBoundaryState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QVariant resetKey READ resetKey WRITE setResetKey NOTIFY resetKeyChanged)
    /// What the first and second slot should hold; empty unloads the slot.
    Q_PROPERTY(QUrl firstSource READ firstSource NOTIFY slotsChanged)
    Q_PROPERTY(QUrl secondSource READ secondSource NOTIFY slotsChanged)
    /// The slot on screen, 0 or 1; -1 while no view is ready.
    Q_PROPERTY(int shownSlot READ shownSlot NOTIFY slotsChanged)
    Q_PROPERTY(QUrl shownSource READ shownSource NOTIFY slotsChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY slotsChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY failedChanged)
    Q_PROPERTY(tarnwick::AppError error READ error NOTIFY failedChanged)

public:
    explicit ErrorBoundaryState(QObject* parent = nullptr);

    QUrl source() const { return m_source; }
    void setSource(const QUrl& source);
    QVariant resetKey() const { return m_resetKey; }
    void setResetKey(const QVariant& key);

    QUrl firstSource() const { return m_slots[0]; }
    QUrl secondSource() const { return m_slots[1]; }
    int shownSlot() const { return m_shown; }
    QUrl shownSource() const { return m_shown < 0 ? QUrl() : m_slots[m_shown]; }
    /// Whether the loading view shows: a view is being built and none is on screen.
    bool loading() const { return !m_failed && m_shown < 0 && m_pending >= 0; }
    bool failed() const { return m_failed; }
    AppError error() const { return m_error; }

    /// The slot's view is built: it goes on screen in place of the other slot's, if it is the one
    /// awaited. A report for a view no longer wanted changes nothing.
    Q_INVOKABLE void ready(int slot);
    /// Records that the view at `source`, placed under `at`, could not be built.
    Q_INVOKABLE void fail(const QUrl& source, QObject* at);
    /// Clears a failure and builds the view again.
    Q_INVOKABLE void reset();
    /// Drops what is on screen and builds the view afresh, as a page reload would.
    Q_INVOKABLE void reload();

signals:
    void sourceChanged();
    void resetKeyChanged();
    void slotsChanged();
    void failedChanged();

private:
    // Builds the wanted source in the slot not on screen, or stops building when the view on
    // screen already is it.
    void place();
    void clearSlots();
    void settleFailure();

    QUrl m_source;
    QVariant m_resetKey;
    std::array<QUrl, 2> m_slots;
    int m_shown = -1;
    int m_pending = -1; ///< the slot building the wanted view, -1 when none is
    bool m_failed = false;
    AppError m_error;
};

/// Why the QML view at `source` cannot be built, as the engine reports it.
QString describeViewFailure(QQmlEngine& engine, const QUrl& source);

/// The views enclosing `item`, innermost first, by their QML file names.
QStringList viewStack(const QObject* item);

} // namespace tarnwick
