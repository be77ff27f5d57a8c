// SPDX-License-Identifier: MIT
#pragma once

#include "room/records/Participant.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace tarnwick {

class Translator;

/// The people in the room as a plain list, in list order of their rank, then by name. Changes
/// arrive as whole lists and are applied row by row (insert, remove, move, change), so a view keeps
/// its place; only a full reload of the list resets the model.
class ParticipantListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each room hub owns its list")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1, ///< "id": participant id
        NameRole,                  ///< "name"
        DisplayRankRole,           ///< "displayRank": a DisplayRank
        RankLabelRole,             ///< "rankLabel": the rank's label in the current language
        AvatarIndexRole,           ///< "avatarIndex": into the avatar table; one's own chosen one
        StatusRole,                ///< "status": a PresenceStatus
        IsSpeakerRole,             ///< "isSpeaker": holds a mic place
        HandRaisedRole,            ///< "handRaised"
        MutedRole,                 ///< "muted": by the mute map, at the time of the last change
        IsMeRole,                  ///< "isMe"
    };
    Q_ENUM(Role)

    explicit ParticipantListModel(const Translator& translator, QObject* parent = nullptr);

    /// Brings the rows to `participants` step by step; none empties the list.
    void update(const std::optional<QList<Participant>>& participants);
    /// Brings one participant's row up to date, inserting it when it is not listed.
    void put(const Participant& participant);
    /// Removes the rows of that participant id.
    void remove(const QString& id);
    /// Replaces every row at once (a reload of the whole list).
    void reset(const std::optional<QList<Participant>>& participants);
    /// The ids that now count as muted.
    void setMuted(const QSet<QString>& ids);
    /// The user's own id and chosen avatar.
    void setMe(const QString& id, int avatarIndex);

    int count() const { return static_cast<int>(m_rows.size()); }
    /// The participant at a row, for tests and single-item views.
    const Participant& at(int row) const { return m_rows.at(row); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    static bool before(const Participant& a, const Participant& b);
    int find(const QString& id) const;
    /// put() without the count signal; true when a row was inserted.
    bool putRow(const Participant& participant);
    /// Where `participant` belongs among the rows other than `skip`.
    int slotFor(const Participant& participant, int skip = -1) const;
    void allChanged(const QList<int>& roles);

    const Translator& m_translator;
    QList<Participant> m_rows;
    QSet<QString> m_muted;
    QString m_meId;
    int m_meAvatar = 0;
};

} // namespace tarnwick
