// SPDX-License-Identifier: MIT
#pragma once

#include "devservice/demo/ScriptedMembers.h"

namespace tarnwick::devservice::demo {

/// For benchmarks: a given number of members in one room who send lines at a given total rate.
class LoadGenerator {
public:
    LoadGenerator(Stage stage, const QUuid& roomId, int members, double linesPerSecond);

    /// Seats the members and starts sending.
    void start();
    quint64 sent() const { return m_sent; }

private:
    Stage m_stage;
    QUuid m_roomId;
    int m_members;
    std::chrono::microseconds m_interval;
    std::vector<QUuid> m_cast;
    std::size_t m_next = 0;
    quint64 m_sent = 0;
    quint64 m_attempts = 0;
    Timer m_timer;
    QDateTime m_start;

    void tick();
};

} // namespace tarnwick::devservice::demo
