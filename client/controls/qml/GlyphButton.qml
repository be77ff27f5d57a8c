// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Basic
import Tarnwick.Foundation

// A small square button that shows a glyph, with its text as tooltip and accessible name.
AbstractButton {
    id: control

    property string glyph
    /// The glyph is an emoji, drawn from the emoji font.
    property bool emoji: false
    property bool pressedState: false

    implicitWidth: Theme.controlSm
    implicitHeight: Theme.controlSm
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: text

    HoverTip { text: control.text }

    background: Rectangle {
        radius: Theme.radiusSm
        color: control.pressedState ? Theme.accent : control.hovered ? Theme.muted : "transparent"
        border.width: control.visualFocus ? Theme.stroke2 : 0
        border.color: Theme.ring
    }
    contentItem: Text {
        text: control.glyph
        font.family: control.emoji ? Theme.emojiFamily : Theme.textFamily
        font.pixelSize: Theme.fontMd
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: control.pressedState ? Theme.primary : Theme.foreground
        opacity: control.enabled ? 1 : Theme.dimmedOpacity
    }
}
