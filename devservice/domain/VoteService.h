// SPDX-License-Identifier: MIT
#pragma once

#include "devservice/domain/Membership.h"

#include <map>

namespace tarnwick::devservice {

/// A running vote.
struct Vote {
    QUuid id;
    QJsonObject requestedBy;
    QUuid requesterId;
    QString question;
    QStringList options;
    bool adminsOnly = false;
    QDateTime startedAt;
    QList<int> counts;
    QSet<QUuid> voters;
};

/// Votes (start, ballots, finish, cancel) and announcements.
class VoteService {
public:
    // A vote outlives its requester: the others may still vote, and staff can finish it.
    explicit VoteService(ServiceCore& core)
        : m_core(core) {}

    /// Starts a vote; `options` keeps only the non-empty ones, of which two are needed.
    Result<QJsonObject> start(Room& room, const Participant& requester, const QString& question,
                              const QStringList& options, bool adminsOnly);
    Result<QJsonObject> start(const Caller& caller, const QString& question, const QStringList& options,
                              bool adminsOnly);
    Result<void> ballot(Room& room, const Participant& voter, const QUuid& voteId, int option);
    Result<QJsonObject> finish(Room& room, const Participant& actor, const QUuid& voteId);
    Result<void> cancel(const Caller& caller, const QUuid& voteId);
    /// Sends an announcement; the answer is the Announcement record.
    Result<QJsonObject> broadcast(const Caller& caller, const QString& message, bool popup, bool adminsOnly);
    /// The same from someone already known to hold the right (the demo's staff).
    QJsonObject announce(Room& room, const Participant& sender, const QString& message, bool popup,
                         bool adminsOnly);

    /// Running votes of a room, oldest first.
    std::vector<QUuid> running(const QUuid& roomId) const;

private:
    ServiceCore& m_core;
    std::map<QUuid, std::map<QUuid, Vote>> m_votes;

    QList<QUuid> audience(const Room& room, bool adminsOnly) const;
    QJsonObject record(const Room& room, const Vote& vote) const;
    Vote* find(const Room& room, const QUuid& voteId);
    bool mayClose(const Participant& actor, const Vote& vote) const;
};

} // namespace tarnwick::devservice
