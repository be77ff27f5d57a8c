// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Basic
import Tarnwick.Foundation

// A small themed button: filled for the main choice, outlined for the other.
AbstractButton {
    id: control

    property bool filled: true

    implicitWidth: label.implicitWidth + 20
    implicitHeight: 28
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: text

    background: Rectangle {
        radius: 6
        color: control.filled ? Theme.primary : (control.hovered ? Theme.muted : "transparent")
        border.color: control.filled ? Theme.primary : Theme.border
        opacity: control.pressed ? 0.8 : 1
    }
    contentItem: Text {
        id: label
        text: control.text
        color: control.filled ? Theme.primaryForeground : Theme.foreground
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
