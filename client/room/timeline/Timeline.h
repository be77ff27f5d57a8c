// SPDX-License-Identifier: MIT
#pragma once

#include "room/hub/RoomHubEvents.h"
#include "room/records/Ranks.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace tarnwick {

class Clock;
class Translator;

/// One entry of the public chat. Every entry is stamped with the local time it arrived: the
/// service's own `sentAt` is not used.
struct TimelineEntry {
    enum class Kind { Text, Broadcast, System };
    enum class Notice { Joined, Left, Settings, Cleared };

    Kind kind = Kind::System;
    QString id;
    qint64 sentAt = 0; ///< local arrival, epoch milliseconds

    // A text line.
    QString memberId;
    QString text;
    ChatTextStyle style;
    std::optional<QString> imageId;

    // An announcement (a vote result is one too).
    QString senderName;
    QString message;
    bool adminsOnly = false;

    // A notice.
    Notice notice = Notice::Joined;
    QString memberName; ///< may be empty

    friend bool operator==(const TimelineEntry&, const TimelineEntry&) = default;
};

/// A chat line (public or private) as a text entry that arrived at `arrivedAt`.
TimelineEntry textEntry(const ChatMessage& message, qint64 arrivedAt);

/// The public chat of one room window: every entry of the session in arrival order, with no cap,
/// until the chat is cleared or the window goes.
class Timeline {
public:
    explicit Timeline(const Clock& clock);

    /// Each append answers false and changes nothing when an entry with that id is there already.
    bool appendLine(const ChatMessage& message);
    bool appendAnnouncement(const Announcement& announcement);
    /// "Vote result: {question}" and a line "option: count" per option (a missing count is 0).
    bool appendVoteResult(const FinishedVote& vote, const Translator& translator);
    /// A notice with a new random id.
    const TimelineEntry& addNotice(TimelineEntry::Notice notice, const QString& name);
    /// Everything goes; one `cleared` notice naming `by` is left, and clearedAt is now.
    void clear(const QString& by);
    /// The entry with that id, if any, goes; answers whether one did.
    bool removeLine(const QString& id);

    const QList<TimelineEntry>& entries() const { return m_entries; }
    std::optional<qint64> clearedAt() const { return m_clearedAt; }

private:
    bool has(const QString& id) const { return m_ids.contains(id); }
    const TimelineEntry& append(TimelineEntry entry);

    const Clock& m_clock;
    QList<TimelineEntry> m_entries;
    QSet<QString> m_ids;
    std::optional<qint64> m_clearedAt;
};

/// Who the user is, for deleting lines.
struct DeleteRights {
    QString meId;
    JoinMode myMode = JoinMode::Guest;
    DisplayRank myRank = DisplayRank::Guest;
};

/// Whether the user may delete `entry`: their own line unless they joined as a guest; someone
/// else's line only when they may moderate its sender (`senderRank`, from the known people; none
/// for an unknown sender). Never an announcement or a notice, never in a private chat.
bool canDelete(const TimelineEntry& entry, const DeleteRights& rights, std::optional<DisplayRank> senderRank,
               bool privateChat);

/// What decides which entries the Everyone tab shows.
struct ShownRules {
    QString myName;                 ///< empty: not known yet
    std::optional<qint64> joinedAt; ///< none: not known yet
    QSet<QString> ignored;          ///< member ids
    bool entryNotices = true;       ///< the room look's

    friend bool operator==(const ShownRules&, const ShownRules&) = default;
};

/// Whether an entry of the timeline is shown under `rules` (the own join notice aside).
bool isShown(const TimelineEntry& entry, const ShownRules& rules);
/// Whether the own "joined the room" notice leads the list: not once the chat was cleared after
/// joining, and not when entry notices are off.
bool showsOwnJoin(const ShownRules& rules, std::optional<qint64> clearedAt);
/// The shown list, as the Everyone tab has it: nothing while the name or the join time is unknown.
QList<TimelineEntry> shownEntries(const Timeline& timeline, const ShownRules& rules);
/// The notice of one's own arrival, stamped with the join time.
TimelineEntry ownJoinNotice(const ShownRules& rules);

} // namespace tarnwick
