// SPDX-License-Identifier: MIT
import QtQuick
import Tarnwick.Foundation
import Tarnwick.Controls

// One of the room screen's small marks, by name, with its text as tooltip and accessible name.
// `pulse` makes it breathe (speaking, typing, a pending request).
Image {
    id: mark

    property string name
    property string text
    property bool pulse: false
    property int size: Theme.iconSm

    source: name ? "qrc:/tarnwick/marks/" + name + ".svg" : ""
    sourceSize.width: 2 * size
    sourceSize.height: 2 * size
    width: size
    height: size
    Accessible.role: Accessible.Graphic
    Accessible.name: text

    HoverTip { text: mark.text; visible: mark.text !== "" }

    SequentialAnimation on opacity {
        running: mark.pulse && mark.visible
        loops: Animation.Infinite
        onRunningChanged: if (!running) mark.opacity = 1
        NumberAnimation { to: 0.35; duration: 600; easing.type: Easing.InOutQuad }
        NumberAnimation { to: 1; duration: 600; easing.type: Easing.InOutQuad }
    }
}
