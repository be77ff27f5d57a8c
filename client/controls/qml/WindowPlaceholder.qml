// SPDX-License-Identifier: MIT
import QtQuick
import Tarnwick.Foundation

// Stands in for a window's content until its feature is built: names the route and the room.
Item {
    id: placeholder

    Column {
        anchors.centerIn: parent
        width: parent.width - 2 * Theme.space7
        spacing: Theme.space3

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Theme.iconXl
            height: width
            radius: height / 2
            color: Theme.muted
        }
        Text {
            width: parent.width
            text: WindowPage.routeKey
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideMiddle
            color: Theme.foreground
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            width: parent.width
            text: WindowPage.route
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideMiddle
            color: Theme.mutedForeground
            font.family: Theme.monoFamily
        }
        Text {
            width: parent.width
            visible: WindowPage.roomName.length > 0
            text: WindowPage.roomName
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            color: Theme.mutedForeground
        }
    }
}
