// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import Tarnwick.Foundation
import Tarnwick.Room

// The people in the room as a plain list: avatar, rank icon, name in the rank's colour and weight,
// presence badge; dimmed while muted. The order and every value come from the model.
ListView {
    id: list

    clip: true
    spacing: Theme.space1
    boundsBehavior: Flickable.StopAtBounds
    Accessible.role: Accessible.List
    ScrollBar.vertical: ScrollBar {}

    delegate: Item {
        id: row

        required property string name
        required property int displayRank
        required property int avatarIndex
        required property int status
        required property bool muted

        readonly property RankStyle rankStyle: RankStyle {
            rank: row.displayRank
        }

        width: ListView.view.width
        implicitHeight: Theme.avatarSize + Theme.space2
        Accessible.role: Accessible.ListItem
        Accessible.name: row.name

        Row {
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.leftMargin: Theme.space2
            spacing: Theme.space2

            AvatarDisc {
                anchors.verticalCenter: parent.verticalCenter
                avatarIndex: row.avatarIndex
            }
            RankIcon {
                anchors.verticalCenter: parent.verticalCenter
                rank: row.displayRank
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: row.name
                color: row.rankStyle.nameColour
                font.pixelSize: Theme.fontBase
                font.weight: row.rankStyle.boldName ? Font.Bold : Font.Medium
                opacity: row.muted ? Theme.dimmedOpacity : 1
                elide: Text.ElideRight
            }
            PresenceBadge {
                anchors.verticalCenter: parent.verticalCenter
                status: row.status
            }
        }
    }
}
