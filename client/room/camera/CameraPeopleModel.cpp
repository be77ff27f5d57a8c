// SPDX-License-Identifier: MIT
#include "room/camera/CameraPeopleModel.h"

#include <QSet>

namespace tarnwick {

// Changes rows in place rather than resetting, in two passes. Rows whose id is gone are removed
// from the end backwards, so a removal never shifts a row not yet checked. Then each wanted place
// is filled by inserting, moving up or updating. Example: rows [A,B,C] and new list [C,A]: B goes,
// leaving [A,C]; place 0 finds C at row 1 and moves it up, giving [C,A]; place 1 already holds A.
void CameraPeopleModel::update(const QList<CameraPerson>& people) {
    const int before = count();
    QSet<QString> kept;
    for (const CameraPerson& person : people)
        kept.insert(person.id);
    for (int row = count() - 1; row >= 0; --row) {
        if (!kept.contains(m_people.at(row).id)) {
            beginRemoveRows({}, row, row);
            m_people.removeAt(row);
            endRemoveRows();
        }
    }
    for (int place = 0; place < people.size(); ++place) {
        const CameraPerson& wanted = people.at(place);
        int from = -1;
        // Rows before `place` already match the new list, so the search starts at `place` and any
        // row found is at or below it.
        for (int row = place; row < count(); ++row) {
            if (m_people.at(row).id == wanted.id) {
                from = row;
                break;
            }
        }
        if (from < 0) {
            beginInsertRows({}, place, place);
            m_people.insert(place, wanted);
            endInsertRows();
            continue;
        }
        if (from != place) {
            // from is always greater than place here, so moving up to destination `place` is a
            // valid move for the model.
            beginMoveRows({}, from, from, {}, place);
            m_people.move(from, place);
            endMoveRows();
        }
        // Same id with another name, rank or large flag: only the data changes, so the delegate
        // stays.
        if (m_people.at(place) != wanted) {
            m_people[place] = wanted;
            emit dataChanged(index(place), index(place));
        }
    }
    // Net size, so a removal balanced by an insertion sends no countChanged.
    if (count() != before)
        emit countChanged();
}

int CameraPeopleModel::rowCount(const QModelIndex& parent) const {
    // A flat list: only the invalid root has children.
    return parent.isValid() ? 0 : count();
}

QVariant CameraPeopleModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CameraPerson& person = m_people.at(index.row());
    switch (role) {
    case IdRole:
        return person.id;
    case NameRole:
    case Qt::DisplayRole:
        return person.name;
    case RankRole:
        return static_cast<int>(person.rank);
    case LargeRole:
        return person.large;
    default:
        return {};
    }
}

QHash<int, QByteArray> CameraPeopleModel::roleNames() const {
    return {{IdRole, "memberId"}, {NameRole, "name"}, {RankRole, "rank"}, {LargeRole, "large"}};
}

} // namespace tarnwick
