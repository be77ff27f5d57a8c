// SPDX-License-Identifier: MIT
#include "room/timeline/TimelineModel.h"

#include "controls/emoji/EmojiMarkup.h"

#include <algorithm>

namespace tarnwick {

// ChatEntriesModel serves TimelineEntry rows to QML through named roles, and each subclass
// supplies its rows through rowTotal() and entryAt(). Record roles are read straight off the
// entry, while the decor roles are asked of the LineDecor and are empty without one. TimelineModel
// owns a Timeline and keeps m_shown, a list of indices into it, with kOwnJoin (-1) marking its own
// join notice at row 0. Every change passes through the model so it can emit per-row insert and
// remove signals in step with the timeline. PrivateLinesModel keeps whole copies in m_rows and
// replaces them when the tab switches.
ChatEntriesModel::ChatEntriesModel(QObject* parent)
    : QAbstractListModel(parent) {
}

void ChatEntriesModel::insertRow(int row, const TimelineEntry& entry) {
    beginInsertRows({}, row, row);
    m_rows.insert(row, entry);
    endInsertRows();
}

void ChatEntriesModel::removeRow(int row) {
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    endRemoveRows();
}

// A model reset does not touch the count property, so the size is compared before and after and
// countChanged fires only when the size moved.
void ChatEntriesModel::resetRows(QList<TimelineEntry> rows) {
    const int before = count();
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    if (count() != before)
        emit countChanged();
}

void ChatEntriesModel::refreshDecor() {
    if (count() == 0)
        return;
    // Every role from AuthorRole through HeadingRole depends on the decor, so these are the roles
    // announced. MarkupRole comes after them and is left out because it reads only the entry.
    QList<int> roles;
    for (int role = AuthorRole; role <= HeadingRole; ++role)
        roles.append(role);
    emit dataChanged(index(0), index(count() - 1), roles);
}

TimelineModel::TimelineModel(const Clock& clock, QObject* parent)
    : ChatEntriesModel(parent)
    , m_timeline(clock) {
}

const TimelineEntry& TimelineModel::entryAt(int row) const {
    // A row holds either a timeline index or kOwnJoin; the own join notice lives in the model
    // itself, not in the timeline.
    const qsizetype index = m_shown.at(row);
    return index == kOwnJoin ? m_ownJoin : m_timeline.entries().at(index);
}

void TimelineModel::showAt(int row, qsizetype index) {
    beginInsertRows({}, row, row);
    m_shown.insert(row, index);
    endInsertRows();
}

void TimelineModel::hideAt(int row) {
    beginRemoveRows({}, row, row);
    m_shown.removeAt(row);
    endRemoveRows();
}

void TimelineModel::setRules(const ShownRules& rules) {
    if (rules == m_rules)
        return;
    const int before = count();
    // The old rules are kept so that each entry's showing can be compared before and after the
    // change.
    const ShownRules old = std::exchange(m_rules, rules);

    // The own join notice leads; its text and time follow the rules.
    const bool ownJoin = showsOwnJoin(m_rules, m_timeline.clearedAt());
    // Row 0 is settled first, so the walk below can start at a known row. There are three cases:
    // the notice hides, it appears, or it stays but its name or join time changed.
    if (m_ownJoinShown && !ownJoin) {
        hideAt(0);
    } else if (!m_ownJoinShown && ownJoin) {
        m_ownJoin = ownJoinNotice(m_rules);
        showAt(0, kOwnJoin);
    } else if (ownJoin && m_ownJoin != ownJoinNotice(m_rules)) {
        m_ownJoin = ownJoinNotice(m_rules);
        emit dataChanged(index(0), index(0));
    }
    m_ownJoinShown = ownJoin;

    // Then each entry whose showing changed, walking the timeline and the rows together.
    int row = m_ownJoinShown ? 1 : 0;
    const QList<TimelineEntry>& entries = m_timeline.entries();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const bool was = isShown(entries.at(i), old);
        const bool is = isShown(entries.at(i), m_rules);
        if (was && !is) {
            hideAt(row);
        } else if (!was && is) {
            showAt(row++, i);
        } else if (is) {
            ++row;
        }
    }
    if (count() != before)
        emit countChanged();
}

