// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Layouts
import Tarnwick.Foundation
import Tarnwick.Controls

// How many people are in a room: a person mark and the count, tinted green while anyone is in,
// with a tooltip of its own.
Rectangle {
    id: pill

    property bool online: false
    property string text
    property string tooltip

    implicitWidth: row.implicitWidth + 2 * Theme.space4
    implicitHeight: Theme.controlXs
    radius: height / 2
    color: online ? Theme.successTint : Theme.muted

    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: Theme.space2
        Text {
            text: "\u{1F464}"
            font.family: Theme.emojiFamily
            font.pixelSize: Theme.fontXs
        }
        Text {
            text: pill.text
            font.pixelSize: Theme.fontSm
            font.bold: true
            color: pill.online ? Theme.successText : Theme.mutedForeground
        }
    }
    HoverTip { text: pill.tooltip }
}
