// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Basic
import Tarnwick.Foundation

// A small themed button: filled for the main choice, outlined for the other.
AbstractButton {
    id: control

    property bool filled: true

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: Theme.controlSm
    horizontalPadding: Theme.space5
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: text

    background: Rectangle {
        radius: Theme.radiusSm
        color: control.filled ? Theme.primary : (control.hovered ? Theme.muted : "transparent")
        border.color: control.filled ? Theme.primary : Theme.border
        opacity: control.pressed ? Theme.pressedOpacity : 1
    }
    contentItem: Text {
        text: control.text
        color: control.filled ? Theme.primaryForeground : Theme.foreground
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
