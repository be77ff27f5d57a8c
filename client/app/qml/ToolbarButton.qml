// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Basic
import Tarnwick.Foundation
import Tarnwick.Controls

// A square icon button of the toolbar; `pressedState` shows it held down.
AbstractButton {
    id: control

    property string glyph
    /// The glyph is an emoji, drawn from the emoji font.
    property bool emoji: false
    property bool pressedState: false

    implicitWidth: Theme.controlMd
    implicitHeight: Theme.controlMd
    hoverEnabled: true
    Accessible.name: text

    HoverTip { text: control.text }

    background: Rectangle {
        radius: Theme.radiusSm
        color: control.pressedState ? Theme.accent : control.hovered ? Theme.muted : "transparent"
    }
    contentItem: Text {
        text: control.glyph
        font.family: control.emoji ? Theme.emojiFamily : Theme.textFamily
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: Theme.fontLg
        color: control.pressedState ? Theme.primary : Theme.toolbarForeground
    }
}
