// SPDX-License-Identifier: MIT
#include "room/members/Members.h"

#include "room/records/Avatars.h"

#include <algorithm>

namespace tarnwick {
namespace {

// The microphone group wins over a raised hand, so a speaker with a hand still up sorts with the
// speakers.
int group(const MemberView& member) {
    if (member.hasMic)
        return 0;
    return member.handRaisedAt ? 1 : 2;
}

} // namespace

// The avatar comes from the id, not from the participant record. Speaking, camera and typing come
// from the sources by exact id.
MemberView memberOf(const Participant& participant, const MemberSources& sources) {
    return MemberView{
        .id = participant.id,
        .name = participant.name,
        .avatarIndex = avatarIndexForId(participant.id),
        .rank = participant.displayRank(),
        .status = participant.status,
        .speaking = sources.speaking.contains(participant.id),
        .hasMic = participant.isSpeaker,
        .handRaisedAt = participant.handRaisedAt,
        .hasCamera = sources.cameraOwners.contains(participant.id),
        .speakerMuted = participant.isSpeakerMuted,
        .typing = sources.typing.contains(participant.id),
        .joinedAt = participant.joinedAt,
    };
}

// The user's own participant record is taken out of the loop and is never listed twice. The user's
// row is always appended last, with the session's name, avatar, rank and status. Only the
// microphone, hand and join time come from that record, and typing is always false for oneself.
QList<MemberView> buildMembers(const std::optional<QList<Participant>>& participants, const SessionUser& me,
                               bool speakerMuted, const MemberSources& sources) {
    QList<MemberView> members;
    const Participant* mine = nullptr;
    if (participants) {
        // The extra slot is for the user's own row, which is always appended.
        members.reserve(participants->size() + 1);
        for (const Participant& participant : *participants) {
            if (equalIds(participant.id, me.id))
                mine = &participant;
            else
                members.append(memberOf(participant, sources));
        }
    }
    members.append(MemberView{
        .id = me.id,
        .name = me.name,
        .avatarIndex = me.avatarIndex,
        .rank = me.displayRank(),
        .status = me.status,
        .speaking = sources.speaking.contains(me.id),
        .hasMic = mine && mine->isSpeaker,
        .handRaisedAt = mine ? mine->handRaisedAt : std::nullopt,
        .hasCamera = sources.cameraOwners.contains(me.id),
        .speakerMuted = speakerMuted,
        .typing = false,
        .joinedAt = mine ? std::optional(mine->joinedAt) : std::nullopt,
    });
    return members;
}

// Rows are sorted by group, then hand time (0 without a hand), then the rank's list order. For
// example, with A holding a microphone, B's hand at 500, C's hand at 200 and D idle, the result is
// A, C, B, D. stable_sort keeps the list order on equal keys.
QList<MemberView> orderedRows(QList<MemberView> members) {
    std::ranges::stable_sort(members, [](const MemberView& a, const MemberView& b) {
        const auto key = [](const MemberView& m) {
            return std::tuple(group(m), m.handRaisedAt.value_or(0), listOrder(m.rank));
        };
        return key(a) < key(b);
    });
    return members;
}

QHash<QString, int> handQueue(const QList<MemberView>& members) {
    // These pointers point into `members` and are used only within this call.
    QList<const MemberView*> raised;
    for (const MemberView& member : members) {
        if (member.handRaisedAt)
            raised.append(&member);
    }
    // The sort is stable, so hands raised at the same moment keep their list order. For example,
    // hands at 300 and 100 give the one at 100 place 1 and the one at 300 place 2.
    std::ranges::stable_sort(raised, {}, [](const MemberView* m) { return *m->handRaisedAt; });
    QHash<QString, int> places;
    for (qsizetype i = 0; i < raised.size(); ++i)
        places.insert(raised[i]->id, static_cast<int>(i + 1));
    return places;
}

int speakerCount(const QList<MemberView>& members) {
    return static_cast<int>(std::ranges::count_if(members, &MemberView::hasMic));
}

} // namespace tarnwick
