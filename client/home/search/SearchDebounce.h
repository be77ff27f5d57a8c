// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/timing/Timer.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <optional>

namespace tarnwick {

/// The room search as the room list uses it: the typed text trimmed, taken only once it has
/// stayed unchanged for `kDelay`, so typing a word sends one request rather than one per key.
class SearchDebounce : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kDelay{300};

    /// Starts settled on `typed`: a search kept from earlier needs no wait.
    SearchDebounce(Scheduler& scheduler, const QString& typed, QObject* parent = nullptr);
    ~SearchDebounce() override;

    /// The text as typed; each change starts the wait again.
    void setTyped(const QString& typed);
    const QString& settled() const { return m_settled; }

signals:
    void settledChanged();

private:
    void settle();

    Scheduler& m_scheduler;
    QString m_typed;
    QString m_settled;
    Timer m_wait;
};

} // namespace tarnwick
