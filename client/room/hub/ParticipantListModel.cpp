// SPDX-License-Identifier: MIT
#include "room/hub/ParticipantListModel.h"

#include "foundation/i18n/Translator.h"
#include "room/records/Avatars.h"

#include <algorithm>

namespace tarnwick {

ParticipantListModel::ParticipantListModel(const Translator& translator, QObject* parent)
    : QAbstractListModel(parent)
    , m_translator(translator) {
    // A language change only alters rank labels, so every row is refreshed for that role alone.
    connect(&translator, &Translator::languageChanged, this, [this] { allChanged({RankLabelRole}); });
}

// Rank order first, then name ignoring case, then id; two rows tie only when their ids are equal.
bool ParticipantListModel::before(const Participant& a, const Participant& b) {
    const int orderA = listOrder(a.displayRank());
    const int orderB = listOrder(b.displayRank());
    if (orderA != orderB)
        return orderA < orderB;
    const int byName = a.name.compare(b.name, Qt::CaseInsensitive);
    if (byName != 0)
        return byName < 0;
    return a.id < b.id;
}

// A linear scan with equalIds; -1 when no row has the id.
int ParticipantListModel::find(const QString& id) const {
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (equalIds(m_rows.at(i).id, id))
            return static_cast<int>(i);
    }
    return -1;
}

int ParticipantListModel::slotFor(const Participant& participant, int skip) const {
    // The rows are in order (the skipped one too, with its old values), so the rows that come
    // before it are a prefix.
    const auto end = std::partition_point(m_rows.cbegin(), m_rows.cend(),
                                          [&](const Participant& row) { return before(row, participant); });
    const auto slot = static_cast<int>(end - m_rows.cbegin());
    // The skipped row still sits in the list, so a slot past it counts one too many: rows A,B,C,D
    // with B (row 1) now belonging after D give a partition point of 4, and 3 once B is left out.
    return skip >= 0 && skip < slot ? slot - 1 : slot;
}

bool ParticipantListModel::putRow(const Participant& p) {
    const int row = find(p.id);
    if (row < 0) {
        const int slot = slotFor(p);
        beginInsertRows({}, slot, slot);
        m_rows.insert(slot, p);
        endInsertRows();
        return true;
    }
    const Participant& old = m_rows.at(row);
    if (old == p)
        return false;
    // Everything but the place may have changed; the place only when the rank or name did.
    const bool placed = old.name == p.name && listOrder(old.displayRank()) == listOrder(p.displayRank());
    const int slot = placed ? row : slotFor(p, row);
    if (slot != row) {
        // Qt's move destination counts positions before the move: moving row 1 to slot 3 of the
        // list without it means destination 4, hence slot + 1 when moving down.
        beginMoveRows({}, row, row, {}, slot > row ? slot + 1 : slot);
        m_rows.move(row, slot);
        endMoveRows();
    }
    // The new values are written after the move, at the row's final index, and one dataChanged
    // covers every role.
    m_rows[slot] = p;
    emit dataChanged(index(slot), index(slot));
    return false;
}

void ParticipantListModel::put(const Participant& participant) {
    if (putRow(participant))
        emit countChanged();
}

void ParticipantListModel::remove(const QString& id) {
    const int before = count();
    // From the last row down, so removing a row does not shift the ones still to be checked; every
    // row with the id goes.
    for (int row = count() - 1; row >= 0; --row) {
        if (equalIds(m_rows.at(row).id, id)) {
            beginRemoveRows({}, row, row);
            m_rows.removeAt(row);
            endRemoveRows();
        }
    }
    if (count() != before)
        emit countChanged();
}

void ParticipantListModel::update(const std::optional<QList<Participant>>& participants) {
    const QList<Participant> next = participants.value_or(QList<Participant>());
    const int before = count();
    QSet<QString> wanted;
    wanted.reserve(next.size());
    for (const Participant& p : next)
        wanted.insert(p.id);
    // Rows missing from the new list go first, then each new participant is inserted, moved or
    // changed in place, so a view keeps its position; the count is signalled once at the end.
    for (int row = count() - 1; row >= 0; --row) {
        if (!wanted.contains(m_rows.at(row).id)) {
            beginRemoveRows({}, row, row);
            m_rows.removeAt(row);
            endRemoveRows();
        }
    }
    for (const Participant& p : next)
        putRow(p);
    if (count() != before)
        emit countChanged();
}

void ParticipantListModel::reset(const std::optional<QList<Participant>>& participants) {
    const int before = count();
    beginResetModel();
    m_rows = participants.value_or(QList<Participant>());
    // Later inserts and moves search the rows assuming this order, so the whole list is sorted
    // here.
    std::ranges::stable_sort(m_rows, &ParticipantListModel::before);
    endResetModel();
    if (count() != before)
        emit countChanged();
}

void ParticipantListModel::setMuted(const QSet<QString>& ids) {
    if (ids == m_muted)
        return;
    // Only ids whose muted state flipped, the symmetric difference of the old and new sets, get
    // their row refreshed.
    const QSet<QString> changed = (ids - m_muted) + (m_muted - ids);
    m_muted = ids;
    for (int row = 0; row < count(); ++row) {
        if (changed.contains(m_rows.at(row).id))
            emit dataChanged(index(row), index(row), {MutedRole});
    }
}

void ParticipantListModel::setMe(const QString& id, int avatarIndex) {
    if (id == m_meId && avatarIndex == m_meAvatar)
        return;
    m_meId = id;
    m_meAvatar = avatarIndex;
    // isMe and the own avatar can change on any row, so all rows are refreshed for those two
    // roles.
    allChanged({IsMeRole, AvatarIndexRole});
}

int ParticipantListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant ParticipantListModel::data(const QModelIndex& index, int role) const {
    // Rows outside the list, or with a parent, answer an empty value.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Participant& p = m_rows.at(index.row());
    // An empty own id matches no row, even a participant whose id is empty.
    const bool isMe = !m_meId.isEmpty() && p.id == m_meId;
    switch (role) {
    case IdRole:
        return p.id;
    case NameRole:
        return p.name;
    case DisplayRankRole:
        return static_cast<int>(p.displayRank());
    case RankLabelRole:
        return m_translator.translate(labelKey(p.displayRank()));
    case AvatarIndexRole:
        // The service never sends avatars: one's own is the one chosen here, others' come from ids.
        return isMe ? m_meAvatar : avatarIndexForId(p.id);
    case StatusRole:
        return static_cast<int>(p.status);
    case IsSpeakerRole:
        return p.isSpeaker;
    case HandRaisedRole:
        return p.handRaisedAt.has_value();
    case MutedRole:
        return m_muted.contains(p.id);
    case IsMeRole:
        return isMe;
    default:
        return {};
    }
}

QHash<int, QByteArray> ParticipantListModel::roleNames() const {
    return {
        {IdRole, "id"},
        {NameRole, "name"},
        {DisplayRankRole, "displayRank"},
        {RankLabelRole, "rankLabel"},
        {AvatarIndexRole, "avatarIndex"},
        {StatusRole, "status"},
        {IsSpeakerRole, "isSpeaker"},
        {HandRaisedRole, "handRaised"},
        {MutedRole, "muted"},
        {IsMeRole, "isMe"},
    };
}

void ParticipantListModel::allChanged(const QList<int>& roles) {
    // index(-1) would be invalid, so an empty list emits nothing.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(count() - 1), roles);
}

} // namespace tarnwick
