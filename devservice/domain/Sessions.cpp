// SPDX-License-Identifier: MIT
#include "devservice/domain/Sessions.h"

#include "devservice/core/Random.h"

namespace tarnwick::devservice {

namespace {

// How many ended tokens keep their reason; older ones answer as never issued.
constexpr qsizetype kRememberedEndings = 10000;

} // namespace

// Keeps room session tokens. open files a new random token under both the token and the
// participant, with a Timer that runs onExpiry when the lifetime ends. find answers a token with
// its live session or the reason it has none. close drops the live entry and records why it ended.
// Endings are queued and capped at 10000, so the oldest are forgotten first, and their tokens then
// answer SESSION_ENDED as if never issued.
Sessions::Sessions(Clock& clock)
    : m_clock(clock) {
}

const Session& Sessions::open(const QUuid& roomId, const QUuid& participantId,
                              std::chrono::milliseconds lifetime, std::function<void()> onExpiry) {
    auto live = std::make_shared<Live>();
    live->session = Session{Random::token(), roomId, participantId, m_clock.now().addMSecs(lifetime.count())};
    live->expiry = Timer(m_clock, lifetime, std::move(onExpiry));
    m_tokenOf.insert(participantId, live->session.token);
    const QString token = live->session.token;
    m_live.insert(token, live);
    return m_live.value(token)->session;
}

Result<const Session*> Sessions::find(const QString& token) const {
    if (token.isEmpty())
        return fail(QStringLiteral("ROOM_SESSION_REQUIRED"));
    if (const auto live = m_live.value(token)) {
        // Expiry is also checked here against the clock, so a session whose timer has not fired
        // yet still answers TOKEN_EXPIRED at or after expiresAt.
        if (live->session.expiresAt <= m_clock.now())
            return fail(QStringLiteral("TOKEN_EXPIRED"));
        return &live->session;
    }
    if (const auto ended = m_ended.find(token); ended != m_ended.end())
        return fail(ended.value());
    return fail(QStringLiteral("SESSION_ENDED"));
}

const Session* Sessions::ofParticipant(const QUuid& participantId) const {
    const auto live = m_live.value(m_tokenOf.value(participantId));
    return live ? &live->session : nullptr;
}

void Sessions::close(const QUuid& participantId, bool expired) {
    const QString token = m_tokenOf.take(participantId);
    if (token.isEmpty() || !m_live.remove(token))
        return;
    m_ended.insert(token, expired ? QStringLiteral("TOKEN_EXPIRED") : QStringLiteral("NOT_IN_ROOM"));
    m_endedOrder.enqueue(token);
    while (m_endedOrder.size() > kRememberedEndings)
        m_ended.remove(m_endedOrder.dequeue());
}

} // namespace tarnwick::devservice
