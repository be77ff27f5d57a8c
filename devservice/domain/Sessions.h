// SPDX-License-Identifier: MIT
#pragma once

#include "devservice/core/Clock.h"
#include "devservice/domain/ServiceError.h"

#include <QDateTime>
#include <QHash>
#include <QQueue>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>

namespace tarnwick::devservice {

/// A room session: the bearer token a join hands out, tied to one participant of one room.
struct Session {
    QString token;
    QUuid roomId;
    QUuid participantId;
    QDateTime expiresAt;
};

/// Issues, looks up, expires and ends room session tokens. Ended tokens are remembered for a
/// while so a late request hears why its session is gone.
class Sessions {
public:
    explicit Sessions(Clock& clock);

    /// Opens a session that calls `onExpiry` when its lifetime runs out.
    const Session& open(const QUuid& roomId, const QUuid& participantId, std::chrono::milliseconds lifetime,
                        std::function<void()> onExpiry);
    /// The live session of a bearer token, or why there is none: ROOM_SESSION_REQUIRED (no token),
    /// TOKEN_EXPIRED, NOT_IN_ROOM (ended otherwise) or SESSION_ENDED (never issued).
    Result<const Session*> find(const QString& token) const;
    const Session* ofParticipant(const QUuid& participantId) const;
    /// Ends the participant's session; `expired` decides what its token answers from now on.
    void close(const QUuid& participantId, bool expired);
    int count() const { return static_cast<int>(m_live.size()); }

private:
    struct Live {
        Session session;
        Timer expiry;
    };

    Clock& m_clock;
    QHash<QString, std::shared_ptr<Live>> m_live;
    QHash<QUuid, QString> m_tokenOf;
    QHash<QString, QString> m_ended;
    QQueue<QString> m_endedOrder;
};

} // namespace tarnwick::devservice
