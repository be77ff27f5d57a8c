// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Basic
import Tarnwick.Foundation

// A themed menu item; `current` draws the check mark of a choice (the item itself never toggles it).
MenuItem {
    id: item

    property bool current: false
    /// A small picture before the label (a status badge, a mark); none when empty.
    property string picture
    /// The picture's round backing colour; transparent for none.
    property color pictureBacking: "transparent"

    implicitHeight: Theme.controlMd
    padding: Theme.space3
    Accessible.name: text
    Accessible.checkable: current
    Accessible.checked: current

    indicator: Text {
        x: item.mirrored ? item.width - width - Theme.space5 : Theme.space5
        anchors.verticalCenter: parent.verticalCenter
        visible: item.current
        text: "\u2713"
        color: Theme.primary
        font.pixelSize: Theme.fontBase
    }
    contentItem: Item {
        opacity: item.enabled ? 1 : Theme.dimmedOpacity
        Rectangle {
            // In the label's padding, past the check mark's column.
            x: Theme.space5 + Theme.space6 - Theme.space1
            anchors.verticalCenter: parent.verticalCenter
            visible: item.picture !== ""
            width: Theme.iconSm
            height: Theme.iconSm
            radius: width / 2
            color: item.pictureBacking
            Image {
                anchors.fill: parent
                anchors.margins: item.pictureBacking.a > 0 ? Theme.space1 / 2 : 0
                source: item.picture
                sourceSize.width: 2 * Theme.iconSm
                sourceSize.height: 2 * Theme.iconSm
            }
        }
        Text {
            anchors.fill: parent
            // Past the check mark's column, so labels line up whether checked or not; headings match.
            leftPadding: Theme.space5 + Theme.space6 + (item.picture !== "" ? Theme.iconSm + Theme.space2 : 0)
            text: item.text
            color: Theme.foreground
            font.pixelSize: Theme.fontBase
            elide: Text.ElideRight
            // Names in another script line up with the other labels.
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignVCenter
        }
    }
    arrow: Text {
        x: item.mirrored ? Theme.space3 : item.width - width - Theme.space3
        anchors.verticalCenter: parent.verticalCenter
        visible: item.subMenu !== null
        text: item.mirrored ? "\u2039" : "\u203A"
        color: Theme.mutedForeground
        font.pixelSize: Theme.fontMd
    }
    background: Rectangle {
        radius: Theme.radiusXs
        color: item.highlighted ? Theme.hover : "transparent"
    }
}
