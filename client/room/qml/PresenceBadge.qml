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
    readonly property string label: Tr.t(badge.presenceStyle.labelKey)

    readonly property PresenceStyle presenceStyle: PresenceStyle {
        status: badge.status
    }

    implicitWidth: Theme.iconMd
    implicitHeight: Theme.iconMd
    radius: width / 2
    color: badge.presenceStyle.badgeColour
    Accessible.role: Accessible.Graphic
    Accessible.name: label

    Image {
        anchors.centerIn: parent
        width: parent.width - Theme.space2
        height: width
        source: badge.presenceStyle.icon
        sourceSize.width: 2 * width
        sourceSize.height: 2 * height
        fillMode: Image.PreserveAspectFit
    }
    HoverTip { text: badge.label }
}
