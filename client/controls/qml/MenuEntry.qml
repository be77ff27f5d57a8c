// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Basic
import Tarnwick.Foundation

// A themed menu item; `current` draws the check mark of a choice (the item itself never toggles it).
MenuItem {
    id: item

    property bool current: false

    implicitHeight: Theme.controlMd
    padding: Theme.space3
    Accessible.name: text
    Accessible.checkable: current
    Accessible.checked: current

    indicator: Text {
        x: item.mirrored ? item.width - width - Theme.space5 : Theme.space5
        anchors.verticalCenter: parent.verticalCenter
        visible: item.current
        text: "\u2713"
        color: Theme.primary
        font.pixelSize: Theme.fontBase
    }
    contentItem: Text {
        // Past the check mark's column, so labels line up whether checked or not; headings match.
        leftPadding: Theme.space5 + Theme.space6
        text: item.text
        color: Theme.foreground
        font.pixelSize: Theme.fontBase
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: Theme.radiusXs
        color: item.highlighted ? Theme.hover : "transparent"
    }
}
