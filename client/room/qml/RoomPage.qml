// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Basic
import Tarnwick.Foundation
import Tarnwick.Controls
import Tarnwick.Room

// The room window's page: the room while the session lasts, then only the reason it ended.
Item {
    id: page
    objectName: "roomPage"

    RoomScreenView {
        anchors.fill: parent
        visible: RoomWindow.state === RoomWindow.In
        screen: RoomWindow.screen
    }

    Column {
        objectName: "roomEnded"
        anchors.centerIn: parent
        width: Math.min(parent.width - 2 * Theme.space7, Theme.messageWidth)
        spacing: Theme.space6
        visible: RoomWindow.state === RoomWindow.Ended

        Text {
            width: parent.width
            text: RoomWindow.endedMessage
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: Theme.foreground
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
        CompactButton {
            anchors.horizontalCenter: parent.horizontalCenter
            text: Tr.t("common.close")
            onClicked: RoomWindow.close()
        }
    }
}
