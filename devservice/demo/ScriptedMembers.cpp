// SPDX-License-Identifier: MIT
#include "devservice/demo/ScriptedMembers.h"

#include "devservice/demo/Phrases.h"
#include "devservice/demo/Pictures.h"
#include "devservice/demo/Voices.h"
#include "devservice/domain/ChatService.h"
#include "devservice/domain/SelfService.h"
#include "devservice/domain/VoiceService.h"
#include "devservice/domain/VoteService.h"

namespace tarnwick::devservice::demo {

namespace {

using std::chrono::milliseconds;

// arrive() stops adding at kMost scripted members, and leave() stops removing at kFewest.
// scriptedCount counts staff and voiced residents too.
constexpr int kFewest = 1;
constexpr int kMost = 8;
// Wire names that changeStatus picks uniformly.
const QStringList kStatuses{QStringLiteral("AVAILABLE"), QStringLiteral("AWAY"),
                            QStringLiteral("BUSY"),      QStringLiteral("ON_PHONE"),
                            QStringLiteral("EATING"),    QStringLiteral("SLEEPING")};

} // namespace

ScriptedMembers::ScriptedMembers(Stage stage, Random& random, std::vector<QUuid> rooms, bool voices)
    : m_stage(stage)
    , m_random(random)
    , m_rooms(std::move(rooms))
    , m_voices(voices) {
}

// Voices are seated only when `m_voices` is set and the room exists. A rhythm is scheduled for
// each listed room either way; act() just returns while the room is missing.
void ScriptedMembers::start() {
    for (const QUuid& roomId : m_rooms) {
        if (Room* room = m_voices ? m_stage.core.directory.room(roomId) : nullptr)
            seatVoices(*room);
        schedule(roomId);
    }
}

// Adding an id to `m_voiced` makes someone(room, false) skip that member, so toggleHand and leave
// never take away the seat.
void ScriptedMembers::seatVoices(Room& room) {
    for (Participant& p : room.participants) {
        if (!p.scripted || !isVoicedResident(p.name))
            continue;
        m_voiced.insert(p.id);
        m_stage.voice.setSpeaker(room, p, true, false);
        if (isCameraResident(p.name))
            m_stage.voice.setCamera(room, p, true);
    }
}

// insert_or_assign leaves one timer per room. Each firing acts once and then schedules again with
// a fresh m_random.millis(3000, 11000) delay, so the rhythm keeps going without a loop.
void ScriptedMembers::schedule(const QUuid& roomId) {
    m_rhythm.insert_or_assign(
        roomId, Timer(m_stage.core.clock, milliseconds{m_random.millis(3000, 11000)}, [this, roomId] {
            act(roomId);
            schedule(roomId);
        }));
}

// Drops timers whose armed() is false before adding, so `m_pending` does not keep growing with
// tasks that are already done.
void ScriptedMembers::later(milliseconds delay, std::function<void()> task) {
    std::erase_if(m_pending, [](const Timer& timer) { return !timer.armed(); });
    m_pending.emplace_back(m_stage.core.clock, delay, std::move(task));
}

int ScriptedMembers::scriptedCount(const Room& room) const {
    return static_cast<int>(
        std::ranges::count_if(room.participants, [](const Participant& p) { return p.scripted; }));
}

// Candidates are scripted and non-staff. When `evenVoiced` is false, members in `m_voiced` are
// left out too. Returns nullptr when no one qualifies, and every action checks for that.
Participant* ScriptedMembers::someone(Room& room, bool evenVoiced) {
    std::vector<Participant*> cast;
    for (Participant& p : room.participants) {
        if (p.scripted && p.mode != JoinMode::Staff && (evenVoiced || !m_voiced.contains(p.id)))
            cast.push_back(&p);
    }
    if (cast.empty())
        return nullptr;
    return cast[static_cast<std::size_t>(m_random.between(0, static_cast<int>(cast.size()) - 1))];
}

// moderate() runs before every action. The roll from 1 to 100 splits into talk 55, status 10, hand
// 10, arrive 9, leave 8, picture 4, vote 2 and announce 2. For example, a roll of 70 lands in the
// hand band (66–75).
void ScriptedMembers::act(const QUuid& roomId) {
    Room* room = m_stage.core.directory.room(roomId);
    if (!room)
        return;
    moderate(*room);
    const int roll = m_random.between(1, 100);
    if (roll <= 55)
        talk(*room);
    else if (roll <= 65)
        changeStatus(*room);
    else if (roll <= 75)
        toggleHand(*room);
    else if (roll <= 84)
        arrive(*room);
    else if (roll <= 92)
        leave(*room);
    else if (roll <= 96)
        postPicture(*room);
    else if (roll <= 98)
        startVote(*room);
    else
        announce(*room);
}

// Uses the first scripted moderator in participant order. A room without one gets no announcement.
void ScriptedMembers::announce(Room& room) {
    const auto staff = std::ranges::find_if(
        room.participants, [](const Participant& p) { return p.scripted && isModerator(p.displayRank()); });
    if (staff == room.participants.end())
        return;
    const QStringList& texts = announcements();
    m_stage.votes.announce(room, *staff, texts[m_random.between(0, static_cast<int>(texts.size()) - 1)],
                           false, false);
}

void ScriptedMembers::talk(Room& room) {
    Participant* speaker = someone(room);
    if (!speaker)
        return;
    // The ids and the chosen line are copied by value. When the delayed task runs, the room or
    // speaker may be gone; it looks both up again and drops the line if either is missing.
    const QUuid roomId = room.id;
    const QUuid speakerId = speaker->id;
    const QStringList& lines = chatLines();
    const QString line = lines[m_random.between(0, static_cast<int>(lines.size()) - 1)];
    // About half the lines set the first style field. Thirty percent carry the colour #0369a1, and
    // the rest an empty colour. The size is always 14.
    const TextStyle style{m_random.chance(0.5), m_random.chance(0.3) ? QStringLiteral("#0369a1") : QString(),
                          14};
    // Typing comes first, as it does for people.
    m_stage.chat.setTyping(room, *speaker, true);
    later(milliseconds{m_random.millis(1200, 3000)}, [this, roomId, speakerId, line, style] {
        Room* room = m_stage.core.directory.room(roomId);
        Participant* speaker = room ? room->participant(speakerId) : nullptr;
        if (!speaker)
            return;
        m_stage.chat.setTyping(*room, *speaker, false);
        m_stage.chat.send(*room, *speaker, line, style);
    });
}

// Uses the default evenVoiced = true, so voiced residents change status too.
void ScriptedMembers::changeStatus(Room& room) {
    if (Participant* member = someone(room))
        m_stage.self.setStatus(room, *member,
                               kStatuses[m_random.between(0, static_cast<int>(kStatuses.size()) - 1)]);
}

// Voiced residents are excluded so their mic places stay. A member muted at this moment is left
// alone. A speaker steps down; anyone else flips the raised hand.
void ScriptedMembers::toggleHand(Room& room) {
    Participant* member = someone(room, false);
    if (!member || member->isMutedAt(m_stage.core.now()))
        return;
    if (member->speaker)
        m_stage.voice.setSpeaker(room, *member, false, false);
    else
        m_stage.voice.setHand(room, *member, !member->handRaisedAt.has_value());
}

// Acts only while a scripted moderator sits in the room. It then serves real clients' knocks and
// hands as well as scripted ones.
void ScriptedMembers::moderate(Room& room) {
    const bool staffHere = std::ranges::any_of(
        room.participants, [](const Participant& p) { return p.scripted && isModerator(p.displayRank()); });
    if (!staffHere)
        return;
    const QDateTime now = m_stage.core.now();
    // Knockers wait a little first, so that people at a real client can answer them too.
    std::vector<QUuid> admitted;
    // Ids are collected first so the loop over `room.knocks` is done before decideKnock acts on
    // the room. A knock 20 or more seconds old is admitted.
    for (const auto& [id, knock] : room.knocks) {
        if (knock.state == Knock::State::Pending && knock.knockedAt.secsTo(now) >= 20)
            admitted.push_back(id);
    }
    for (const QUuid& id : admitted)
        m_stage.membership.decideKnock(room, id, true);
    Participant* waiting = nullptr;
    int speakers = 0;
    // `speakers` counts every current speaker. `waiting` ends up as the earliest hand raised at
    // least 8 seconds ago.
    for (Participant& p : room.participants) {
        speakers += p.speaker ? 1 : 0;
        if (p.handRaisedAt && p.handRaisedAt->secsTo(now) >= 8 &&
            (!waiting || *p.handRaisedAt < *waiting->handRaisedAt))
            waiting = &p;
    }
    // With no maxSpeakers set, there is no limit. With maxSpeakers 4, three speakers let the
    // waiting hand in, and four do not.
    if (waiting && (!room.voice.maxSpeakers || speakers < *room.voice.maxSpeakers))
        m_stage.voice.setSpeaker(room, *waiting, true, true);
}

// Refuses at kMost scripted members or when online count reaches capacity. A visitor is a Member
// with rank Member 30% of the time; otherwise it is a Guest with no rank.
void ScriptedMembers::arrive(Room& room) {
    if (scriptedCount(room) >= kMost || room.onlineCount() >= room.capacity)
        return;
    const QStringList& names = visitorNames();
    Participant visitor;
    visitor.id = m_random.uuid();
    visitor.name = names[m_random.between(0, static_cast<int>(names.size()) - 1)];
    visitor.mode = m_random.chance(0.3) ? JoinMode::Member : JoinMode::Guest;
    visitor.rank = visitor.mode == JoinMode::Member ? std::optional(Rank::Member) : std::nullopt;
    visitor.country = m_stage.core.options.localCountry;
    m_stage.membership.admitScripted(room, std::move(visitor));
}

// A room with only kFewest scripted members keeps them. someone(room, false) also spares staff and
// voiced residents, so only ordinary scripted members leave.
void ScriptedMembers::leave(Room& room) {
    if (scriptedCount(room) <= kFewest)
        return;
    if (Participant* member = someone(room, false))
        m_stage.membership.dismissScripted(room, member->id);
}

// The picture is stored first. Its id then goes with the chat message, so the message can refer to
// it.
void ScriptedMembers::postPicture(Room& room) {
    Participant* member = someone(room);
    if (!member)
        return;
    const QUuid imageId =
        m_stage.chat.storePicture(room, chatPicture(static_cast<quint32>(m_random.between(0, 1 << 30))));
    const QStringList& captions = pictureCaptions();
    m_stage.chat.send(room, *member, captions[m_random.between(0, static_cast<int>(captions.size()) - 1)],
                      TextStyle{}, imageId);
}

// Nothing starts while any vote is running in the room, so the script keeps at most one vote of
// its own at a time.
void ScriptedMembers::startVote(Room& room) {
    Participant* asker = someone(room);
    if (!asker || !m_stage.votes.running(room.id).empty())
        return;
    const QStringList& question =
        voteQuestions()[m_random.between(0, static_cast<int>(voteQuestions().size()) - 1)];
    const auto vote = m_stage.votes.start(room, *asker, question.first(), question.mid(1), false);
    if (!vote)
        return;
    const QUuid roomId = room.id;
    const QUuid voteId(vote->value(QStringLiteral("id")).toString());
    // The option count is read from the vote the service returned, so each ballot indexes within
    // the options it actually kept.
    const int options = static_cast<int>(vote->value(QStringLiteral("options")).toArray().size());
    // The others answer over the next half minute; the asker closes it after a minute.
    for (const Participant& p : room.participants) {
        if (!p.scripted || p.id == asker->id)
            continue;
        const QUuid voterId = p.id;
        const int option = m_random.between(0, options - 1);
        later(milliseconds{m_random.millis(2000, 30000)}, [this, roomId, voterId, voteId, option] {
            Room* room = m_stage.core.directory.room(roomId);
            if (const Participant* voter = room ? room->participant(voterId) : nullptr)
                m_stage.votes.ballot(*room, *voter, voteId, option);
        });
    }
    const QUuid askerId = asker->id;
    // The asker closes the vote after 60 seconds, but only if still in the room.
    later(std::chrono::seconds{60}, [this, roomId, askerId, voteId] {
        Room* room = m_stage.core.directory.room(roomId);
        if (const Participant* asker = room ? room->participant(askerId) : nullptr)
            m_stage.votes.finish(*room, *asker, voteId);
    });
}

} // namespace tarnwick::devservice::demo
