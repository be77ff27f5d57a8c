// SPDX-License-Identifier: MIT
#include "room/composer/TypingSignal.h"

#include "foundation/timing/Clock.h"

namespace tarnwick {

TypingSignal::TypingSignal(Scheduler& scheduler, const Clock& clock, std::function<void(bool typing)> signal)
    : m_scheduler(scheduler)
    , m_clock(clock)
    , m_signal(std::move(signal)) {
}

TypingSignal::~TypingSignal() {
    // Stopping here sends a final false if true was pending, so the last word from a composer that
    // goes is false.
    stop();
}

void TypingSignal::textChanged(QStringView text) {
    if (text.trimmed().isEmpty()) {
        stop();
        return;
    }
    m_idle.reset();
    const std::chrono::milliseconds now = m_clock.now();
    // With kRepeat at 3000 ms: true at 0, nothing at 2000, true again at 3100; exactly 3000 is not
    // enough.
    if (!m_since || now - *m_since > kRepeat) {
        m_since = now;
        m_signal(true);
    }
    // Each keystroke restarts the idle timer, so false comes 4000 ms after the last one.
    m_idle.start(m_scheduler, kIdle, [this] { stop(); });
}

void TypingSignal::stop() {
    m_idle.reset();
    if (m_since) {
        m_since.reset();
        m_signal(false);
    }
}

} // namespace tarnwick
