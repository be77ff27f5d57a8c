// SPDX-License-Identifier: MIT
#include "devservice/demo/LoadGenerator.h"

#include "devservice/domain/ChatService.h"

namespace tarnwick::devservice::demo {

LoadGenerator::LoadGenerator(Stage stage, const QUuid& roomId, int members, double linesPerSecond)
    : m_stage(stage)
    , m_roomId(roomId)
    , m_members(members)
    , m_interval(static_cast<qint64>(1'000'000.0 / std::max(linesPerSecond, 0.001))) {
}

void LoadGenerator::start() {
    Room* room = m_stage.core.directory.room(m_roomId);
    if (!room)
        return;
    // Benchmarks may ask for more people than the room would normally hold.
    room->capacity = std::max(room->capacity, room->onlineCount() + m_members);
    for (int i = 1; i <= m_members; ++i) {
        Participant member;
        member.id = m_stage.core.random.uuid();
        member.name = QStringLiteral("Load %1").arg(i);
        m_cast.push_back(m_stage.membership.admitScripted(*room, std::move(member)).id);
    }
    m_start = m_stage.core.now();
    tick();
}

void LoadGenerator::tick() {
    Room* room = m_stage.core.directory.room(m_roomId);
    if (!room || m_cast.empty())
        return;
    // Line k is due at start + k × interval; everything due goes out now, so a late timer
    // does not lower the rate.
    const auto dueOf = [this](quint64 k) {
        return m_start.addMSecs(static_cast<qint64>(k * m_interval.count() / 1000));
    };
    const QDateTime now = m_stage.core.now();
    while (dueOf(m_attempts) <= now) {
        Participant* member = room->participant(m_cast[m_next++ % m_cast.size()]);
        if (member &&
            m_stage.chat.send(*room, *member, QStringLiteral("load line %1").arg(m_attempts), TextStyle{}))
            ++m_sent;
        ++m_attempts;
    }
    m_timer = Timer(m_stage.core.clock,
                    std::chrono::milliseconds{std::max<qint64>(1, now.msecsTo(dueOf(m_attempts)))},
                    [this] { tick(); });
}

} // namespace tarnwick::devservice::demo
