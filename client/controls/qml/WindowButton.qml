// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Basic
import Tarnwick.Foundation

// A 40 px title-bar button with a drawn glyph.
AbstractButton {
    id: control

    enum Glyph { Minimize, Maximize, Restore, Close }
    property int glyph: WindowButton.Glyph.Close
    property color hoverColor: Qt.rgba(1, 1, 1, 0.15)

    implicitWidth: Theme.windowButtonWidth
    implicitHeight: Theme.titleBarHeight
    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    Accessible.name: text
    ToolTip.visible: hovered
    ToolTip.delay: 300
    ToolTip.text: text

    background: Rectangle {
        color: control.pressed || control.hovered ? control.hoverColor : "transparent"
    }

    contentItem: Item {
        Rectangle { // minimize: a bar
            visible: control.glyph === WindowButton.Glyph.Minimize
            anchors.centerIn: parent
            width: 10; height: 1
            color: Theme.titlebarForeground
        }
        Rectangle { // maximize: a square
            visible: control.glyph === WindowButton.Glyph.Maximize
            anchors.centerIn: parent
            width: 10; height: 10
            color: "transparent"
            border.color: Theme.titlebarForeground
        }
        Item { // restore: two overlapping squares
            visible: control.glyph === WindowButton.Glyph.Restore
            anchors.centerIn: parent
            width: 10; height: 10
            Rectangle { x: 2; y: 0; width: 8; height: 8; color: "transparent"; border.color: Theme.titlebarForeground }
            Rectangle { x: 0; y: 2; width: 8; height: 8; color: Theme.titlebar; border.color: Theme.titlebarForeground }
        }
        Item { // close: a cross
            visible: control.glyph === WindowButton.Glyph.Close
            anchors.centerIn: parent
            width: 12; height: 12
            Rectangle { anchors.centerIn: parent; width: 14; height: 1; rotation: 45; antialiasing: true; color: Theme.titlebarForeground }
            Rectangle { anchors.centerIn: parent; width: 14; height: 1; rotation: -45; antialiasing: true; color: Theme.titlebarForeground }
        }
    }
}
