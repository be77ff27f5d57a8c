// SPDX-License-Identifier: MIT
import QtQuick
import Tarnwick.Foundation
import Tarnwick.Controls
import Tarnwick.Room

// The thin line above the members list, a room back area, its content at the end edge: the
// padlock of a locked room, the speakers count, and the people online or the connection's state.
Rectangle {
    id: line

    required property RoomScreen screen

    implicitHeight: Theme.statusLineHeight
    color: Theme.roomBack

    Row {
        anchors { right: parent.right; rightMargin: Theme.space3; verticalCenter: parent.verticalCenter }
        spacing: Theme.space3

        Mark {
            anchors.verticalCenter: parent.verticalCenter
            visible: line.screen.locked
            name: "lock"
            size: Theme.iconXs
            text: Tr.t("roomLock.lockedBadge")
        }
        Text {
            objectName: "speakersCount"
            anchors.verticalCenter: parent.verticalCenter
            text: line.screen.speakersText
            color: Theme.roomBackForeground
            font.pixelSize: Theme.fontXs
        }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            visible: line.screen.connecting
            width: Theme.dotSize
            height: width
            radius: width / 2
            color: Theme.warning
            SequentialAnimation on opacity {
                running: line.screen.connecting && line.visible
                loops: Animation.Infinite
                NumberAnimation { to: 0.3; duration: 700 }
                NumberAnimation { to: 1; duration: 700 }
            }
        }
        Text {
            objectName: "presence"
            anchors.verticalCenter: parent.verticalCenter
            text: line.screen.presenceText
            color: line.screen.connecting ? Theme.warning : Theme.roomBackForeground
            font.pixelSize: Theme.fontXs
        }
    }

    Rectangle {
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: Theme.stroke1
        color: Theme.roomBorder
    }
}
