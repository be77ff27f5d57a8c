// SPDX-License-Identifier: MIT
#include "room/members/MembersModel.h"

#include <QSet>

namespace tarnwick {

MembersModel::MembersModel(QObject* parent)
    : QAbstractListModel(parent) {
}

// This is a linear scan over the rows by exact id.
int MembersModel::find(const QString& id) const {
    for (int row = 0; row < count(); ++row) {
        if (m_rows.at(row).member.id == id)
            return row;
    }
    return -1;
}

// The count is taken before any change, so that countChanged fires only when the total differs at
// the end.
void MembersModel::update(const QList<MemberRow>& rows) {
    const int before = count();
    QSet<QString> kept;
    kept.reserve(rows.size());
    for (const MemberRow& row : rows)
        kept.insert(row.member.id);

    // Those gone first, from the end so the rows ahead keep their numbers.
    for (int row = count() - 1; row >= 0; --row) {
        if (!kept.contains(m_rows.at(row).member.id)) {
            beginRemoveRows({}, row, row);
            m_rows.removeAt(row);
            endRemoveRows();
        }
    }
    // Then each place in turn: it holds its member already, or the member moves up, or comes new.
    for (int place = 0; place < rows.size(); ++place) {
        const MemberRow& wanted = rows.at(place);
        int from = -1;
        for (int row = place; row < count(); ++row) {
            if (m_rows.at(row).member.id == wanted.member.id) {
                from = row;
                break;
            }
        }
        if (from < 0) {
            beginInsertRows({}, place, place);
            m_rows.insert(place, wanted);
            endInsertRows();
            continue;
        }
        if (from != place) {
            // For an upward move, the destination is the target place itself, which is the same
            // index QList::move uses, so the view and the list agree.
            beginMoveRows({}, from, from, {}, place);
            m_rows.move(from, place);
            endMoveRows();
        }
        // The row is replaced only when some field differs, so an unchanged member causes no
        // delegate refresh.
        if (m_rows.at(place) != wanted) {
            m_rows[place] = wanted;
            emit dataChanged(index(place), index(place));
        }
    }
    // A reorder with the same members keeps the count and does not signal.
    if (count() != before)
        emit countChanged();
}

int MembersModel::rowCount(const QModelIndex& parent) const {
    // This is a flat list, so any valid parent has no children.
    return parent.isValid() ? 0 : count();
}

QVariant MembersModel::data(const QModelIndex& index, int role) const {
    // An index out of range, or one with a parent, gives an empty QVariant.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const MemberRow& row = m_rows.at(index.row());
    const MemberView& member = row.member;
    switch (role) {
    case IdRole:
        return member.id;
    case NameRole:
        return member.name;
    case AvatarIndexRole:
        return member.avatarIndex;
    case DisplayRankRole:
        // Enums go to QML as plain ints. Rank and status are read against their own enums.
        return static_cast<int>(member.rank);
    case StatusRole:
        return static_cast<int>(member.status);
    case SpeakingRole:
        return member.speaking;
    case HasMicRole:
        return member.hasMic;
    case HandNumberRole:
        return row.handNumber;
    case HasCameraRole:
        return member.hasCamera;
    case SpeakerMutedRole:
        return member.speakerMuted;
    case TypingRole:
        return member.typing;
    case MutedRole:
        return row.muted;
    case IgnoredRole:
        return row.ignored;
    case IsMeRole:
        return row.isMe;
    case CameraRole:
        return static_cast<int>(row.camera);
    case CameraTitleRole:
        return row.cameraTitle;
    case CameraItemRole:
        return row.cameraItem;
    // An unknown role gives an empty QVariant.
    default:
        return {};
    }
}

// These are the names QML delegates use for each role. The id role is exposed as memberId.
QHash<int, QByteArray> MembersModel::roleNames() const {
    return {
        {IdRole, "memberId"},
        {NameRole, "name"},
        {AvatarIndexRole, "avatarIndex"},
        {DisplayRankRole, "displayRank"},
        {StatusRole, "status"},
        {SpeakingRole, "speaking"},
        {HasMicRole, "hasMic"},
        {HandNumberRole, "handNumber"},
        {HasCameraRole, "hasCamera"},
        {SpeakerMutedRole, "speakerMuted"},
        {TypingRole, "typing"},
        {MutedRole, "muted"},
        {IgnoredRole, "ignored"},
        {IsMeRole, "isMe"},
        {CameraRole, "camera"},
        {CameraTitleRole, "cameraTitle"},
        {CameraItemRole, "cameraItem"},
    };
}

} // namespace tarnwick