// A successful append always puts the new entry last in the timeline. Since rows follow timeline
// order, it is inserted at the end of the rows.
bool TimelineModel::appended(bool added) {
    if (!added)
        return false;
    const qsizetype last = m_timeline.entries().size() - 1;
    if (isShown(m_timeline.entries().at(last), m_rules)) {
        showAt(count(), last);
        emit countChanged();
    }
    return true;
}

bool TimelineModel::appendLine(const ChatMessage& message) {
    return appended(m_timeline.appendLine(message));
}

bool TimelineModel::appendAnnouncement(const Announcement& announcement) {
    return appended(m_timeline.appendAnnouncement(announcement));
}

bool TimelineModel::appendVoteResult(const FinishedVote& vote, const Translator& translator) {
    return appended(m_timeline.appendVoteResult(vote, translator));
}

// A notice gets a new random id and is never refused as a duplicate, so the append counts as done.
void TimelineModel::addNotice(TimelineEntry::Notice notice, const QString& name) {
    m_timeline.addNotice(notice, name);
    appended(true);
}

void TimelineModel::clear(const QString& by) {
    const int before = count();
    // All rows go in one removal while the old indices are still valid, before the timeline itself
    // is emptied.
    if (!m_shown.isEmpty()) {
        beginRemoveRows({}, 0, before - 1);
        m_shown.clear();
        endRemoveRows();
    }
    m_timeline.clear(by);
    // Cleared now, so after any join already known: the own join notice goes with the rest.
    m_ownJoinShown = showsOwnJoin(m_rules, m_timeline.clearedAt());
    if (m_ownJoinShown) {
        m_ownJoin = ownJoinNotice(m_rules);
        showAt(0, kOwnJoin);
    }
    // Timeline::clear leaves exactly one entry, the `cleared` notice, at index 0. It is shown only
    // if the rules show it.
    const qsizetype last = m_timeline.entries().size() - 1;
    if (isShown(m_timeline.entries().at(last), m_rules))
        showAt(count(), last);
    if (count() != before)
        emit countChanged();
}

bool TimelineModel::removeLine(const QString& id) {
    const QList<TimelineEntry>& entries = m_timeline.entries();
    const auto found = std::ranges::find(entries, id, &TimelineEntry::id);
    if (found == entries.end())
        return false;
    const qsizetype index = found - entries.begin();
    // Not every entry has a row. A hidden entry is still removed from the timeline, but no row
    // signals are sent for it.
    const auto row = m_shown.indexOf(index);
    // The row goes before its entry, so a view never reads a row whose entry is gone.
    if (row >= 0) {
        beginRemoveRows({}, int(row), int(row));
        m_shown.removeAt(row);
    }
    m_timeline.removeLine(id);
    // The timeline closes the gap, so every later index drops by one. For example, removing index
    // 3 turns shown [0,3,5] into [0,5] and then into [0,4]. kOwnJoin (-1) is never above the
    // removed index, so it is left alone.
    for (qsizetype& shown : m_shown) {
        if (shown > index)
            --shown;
    }
    if (row >= 0) {
        // The removal ends only after the indices are corrected, so views react to a model whose
        // rows already point at the right entries.
        endRemoveRows();
        emit countChanged();
    }
    return true;
}

void PrivateLinesModel::show(const QList<TimelineEntry>& lines) {
    // A tab switch replaces every row in one reset, since the new chat's lines share nothing with
    // the old one's.
    resetRows(lines);
}

void PrivateLinesModel::append(const TimelineEntry& line) {
    insertRow(count(), line);
    emit countChanged();
}

int ChatEntriesModel::rowCount(const QModelIndex& parent) const {
    // A flat list has rows only under the invisible root.
    return parent.isValid() ? 0 : count();
}

