// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tarnwick.Foundation
import Tarnwick.Controls
import Tarnwick.Room

// The room window's page: the room while the session lasts, then only the reason it ended.
Item {
    id: page
    objectName: "roomPage"

    // The people present, plainly listed until the room screen proper takes this place.
    ColumnLayout {
        anchors.fill: parent
        anchors.margins: Theme.space6
        spacing: Theme.space4
        visible: RoomWindow.state === RoomWindow.In

        RowLayout {
            spacing: Theme.space3
            Text {
                text: RoomWindow.session.roomName
                color: Theme.foreground
                font.pixelSize: Theme.fontLg
                font.bold: true
            }
            Text {
                objectName: "connectionStatus"
                visible: RoomWindow.hub.status === RoomHub.Connecting || RoomWindow.hub.status === RoomHub.Reconnecting
                text: RoomWindow.hub.status === RoomHub.Reconnecting ? Tr.t("room.reconnecting") : Tr.t("room.connecting")
                color: Theme.warning
            }
        }

        ParticipantList {
            objectName: "people"
            Layout.fillWidth: true
            Layout.fillHeight: true
            model: RoomWindow.hub.participantModel
        }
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
