// SPDX-License-Identifier: MIT
#pragma once

#include "room/timeline/Timeline.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace tarnwick {

/// The Everyone tab's entries as a list model, kept in step with its timeline row by row: an
/// append inserts one row at the end, a deletion removes one, a clear leaves one, and a change of
/// the rules (ignoring someone, entry notices, the join being known) inserts and removes only the
/// rows it touches. No change resets the model, so a view keeps its delegates.
class TimelineModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each room window owns its timeline")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        KindRole = Qt::UserRole + 1, ///< "kind": a TimelineEntry::Kind
        EntryIdRole,                 ///< "entryId"
        SentAtRole,                  ///< "sentAt": local arrival, epoch milliseconds
        MemberIdRole,                ///< "memberId": a text line's sender
        TextRole,                    ///< "text"
        BoldRole,                    ///< "bold"
        ColorRole,                   ///< "color": the line's own colour, empty for the default
        SizeRole,                    ///< "size": pixels
        ImageIdRole,                 ///< "imageId": empty for none
        SenderNameRole,              ///< "senderName": an announcement's
        MessageRole,                 ///< "message": an announcement's
        AdminsOnlyRole,              ///< "adminsOnly"
        NoticeRole,                  ///< "notice": a TimelineEntry::Notice
        MemberNameRole,              ///< "memberName": a notice's, may be empty
    };
    Q_ENUM(Role)

    explicit TimelineModel(const Clock& clock, QObject* parent = nullptr);

    const Timeline& timeline() const { return m_timeline; }
    const ShownRules& rules() const { return m_rules; }
    void setRules(const ShownRules& rules);

    // The timeline's operations (see Timeline), each reflected in the rows.
    bool appendLine(const ChatMessage& message);
    bool appendAnnouncement(const Announcement& announcement);
    bool appendVoteResult(const FinishedVote& vote, const Translator& translator);
    void addNotice(TimelineEntry::Notice notice, const QString& name);
    void clear(const QString& by);
    bool removeLine(const QString& id);

    int count() const { return static_cast<int>(m_rows.size()); }
    const TimelineEntry& at(int row) const { return m_rows.at(row); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    /// Shows the entry just appended, if it is one and the rules show it; answers `added`.
    bool appended(bool added);
    void insertRow(int row, const TimelineEntry& entry);
    void removeRow(int row);

    Timeline m_timeline;
    ShownRules m_rules;
    QList<TimelineEntry> m_rows;
    bool m_ownJoinShown = false;
};

} // namespace tarnwick
