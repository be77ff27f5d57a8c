// SPDX-License-Identifier: MIT
import QtQuick
import Tarnwick.Foundation

// A drawn ×: two crossing strokes `size` long, for close buttons.
Item {
    id: cross

    property real size: Theme.iconXs
    property color color: Theme.foreground

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    Rectangle {
        anchors.centerIn: parent
        width: cross.size
        height: Theme.stroke1
        rotation: 45
        antialiasing: true
        color: cross.color
    }
    Rectangle {
        anchors.centerIn: parent
        width: cross.size
        height: Theme.stroke1
        rotation: -45
        antialiasing: true
        color: cross.color
    }
}
