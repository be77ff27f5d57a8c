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

    implicitHeight: Theme.footerHeight
    color: Theme.panel

    Separator {
        anchors { left: parent.left; right: parent.right; top: parent.top }
        color: Theme.panelBorder
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: Theme.space7
        anchors.rightMargin: Theme.space7
        spacing: Theme.space4

        StatusDot {
            online: footer.home.anyoneOnline
        }
        Text {
            objectName: "usersTotal"
            text: footer.home.footerUsersText
            font.pixelSize: Theme.fontSm
            color: Theme.mutedForeground
        }
        Separator {
            vertical: true
            length: Theme.iconSm
        }
        Text {
            objectName: "roomsTotal"
            text: footer.home.footerRoomsText
            font.pixelSize: Theme.fontSm
            color: Theme.mutedForeground
        }
        Item { Layout.fillWidth: true }
    }
}
