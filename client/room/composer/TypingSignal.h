// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/timing/Timer.h"

#include <QStringView>
#include <chrono>
#include <functional>
#include <optional>

namespace tarnwick {

class Clock;
class Scheduler;

/// Tells the room when the user is typing: true at the first keystroke and again at most every
/// 3000 ms while keys keep coming; false 4000 ms after the last keystroke, when the text is
/// emptied, on sending, and when the composer goes.
class TypingSignal {
public:
    static constexpr std::chrono::milliseconds kRepeat{3000};
    static constexpr std::chrono::milliseconds kIdle{4000};

    TypingSignal(Scheduler& scheduler, const Clock& clock, std::function<void(bool typing)> signal);
    ~TypingSignal();
    TypingSignal(const TypingSignal&) = delete;
    TypingSignal& operator=(const TypingSignal&) = delete;

    /// Each change of the field's text.
    void textChanged(QStringView text);
    /// Sends false if true was the last word.
    void stop();

private:
    Scheduler& m_scheduler;
    const Clock& m_clock;
    std::function<void(bool)> m_signal;
    std::optional<std::chrono::milliseconds> m_since; // the last true, while one is pending
    Timer m_idle;
};

} // namespace tarnwick
