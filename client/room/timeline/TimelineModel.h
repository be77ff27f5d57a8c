// SPDX-License-Identifier: MIT
#pragma once

#include "room/timeline/Timeline.h"

#include <QAbstractListModel>
#include <QColor>
#include <QtQml/qqmlregistration.h>

namespace tarnwick {

/// What a view shows of a line beyond its record, worked out by the room screen from the known
/// people, the user, the room's look and the theme.
class LineDecor {
public:
    struct Author {
        QString name; ///< "—" for an unknown sender
        int avatarIndex = 0;
        std::optional<DisplayRank> rank;
        QColor barColour; ///< the rank's colour, else the border colour
        QColor nameColour;
        bool boldName = false;
    };

    virtual ~LineDecor() = default;
    virtual Author author(const QString& memberId) const = 0;
    virtual bool mentionsMe(const TimelineEntry& entry) const = 0;
    virtual bool deletable(const TimelineEntry& entry) const = 0;
    virtual QString arrival(qint64 sentAt) const = 0;
    /// The line's own colour or the room's text colour, adapted to the theme.
    virtual QColor bodyColour(const TimelineEntry& entry) const = 0;
    /// A notice as styled text: the name in bold, joins in green and leaves in red.
    virtual QString noticeMarkup(const TimelineEntry& entry) const = 0;
    /// An announcement's header: who sent it, to everyone or to the admins.
    virtual QString announcementHeading(const TimelineEntry& entry) const = 0;
};

/// Entries as a list model with documented roles; the Everyone tab and the private chats derive
/// from it. Roles from "author" on come from the decor, and refreshDecor() announces their change
/// for every row at once, without rebuilding any.
class ChatEntriesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each room window owns its chats")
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
        AuthorRole,                  ///< "author": the sender's name, "—" when unknown
        AuthorRankRole,              ///< "authorRank": a DisplayRank, -1 when unknown
        AuthorAvatarRole,            ///< "authorAvatar"
        BarColourRole,               ///< "barColour"
        NameColourRole,              ///< "nameColour"
        NameBoldRole,                ///< "nameBold"
        MentionsMeRole,              ///< "mentionsMe": never in a private chat
        DeletableRole,               ///< "deletable": never in a private chat
        TimeRole,                    ///< "time": the arrival time as text
        BodyColourRole,              ///< "bodyColour"
        NoticeMarkupRole,            ///< "noticeMarkup": a notice as styled text, right to left
        HeadingRole,                 ///< "heading": an announcement's header
        MarkupRole,                  ///< "markup": a line's text as styled text, emoji as pictures
    };
    Q_ENUM(Role)

    explicit ChatEntriesModel(QObject* parent = nullptr);

    /// Who works out the decor roles; without one they are empty.
    void setDecor(const LineDecor* decor) { m_decor = decor; }
    /// The decor's answers may have changed (people, the user, the look, the theme, the language).
    void refreshDecor();

    int count() const { return rowTotal(); }
    const TimelineEntry& at(int row) const { return entryAt(row); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

protected:
    /// Private chats show no highlight and no delete button.
    virtual bool isPrivate() const { return false; }
    /// The rows: by default the entries this model keeps itself.
    virtual int rowTotal() const { return static_cast<int>(m_rows.size()); }
    virtual const TimelineEntry& entryAt(int row) const { return m_rows.at(row); }
    void insertRow(int row, const TimelineEntry& entry);
    void removeRow(int row);
    void resetRows(QList<TimelineEntry> rows);

    QList<TimelineEntry> m_rows;

private:
    const LineDecor* m_decor = nullptr;
};

/// The Everyone tab's entries, kept in step with its timeline row by row, each row pointing into
/// the timeline: an append inserts one
/// row at the end, a deletion removes one, a clear leaves one, and a change of the rules (ignoring
/// someone, entry notices, the join being known) inserts and removes only the rows it touches. No
/// change resets the model, so a view keeps its delegates.
class TimelineModel : public ChatEntriesModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each room window owns its timeline")

public:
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

protected:
    int rowTotal() const override { return static_cast<int>(m_shown.size()); }
    const TimelineEntry& entryAt(int row) const override;

private:
    /// Shows the entry just appended, if it is one and the rules show it; answers `added`.
    bool appended(bool added);
    /// Shows the timeline's entry `index` (or the own join notice) at `row`.
    void showAt(int row, qsizetype index);
    void hideAt(int row);

    static constexpr qsizetype kOwnJoin = -1;

    Timeline m_timeline;
    ShownRules m_rules;
    bool m_ownJoinShown = false;
    TimelineEntry m_ownJoin;
    /// Each row as the index of its entry in the timeline (kOwnJoin for the own join notice): a
    /// line is kept once, in the timeline, however long the session.
    QList<qsizetype> m_shown;
};

/// The lines of the selected private chat.
class PrivateLinesModel : public ChatEntriesModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each room window owns its private chats")

public:
    using ChatEntriesModel::ChatEntriesModel;

    /// Another chat's lines (a tab switch): the rows are replaced.
    void show(const QList<TimelineEntry>& lines);
    /// A line came to the chat shown.
    void append(const TimelineEntry& line);

protected:
    bool isPrivate() const override { return true; }
};

} // namespace tarnwick
