// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Basic
import Tarnwick.Foundation
import Tarnwick.Controls
import Tarnwick.Room

// The left column's header row, a room frame: the user's own button (avatar with status badge,
// "Me", rank pill) opening the status menu; the room tools sit at its end.
Rectangle {
    id: header

    required property RoomScreen screen
    readonly property RoomSessionStore session: RoomWindow.session

    implicitHeight: Theme.roomHeaderHeight
    color: Theme.roomFrame

    Gloss { anchors.fill: parent }

    AbstractButton {
        id: me
        objectName: "meButton"
        anchors { left: parent.left; leftMargin: Theme.space3; verticalCenter: parent.verticalCenter }
        implicitWidth: meRow.implicitWidth + 2 * Theme.space2
        implicitHeight: Theme.controlMd
        hoverEnabled: true
        text: Tr.t("statusMenu.me")
        Accessible.role: Accessible.ButtonMenu
        Accessible.name: text
        onClicked: statusMenu.popup(me, 0, me.height)

        background: Rectangle {
            radius: Theme.radiusMd
            color: me.hovered ? Qt.rgba(0, 0, 0, 0.08) : "transparent"
        }
        contentItem: Item {}
        Row {
            id: meRow
            x: Theme.space2
            anchors.verticalCenter: parent.verticalCenter
            spacing: Theme.space2
            Item {
                anchors.verticalCenter: parent.verticalCenter
                width: Theme.memberAvatarSize
                height: Theme.memberAvatarSize
                AvatarDisc {
                    anchors.fill: parent
                    avatarIndex: header.session.avatarIndex
                }
                PresenceBadge {
                    anchors { right: parent.right; bottom: parent.bottom; margins: -Theme.space1 }
                    status: header.session.status
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: me.text
                color: Theme.roomFrameForeground
                font.pixelSize: Theme.fontBase
                font.weight: Font.DemiBold
            }
            RankPill {
                anchors.verticalCenter: parent.verticalCenter
                rank: header.session.rank
            }
        }
    }

    StatusMenu {
        id: statusMenu
        screen: header.screen
    }

    Row { // the room tools
        objectName: "roomTools"
        anchors { right: parent.right; rightMargin: Theme.space3; verticalCenter: parent.verticalCenter }
        spacing: Theme.space1
    }

    Rectangle {
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: Theme.stroke1
        color: Theme.roomBorder
    }
}
