// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Basic
import Tarnwick.Foundation

// A 40 px title-bar button with a drawn glyph.
AbstractButton {
    id: control

    enum Glyph { Minimize, Maximize, Restore, Close }
    property int glyph: WindowButton.Glyph.Close
    property color hoverColor: Theme.titlebarHover

    implicitWidth: Theme.windowButtonWidth
    implicitHeight: Theme.titleBarHeight
    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    Accessible.name: text

    HoverTip { text: control.text }

    background: Rectangle {
        color: control.pressed || control.hovered ? control.hoverColor : "transparent"
    }

    contentItem: Item {
        Rectangle { // minimize: a bar
            visible: control.glyph === WindowButton.Glyph.Minimize
            anchors.centerIn: parent
            width: Theme.iconXs
            height: Theme.stroke1
            color: Theme.titlebarForeground
        }
        Rectangle { // maximize: a square
            visible: control.glyph === WindowButton.Glyph.Maximize
            anchors.centerIn: parent
            width: Theme.iconXs
            height: Theme.iconXs
            color: "transparent"
            border.color: Theme.titlebarForeground
        }
        Item { // restore: two overlapping squares, the back one up and to the end
            visible: control.glyph === WindowButton.Glyph.Restore
            anchors.centerIn: parent
            width: Theme.iconXs
            height: Theme.iconXs
            Rectangle {
                x: Theme.space1
                width: parent.width - Theme.space1
                height: width
                color: "transparent"
                border.color: Theme.titlebarForeground
            }
            Rectangle {
                y: Theme.space1
                width: parent.width - Theme.space1
                height: width
                color: Theme.titlebar
                border.color: Theme.titlebarForeground
            }
        }
        CloseCross {
            visible: control.glyph === WindowButton.Glyph.Close
            anchors.centerIn: parent
            size: Theme.iconSm
            color: Theme.titlebarForeground
        }
    }
}
