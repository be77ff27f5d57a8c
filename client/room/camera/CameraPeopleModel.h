// SPDX-License-Identifier: MIT
#pragma once

#include "room/records/Ranks.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tarnwick {

/// One member in a camera list: a request, a viewer or a watched camera.
struct CameraPerson {
    QString id;
    QString name;
    DisplayRank rank = DisplayRank::Guest;
    /// The strip's enlarged tile.
    bool large = false;

    friend bool operator==(const CameraPerson&, const CameraPerson&) = default;
};

/// A list of members for the camera views. A new list is applied row by row, so a video tile
/// keeps its delegate (and its attached video) while others come and go.
class CameraPeopleModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The camera views own their lists")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1, ///< "memberId"
        NameRole,                  ///< "name"
        RankRole,                  ///< "rank": a DisplayRank
        LargeRole,                 ///< "large"
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    void update(const QList<CameraPerson>& people);
    const QList<CameraPerson>& people() const { return m_people; }

    int count() const { return static_cast<int>(m_people.size()); }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<CameraPerson> m_people;
};

} // namespace tarnwick
