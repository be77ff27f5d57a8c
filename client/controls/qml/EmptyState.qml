// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Layouts
import Tarnwick.Foundation

// A quiet centred notice: a round muted icon, a title and a description.
ColumnLayout {
    id: state

    property string title
    property string description
    property string glyph: "\u{1F4AC}"

    spacing: 8

    Rectangle {
        Layout.alignment: Qt.AlignHCenter
        width: 56; height: 56; radius: 28
        color: Theme.muted
        Text {
            anchors.centerIn: parent
            text: state.glyph
            font.pixelSize: 24
            color: Theme.mutedForeground
        }
    }
    Text {
        Layout.alignment: Qt.AlignHCenter
        text: state.title
        font.pixelSize: 16
        font.bold: true
        color: Theme.foreground
    }
    Text {
        Layout.alignment: Qt.AlignHCenter
        Layout.maximumWidth: 420
        visible: text.length > 0
        text: state.description
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 13
        color: Theme.mutedForeground
    }
}
