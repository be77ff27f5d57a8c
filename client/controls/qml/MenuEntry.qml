// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Basic
import Tarnwick.Foundation

// A themed menu item; `current` draws the check mark of a choice (the item itself never toggles it).
MenuItem {
    id: item

    property bool current: false

    implicitHeight: 32
    Accessible.name: text
    Accessible.checkable: current
    Accessible.checked: current

    indicator: Text {
        x: item.mirrored ? item.width - width - 10 : 10
        anchors.verticalCenter: parent.verticalCenter
        visible: item.current
        text: "\u2713"
        color: Theme.primary
        font.pixelSize: 13
    }
    contentItem: Text {
        leftPadding: 22
        text: item.text
        color: Theme.foreground
        font.pixelSize: 13
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        implicitWidth: 160
        radius: Theme.radius - 6
        color: item.highlighted ? Theme.hover : "transparent"
    }
}
