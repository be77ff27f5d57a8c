// SPDX-License-Identifier: MIT
import QtQuick
import Tarnwick.Foundation
import Tarnwick.Controls
import Tarnwick.Room

// A presence status: its mark on a round badge of the status's colour, named by its label.
Rectangle {
    id: badge

    /// A PresenceStatus.
    property int status: PresenceStatus.Available
    readonly property string label: Tr.t(style.labelKey)

    PresenceStyle {
        id: style
        status: badge.status
    }

    implicitWidth: Theme.iconMd
    implicitHeight: Theme.iconMd
    radius: width / 2
    color: style.badgeColour
    Accessible.role: Accessible.Graphic
    Accessible.name: label

    Image {
        anchors.centerIn: parent
        width: parent.width - Theme.space2
        height: width
        source: style.icon
        sourceSize.width: 2 * width
        sourceSize.height: 2 * height
        fillMode: Image.PreserveAspectFit
    }
    HoverTip { text: badge.label }
}
