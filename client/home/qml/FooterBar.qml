// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Layouts
import Tarnwick.Foundation
import Tarnwick.Home
import Tarnwick.Controls

// The service's totals: people online and rooms, across the real zones.
Rectangle {
    id: footer

    required property HomeScreenModel home

    implicitHeight: 32
    color: Theme.panel

    Rectangle {
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 1
        color: Theme.panelBorder
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 8

        Rectangle {
            implicitWidth: 8
            implicitHeight: 8
            radius: 4
            color: footer.home.anyoneOnline ? Theme.statusOnline : Theme.statusOffline
        }
        Text {
            objectName: "usersTotal"
            text: footer.home.footerUsersText
            font.pixelSize: 12
            color: Theme.mutedForeground
        }
        Rectangle {
            implicitWidth: 1
            implicitHeight: 14
            color: Theme.border
        }
        Text {
            objectName: "roomsTotal"
            text: footer.home.footerRoomsText
            font.pixelSize: 12
            color: Theme.mutedForeground
        }
        Item { Layout.fillWidth: true }
    }
}
