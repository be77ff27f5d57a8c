// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Basic
import Tarnwick.Foundation

// A themed one-line text field; `invalid` marks it as the one an error concerns.
TextField {
    id: field

    property bool invalid: false

    implicitHeight: Theme.controlSm
    leftPadding: Theme.space4
    rightPadding: Theme.space4
    color: Theme.foreground
    placeholderTextColor: Theme.mutedForeground
    selectionColor: Theme.primary
    selectedTextColor: Theme.primaryForeground
    font.pixelSize: Theme.fontBase

    background: Rectangle {
        radius: Theme.radiusSm
        color: field.enabled ? Theme.background : Theme.muted
        border.width: field.activeFocus || field.invalid ? Theme.stroke2 : Theme.stroke1
        border.color: field.invalid ? Theme.destructive : field.activeFocus ? Theme.ring : Theme.input
    }
}
