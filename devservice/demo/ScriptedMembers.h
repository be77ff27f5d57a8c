// SPDX-License-Identifier: MIT
#pragma once

#include "devservice/core/Clock.h"
#include "devservice/core/Random.h"

#include <QUuid>
#include <map>
#include <set>
#include <vector>

namespace tarnwick::devservice {
struct ServiceCore;
struct Room;
struct Participant;
class Membership;
class ChatService;
class SelfService;
class VoiceService;
class VoteService;
} // namespace tarnwick::devservice

namespace tarnwick::devservice::demo {

/// The services the demo's members act through, as a client would.
struct Stage {
    ServiceCore& core;
    Membership& membership;
    ChatService& chat;
    SelfService& self;
    VoiceService& voice;
    VoteService& votes;
};

/// Makes rooms look alive: the demo's members chat in Arabic and English, type first, come and
/// go, change status, raise hands, post pictures, start votes that others answer and, where staff
/// sit, make announcements. Every choice comes from the demo's own random source, so a seeded run repeats
/// itself. With `voices` (a media server runs), a few residents hold mic places throughout, for the
/// demo speakers program to speak for.
class ScriptedMembers {
public:
    ScriptedMembers(Stage stage, Random& random, std::vector<QUuid> rooms, bool voices = false);

    /// Starts acting; each room gets its own rhythm.
    void start();
    /// Acts once in a room now (tests drive the script step by step this way too).
    void act(const QUuid& roomId);

private:
    Stage m_stage;
    Random& m_random;
    std::vector<QUuid> m_rooms;
    bool m_voices;
    std::set<QUuid> m_voiced;
    std::map<QUuid, Timer> m_rhythm;
    std::vector<Timer> m_pending;

    void schedule(const QUuid& roomId);
    void later(std::chrono::milliseconds delay, std::function<void()> task);
    /// A scripted member picked at random; the voiced ones keep their seats and places unless
    /// `evenVoiced`.
    Participant* someone(Room& room, bool evenVoiced = true);
    void seatVoices(Room& room);
    int scriptedCount(const Room& room) const;

    void talk(Room& room);
    void changeStatus(Room& room);
    void toggleHand(Room& room);
    void arrive(Room& room);
    void leave(Room& room);
    void postPicture(Room& room);
    void startVote(Room& room);
    void announce(Room& room);
    /// Scripted staff let knockers in and hand raised hands the mic, as a moderator would.
    void moderate(Room& room);
};

} // namespace tarnwick::devservice::demo
