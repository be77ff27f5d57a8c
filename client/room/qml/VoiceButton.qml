// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Basic
import Tarnwick.Foundation
import Tarnwick.Controls

// A button of the voice bar: a mark (or a spinner) over its label, pressed-looking while on.
AbstractButton {
    id: control

    property string mark
    property bool busy: false
    property bool dimmed: false
    property bool alert: false
    property bool on: false
    property string tip
    property string accessibleName: text

    implicitWidth: Math.max(Theme.controlLg, metrics.advanceWidth + 2 * Theme.space2)
    implicitHeight: Theme.controlLg + Theme.space3
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.description: tip

    HoverTip { text: control.tip }
    TextMetrics {
        id: metrics
        text: control.text
        font.pixelSize: Theme.fontXs
    }

    background: Rectangle {
        radius: Theme.radiusSm
        color: control.on ? Theme.micRow : control.hovered && control.enabled ? Theme.muted : "transparent"
        border.color: control.on ? Theme.primary : "transparent"
        opacity: control.pressed ? Theme.pressedOpacity : 1
    }
    contentItem: Item {
        Mark {
            anchors { horizontalCenter: parent.horizontalCenter; top: parent.top; topMargin: Theme.space1 }
            visible: !control.busy && control.mark !== ""
            name: control.mark
            size: Theme.iconMd
            opacity: control.dimmed || !control.enabled ? Theme.dimmedOpacity : 1
        }
        Spinner {
            anchors { horizontalCenter: parent.horizontalCenter; top: parent.top; topMargin: Theme.space1 }
            width: Theme.iconMd
            height: Theme.iconMd
            visible: control.busy
            running: visible
        }
        Text {
            anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom }
            text: control.text
            color: control.alert ? Theme.destructive : Theme.roomBackForeground
            opacity: control.enabled ? 1 : Theme.dimmedOpacity
            font.pixelSize: Theme.fontXs
        }
    }
}
