// SPDX-License-Identifier: MIT
#include "room/timeline/Timeline.h"

#include "foundation/i18n/Translator.h"
#include "foundation/timing/Clock.h"

#include <QUuid>

namespace tarnwick {
namespace {

// A notice has no message to take an id from, so it gets a random one.
QString newId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

TimelineEntry announcementEntry(const QString& id, const QString& senderName, const QString& message,
                                bool adminsOnly) {
    TimelineEntry entry;
    entry.kind = TimelineEntry::Kind::Broadcast;
    entry.id = id;
    entry.senderName = senderName;
    entry.message = message;
    entry.adminsOnly = adminsOnly;
    return entry;
}

TimelineEntry noticeEntry(const QString& id, TimelineEntry::Notice notice, const QString& name) {
    TimelineEntry entry;
    entry.kind = TimelineEntry::Kind::System;
    entry.id = id;
    entry.notice = notice;
    entry.memberName = name;
    return entry;
}

} // namespace

TimelineEntry textEntry(const ChatMessage& message, qint64 arrivedAt) {
    TimelineEntry line;
    line.kind = TimelineEntry::Kind::Text;
    line.id = message.id;
    line.sentAt = arrivedAt;
    line.memberId = message.sender.id;
    line.text = message.text;
    line.style = message.style;
    line.imageId = message.imageId;
    return line;
}

Timeline::Timeline(const Clock& clock)
    : m_clock(clock) {
}

const TimelineEntry& Timeline::append(TimelineEntry entry) {
    // Every entry is stamped with the clock on insertion, overwriting any sentAt the caller set;
    // this is why appendLine passes 0.
    entry.sentAt = m_clock.now().count();
    // The id set is kept in step with the list: clear empties both, and removeLine removes from
    // both.
    m_ids.insert(entry.id);
    m_entries.append(std::move(entry));
    return m_entries.constLast();
}

bool Timeline::appendLine(const ChatMessage& message) {
    // A repeated message id adds nothing and returns false.
    if (has(message.id))
        return false;
    append(textEntry(message, 0)); // stamped on the way in
    return true;
}

bool Timeline::appendAnnouncement(const Announcement& announcement) {
    if (has(announcement.id))
        return false;
    append(announcementEntry(announcement.id, announcement.sender.name, announcement.message,
                             announcement.adminsOnly));
    return true;
}

bool Timeline::appendVoteResult(const FinishedVote& vote, const Translator& translator) {
    if (has(vote.id))
        return false;
    QStringList lines{
        translator.text(QStringLiteral("votes.result"), {{QStringLiteral("question"), vote.question}})};
    // Options pair with counts by index, and a missing count reads as 0. Options {Yes, No} with
    // counts {3} give "Yes: 3" and "No: 0".
    for (qsizetype i = 0; i < vote.options.size(); ++i)
        lines << vote.options[i] + QStringLiteral(": ") + QString::number(vote.counts.value(i, 0));
    // The result is shown as a broadcast under the name of whoever requested the vote.
    append(announcementEntry(vote.id, vote.requestedBy.name, lines.join(u'\n'), vote.adminsOnly));
    return true;
}

const TimelineEntry& Timeline::addNotice(TimelineEntry::Notice notice, const QString& name) {
    // Notices are not checked for duplicates; each one gets a new id.
    return append(noticeEntry(newId(), notice, name));
}

void Timeline::clear(const QString& by) {
    m_entries.clear();
    m_ids.clear();
    // After a clear the list holds exactly one entry, the Cleared notice, and its stamp becomes
    // m_clearedAt.
    addNotice(TimelineEntry::Notice::Cleared, by);
    m_clearedAt = m_entries.constLast().sentAt;
}

bool Timeline::removeLine(const QString& id) {
    // An unknown id removes nothing; a known one removes every entry carrying it.
    if (!m_ids.remove(id))
        return false;
    m_entries.removeIf([&id](const TimelineEntry& entry) { return entry.id == id; });
    return true;
}

bool canDelete(const TimelineEntry& entry, const DeleteRights& rights, std::optional<DisplayRank> senderRank,
               bool privateChat) {
    // Only text lines outside private chats can be deleted.
    if (privateChat || entry.kind != TimelineEntry::Kind::Text)
        return false;
    // Anyone but a guest may delete their own lines, whatever their rank. An empty meId skips this
    // check, so lines with an empty memberId are not taken as one's own.
    if (!rights.meId.isEmpty() && entry.memberId == rights.meId)
        return rights.myMode != JoinMode::Guest;
    // Other lines need the sender's rank to be known; without it they cannot be deleted.
    return senderRank && canModerate(rights.myRank, *senderRank);
}

bool isShown(const TimelineEntry& entry, const ShownRules& rules) {
    // Nothing shows without a join time and one's own name. Entries stamped exactly at joinedAt do
    // show.
    if (!rules.joinedAt || rules.myName.isEmpty() || entry.sentAt < *rules.joinedAt)
        return false;
    switch (entry.kind) {
    case TimelineEntry::Kind::Text:
        return !rules.ignored.contains(entry.memberId);
    case TimelineEntry::Kind::Broadcast:
        return true;
    case TimelineEntry::Kind::System:
        // Cleared and Settings notices show even when entry notices are turned off.
        return rules.entryNotices || entry.notice == TimelineEntry::Notice::Cleared ||
               entry.notice == TimelineEntry::Notice::Settings;
    }
    return false;
}

bool showsOwnJoin(const ShownRules& rules, std::optional<qint64> clearedAt) {
    // The own-join notice is hidden when a clear came at or after joining. With a join at 100, a
    // clear at 150 hides it and a clear at 90 does not.
    return rules.joinedAt && !rules.myName.isEmpty() && rules.entryNotices &&
           !(clearedAt && *clearedAt >= *rules.joinedAt);
}

TimelineEntry ownJoinNotice(const ShownRules& rules) {
    TimelineEntry notice =
        noticeEntry(QStringLiteral("own-join"), TimelineEntry::Notice::Joined, rules.myName);
    // The notice carries the join time as its stamp.
    notice.sentAt = rules.joinedAt.value_or(0);
    return notice;
}

QList<TimelineEntry> shownEntries(const Timeline& timeline, const ShownRules& rules) {
    QList<TimelineEntry> out;
    if (!rules.joinedAt || rules.myName.isEmpty())
        return out;
    if (showsOwnJoin(rules, timeline.clearedAt()))
        out.append(ownJoinNotice(rules));
    for (const TimelineEntry& entry : timeline.entries()) {
        if (isShown(entry, rules))
            out.append(entry);
    }
    return out;
}

} // namespace tarnwick
