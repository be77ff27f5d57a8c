// SPDX-License-Identifier: MIT
#include "devservice/domain/VoteService.h"

#include "devservice/core/Time.h"
#include "devservice/domain/Access.h"

#include <QJsonArray>

namespace tarnwick::devservice {

// Adminsonly votes and announcements reach only the room's moderators, and all others reach
// everyone. Every event in this file is addressed through here, so a vote's tally, finish and
// cancel go to the same audience as its start.
QList<QUuid> VoteService::audience(const Room& room, bool adminsOnly) const {
    return adminsOnly ? room.moderators() : room.everyone();
}

// The record carries neither counts nor voters, so the VoteStarted event and the start answer
// reveal no tally; finish adds the counts itself.
QJsonObject VoteService::record(const Room& room, const Vote& vote) const {
    return QJsonObject{{QStringLiteral("id"), idText(vote.id)},
                       {QStringLiteral("roomId"), idText(room.id)},
                       {QStringLiteral("requestedBy"), vote.requestedBy},
                       {QStringLiteral("question"), vote.question},
                       {QStringLiteral("options"), QJsonArray::fromStringList(vote.options)},
                       {QStringLiteral("adminsOnly"), vote.adminsOnly},
                       {QStringLiteral("startedAt"), isoTime(vote.startedAt)}};
}

// Looks the vote up by room id, then by vote id. It returns nullptr when the room has no entry or
// the vote is unknown. The pointer points into m_votes and lives only until that entry is erased.
Vote* VoteService::find(const Room& room, const QUuid& voteId) {
    const auto votes = m_votes.find(room.id);
    if (votes == m_votes.end())
        return nullptr;
    const auto it = votes->second.find(voteId);
    return it == votes->second.end() ? nullptr : &it->second;
}

// Voting by id lets the requester close their own vote at any rank. Anyone whose display rank
// counts as moderator may close any vote.
bool VoteService::mayClose(const Participant& actor, const Vote& vote) const {
    return actor.id == vote.requesterId || isModerator(actor.displayRank());
}

// The ids come out in the inner std::map's key order. A room with no entry, or one whose votes
// have all ended, gives an empty vector.
std::vector<QUuid> VoteService::running(const QUuid& roomId) const {
    std::vector<QUuid> out;
    if (const auto votes = m_votes.find(roomId); votes != m_votes.end()) {
        for (const auto& [id, vote] : votes->second)
            out.push_back(id);
    }
    return out;
}

// This entry gates on access::moderator. The room/participant form it delegates to has no rank
// check of its own.
Result<QJsonObject> VoteService::start(const Caller& caller, const QString& question,
                                       const QStringList& options, bool adminsOnly) {
    TW_CHECK(access::moderator(caller));
    return start(caller.room, caller.participant, question, options, adminsOnly);
}

Result<QJsonObject> VoteService::start(Room& room, const Participant& requester, const QString& question,
                                       const QStringList& options, bool adminsOnly) {
    // Options are trimmed and blank ones dropped. For example, {" yes ", "", "no"} keeps {"yes",
    // "no"} and is valid, while {"yes", "  "} keeps one and fails on "options".
    QStringList kept;
    for (const QString& option : options) {
        if (!option.trimmed().isEmpty())
            kept << option.trimmed();
    }
    // When the question is blank and fewer than two options remain, the error names "options",
    // because the option count is tested first in both branches.
    if (question.trimmed().isEmpty() || kept.size() < 2)
        return std::unexpected(
            ServiceError::invalid(kept.size() < 2 ? QStringLiteral("options") : QStringLiteral("question"),
                                  kept.size() < 2 ? QStringLiteral("At least two options are needed")
                                                  : QStringLiteral("Must not be empty")));
    Vote vote;
    vote.id = m_core.random.uuid();
    vote.requestedBy = requester.identityJson();
    vote.requesterId = requester.id;
    vote.question = question.trimmed();
    vote.options = kept;
    vote.adminsOnly = adminsOnly;
    vote.startedAt = m_core.now();
    // There is one zero per kept option. Ballot indexes counts with the same option number it
    // range-checks against options, so the two lists must stay the same length.
    vote.counts = QList<int>(kept.size(), 0);
    // The record is built before the vote is moved into the map.
    const QJsonObject answer = record(room, vote);
    m_votes[room.id].emplace(vote.id, std::move(vote));
    m_core.events.send(audience(room, adminsOnly), QStringLiteral("VoteStarted"), answer);
    return answer;
}

// Checks run in this order: unknown vote, rank on an adminsOnly vote, option range, then repeat
// voter. The voter is recorded only after all of them pass, so a rejected ballot does not use up
// the voter's turn.
Result<void> VoteService::ballot(Room& room, const Participant& voter, const QUuid& voteId, int option) {
    Vote* vote = find(room, voteId);
    if (!vote)
        return fail(QStringLiteral("VOTE_NOT_FOUND"));
    if (vote->adminsOnly && !isModerator(voter.displayRank()))
        return fail(QStringLiteral("RANK_TOO_LOW"));
    // With three options, only 0, 1 and 2 are accepted.
    if (option < 0 || option >= vote->options.size())
        return std::unexpected(
            ServiceError::invalid(QStringLiteral("option"), QStringLiteral("No such option")));
    // Voters are keyed by participant id, which allows one ballot per participant per vote and no
    // changing it.
    if (vote->voters.contains(voter.id))
        return fail(QStringLiteral("ALREADY_VOTED"));
    vote->voters.insert(voter.id);
    ++vote->counts[option];
    // Each VoteTallied event carries the whole counts array, not just the changed option, so a
    // listener can replace its tally outright.
    QJsonArray counts;
    for (const int count : std::as_const(vote->counts))
        counts.append(count);
    m_core.events.send(audience(room, vote->adminsOnly), QStringLiteral("VoteTallied"),
                       QJsonObject{{QStringLiteral("roomId"), idText(room.id)},
                                   {QStringLiteral("voteId"), idText(voteId)},
                                   {QStringLiteral("counts"), counts}});
    return {};
}

// The finished record drops startedAt and gains counts and finishedAt. The vote is erased, so
// later ballots, finishes or cancels get VOTE_NOT_FOUND.
Result<QJsonObject> VoteService::finish(Room& room, const Participant& actor, const QUuid& voteId) {
    Vote* vote = find(room, voteId);
    if (!vote)
        return fail(QStringLiteral("VOTE_NOT_FOUND"));
    if (!mayClose(actor, *vote))
        return fail(QStringLiteral("RANK_TOO_LOW"));
    QJsonObject finished = record(room, *vote);
    finished.remove(QStringLiteral("startedAt"));
    QJsonArray counts;
    for (const int count : std::as_const(vote->counts))
        counts.append(count);
    finished.insert(QStringLiteral("counts"), counts);
    finished.insert(QStringLiteral("finishedAt"), isoTime(m_core.now()));
    // The flag is copied because vote points into the map entry that the next line destroys.
    const bool adminsOnly = vote->adminsOnly;
    m_votes[room.id].erase(voteId);
    m_core.events.send(audience(room, adminsOnly), QStringLiteral("VoteFinished"), finished);
    return finished;
}

// Cancel applies the same rules as finish but sends no counts; its event carries only the room and
// vote ids.
Result<void> VoteService::cancel(const Caller& caller, const QUuid& voteId) {
    Vote* vote = find(caller.room, voteId);
    if (!vote)
        return fail(QStringLiteral("VOTE_NOT_FOUND"));
    if (!mayClose(caller.participant, *vote))
        return fail(QStringLiteral("RANK_TOO_LOW"));
    const bool adminsOnly = vote->adminsOnly;
    m_votes[caller.room.id].erase(voteId);
    m_core.events.send(audience(caller.room, adminsOnly), QStringLiteral("VoteCancelled"),
                       QJsonObject{{QStringLiteral("roomId"), idText(caller.room.id)},
                                   {QStringLiteral("voteId"), idText(voteId)}});
    return {};
}

// Requires the BROADCAST right; announce itself performs no check.
Result<QJsonObject> VoteService::broadcast(const Caller& caller, const QString& message, bool popup,
                                           bool adminsOnly) {
    TW_CHECK(access::holds(caller, QStringLiteral("BROADCAST")));
    return announce(caller.room, caller.participant, message, popup, adminsOnly);
}

// Each announcement gets a fresh id and the current time and is not stored anywhere. The object
// returned is the same one sent to the audience.
QJsonObject VoteService::announce(Room& room, const Participant& sender, const QString& message, bool popup,
                                  bool adminsOnly) {
    const QJsonObject announcement{{QStringLiteral("id"), idText(m_core.random.uuid())},
                                   {QStringLiteral("roomId"), idText(room.id)},
                                   {QStringLiteral("sender"), sender.identityJson()},
                                   {QStringLiteral("message"), message},
                                   {QStringLiteral("sentAt"), isoTime(m_core.now())},
                                   {QStringLiteral("popup"), popup},
                                   {QStringLiteral("adminsOnly"), adminsOnly}};
    m_core.events.send(audience(room, adminsOnly), QStringLiteral("RoomBroadcast"), announcement);
    return announcement;
}

} // namespace tarnwick::devservice
