// SPDX-License-Identifier: MIT
pragma ComponentBehavior: Bound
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

        ListView {
            id: people
            objectName: "people"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: Theme.space1
            model: RoomWindow.hub.participantModel
            ScrollBar.vertical: ScrollBar {}
            delegate: Rectangle {
                id: person
                required property string name
                required property int displayRank
                required property int avatarIndex
                required property int status
                required property bool isMe
                width: people.width
                height: Theme.controlMd
                radius: Theme.radiusSm
                color: person.isMe ? Theme.muted : "transparent"

                readonly property RankStyle rankStyle: RankStyle { rank: person.displayRank }

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: Theme.space3
                    anchors.rightMargin: Theme.space3
                    spacing: Theme.space3
                    AvatarDisc {
                        Layout.preferredWidth: Theme.iconLg
                        Layout.preferredHeight: Theme.iconLg
                        avatarIndex: person.avatarIndex
                    }
                    RankIcon { rank: person.displayRank }
                    Text {
                        Layout.fillWidth: true
                        text: person.name
                        elide: Text.ElideRight
                        horizontalAlignment: Text.AlignLeft
                        color: person.rankStyle.nameColour
                        font.bold: person.rankStyle.boldName
                    }
                    PresenceBadge { status: person.status }
                }
            }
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
