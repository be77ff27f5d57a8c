// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Basic
import Tarnwick.Foundation
import Tarnwick.Controls
import Tarnwick.Room

// The small bin of a line the user may delete.
AbstractButton {
    id: button

    implicitWidth: Theme.iconMd
    implicitHeight: Theme.iconMd
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    text: Tr.t("room.deleteMessage")
    Accessible.role: Accessible.Button
    Accessible.name: text

    HoverTip { text: button.text }
    background: Rectangle {
        radius: Theme.radiusXs
        color: button.hovered ? Theme.hover : "transparent"
        border.width: button.visualFocus ? Theme.stroke1 : 0
        border.color: Theme.ring
    }
    contentItem: Item {
        Mark {
            anchors.centerIn: parent
            name: "bin"
            size: Theme.iconXs
        }
    }
}
