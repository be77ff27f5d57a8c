// SPDX-License-Identifier: MIT
#pragma once

#include "room/camera/MemberCamera.h"
#include "room/members/Members.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace tarnwick {

/// One row of the members list: the member and what the list knows besides.
struct MemberRow {
    MemberView member;
    int handNumber = 0; ///< place in the hand queue from 1; 0 without a raised hand
    bool muted = false; ///< by the mute map
    bool ignored = false;
    bool isMe = false;
    MemberCamera camera = MemberCamera::Off;
    QString cameraTitle; ///< the camera sign's text; empty without a camera
    QString cameraItem;  ///< the menu's camera item

    friend bool operator==(const MemberRow&, const MemberRow&) = default;
};

/// The members list in its order. A new list is applied row by row (remove, move, insert,
/// change), so a view keeps its delegates and its place when someone comes, goes, takes the
/// microphone or types.
class MembersModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each room screen owns its members list")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1, ///< "memberId"
        NameRole,                  ///< "name"
        AvatarIndexRole,           ///< "avatarIndex"
        DisplayRankRole,           ///< "displayRank": a DisplayRank
        StatusRole,                ///< "status": a PresenceStatus
        SpeakingRole,              ///< "speaking"
        HasMicRole,                ///< "hasMic"
        HandNumberRole,            ///< "handNumber": 0 without a raised hand
        HasCameraRole,             ///< "hasCamera"
        SpeakerMutedRole,          ///< "speakerMuted": has the room's audio off
        TypingRole,                ///< "typing"
        MutedRole,                 ///< "muted"
        IgnoredRole,               ///< "ignored"
        IsMeRole,                  ///< "isMe"
        CameraRole,                ///< "camera": a MemberCamera
        CameraTitleRole,           ///< "cameraTitle": the camera sign's tooltip
        CameraItemRole,            ///< "cameraItem": the menu's camera item
    };
    Q_ENUM(Role)

    explicit MembersModel(QObject* parent = nullptr);

    /// Brings the rows to `rows`, in that order.
    void update(const QList<MemberRow>& rows);

    int count() const { return static_cast<int>(m_rows.size()); }
    const MemberRow& at(int row) const { return m_rows.at(row); }
    /// The row of that member, or -1.
    int find(const QString& id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<MemberRow> m_rows;
};

} // namespace tarnwick