QVariant ChatEntriesModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TimelineEntry& entry = at(index.row());
    switch (role) {
    case KindRole:
        // Enums go to QML as plain ints, in their declaration order.
        return QVariant::fromValue(static_cast<int>(entry.kind));
    case EntryIdRole:
        return entry.id;
    case SentAtRole:
        return entry.sentAt;
    case MemberIdRole:
        return entry.memberId;
    case TextRole:
        return entry.text;
    case BoldRole:
        return entry.style.bold;
    case ColorRole:
        return entry.style.color;
    case SizeRole:
        return entry.style.size;
    case ImageIdRole:
        // No image is given to QML as an empty string, never as an invalid value.
        return entry.imageId.value_or(QString());
    case SenderNameRole:
        return entry.senderName;
    case MessageRole:
        return entry.message;
    case AdminsOnlyRole:
        return entry.adminsOnly;
    case NoticeRole:
        return QVariant::fromValue(static_cast<int>(entry.notice));
    case MemberNameRole:
        return entry.memberName;
    case MarkupRole:
        // Made on demand, not stored: only the lines on screen ever need it.
        return emojiMarkup(entry.text, entry.style.size);
    default:
        break;
    }
    // Without a decor, every decor role answers an invalid value.
    if (!m_decor)
        return {};
    // Notice markup exists only for notices and a heading only for announcements; other kinds get
    // an empty string for these roles.
    if (role == NoticeMarkupRole)
        return entry.kind == TimelineEntry::Kind::System ? m_decor->noticeMarkup(entry) : QString();
    if (role == HeadingRole)
        return entry.kind == TimelineEntry::Kind::Broadcast ? m_decor->announcementHeading(entry) : QString();
    // The remaining decor roles describe a text line's author and body, so announcements and
    // notices get an invalid value.
    if (entry.kind != TimelineEntry::Kind::Text)
        return {};
    switch (role) {
    case AuthorRole:
        return m_decor->author(entry.memberId).name;
    case AuthorRankRole: {
        const std::optional<DisplayRank> rank = m_decor->author(entry.memberId).rank;
        // QML has no optional type, so an unknown rank is sent as -1.
        return rank ? static_cast<int>(*rank) : -1;
    }
    case AuthorAvatarRole:
        return m_decor->author(entry.memberId).avatarIndex;
    case BarColourRole:
        return m_decor->author(entry.memberId).barColour;
    case NameColourRole:
        return m_decor->author(entry.memberId).nameColour;
    case NameBoldRole:
        return m_decor->author(entry.memberId).boldName;
    case MentionsMeRole:
        // Private chats answer false before the decor is ever asked.
        return !isPrivate() && m_decor->mentionsMe(entry);
    case DeletableRole:
        return !isPrivate() && m_decor->deletable(entry);
    case TimeRole:
        return m_decor->arrival(entry.sentAt);
    case BodyColourRole:
        return m_decor->bodyColour(entry);
    default:
        return {};
    }
}

QHash<int, QByteArray> ChatEntriesModel::roleNames() const {
    return {
        {KindRole, "kind"},
        {EntryIdRole, "entryId"},
        {SentAtRole, "sentAt"},
        {MemberIdRole, "memberId"},
        {TextRole, "text"},
        {BoldRole, "bold"},
        {ColorRole, "color"},
        {SizeRole, "size"},
        {ImageIdRole, "imageId"},
        {SenderNameRole, "senderName"},
        {MessageRole, "message"},
        {AdminsOnlyRole, "adminsOnly"},
        {NoticeRole, "notice"},
        {MemberNameRole, "memberName"},
        {AuthorRole, "author"},
        {AuthorRankRole, "authorRank"},
        {AuthorAvatarRole, "authorAvatar"},
        {BarColourRole, "barColour"},
        {NameColourRole, "nameColour"},
        {NameBoldRole, "nameBold"},
        {MentionsMeRole, "mentionsMe"},
        {DeletableRole, "deletable"},
        {TimeRole, "time"},
        {BodyColourRole, "bodyColour"},
        {NoticeMarkupRole, "noticeMarkup"},
        {HeadingRole, "heading"},
        {MarkupRole, "markup"},
    };
}

} // namespace tarnwick
