// SPDX-License-Identifier: MIT
#include "home/search/SearchDebounce.h"

namespace tarnwick {

// m_settled starts as the trimmed typed text, so a new object reports a settled search right away
// without waiting or emitting.
SearchDebounce::SearchDebounce(Scheduler& scheduler, const QString& typed, QObject* parent)
    : QObject(parent)
    , m_scheduler(scheduler)
    , m_typed(typed)
    , m_settled(typed.trimmed()) {
}

SearchDebounce::~SearchDebounce() = default;

void SearchDebounce::setTyped(const QString& typed) {
    if (typed == m_typed)
        return;
    m_typed = typed;
    // Each change restarts the wait. Only the text present kDelay after the last keystroke gets
    // settled.
    m_wait.start(m_scheduler, kDelay, [this] { settle(); });
}

void SearchDebounce::settle() {
    const QString trimmed = m_typed.trimmed();
    // For example, going from "cat" to "cat " changes m_typed but trims back to the settled text,
    // so nothing is emitted.
    if (trimmed == m_settled)
        return;
    m_settled = trimmed;
    emit settledChanged();
}

} // namespace tarnwick
