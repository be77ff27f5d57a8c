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

    spacing: Theme.space4

    Rectangle {
        Layout.alignment: Qt.AlignHCenter
        implicitWidth: Theme.icon2xl
        implicitHeight: Theme.icon2xl
        radius: height / 2
        color: Theme.muted
        Text {
            anchors.centerIn: parent
            text: state.glyph
            font.pixelSize: Theme.font3xl
            color: Theme.mutedForeground
        }
    }
    Text {
        Layout.alignment: Qt.AlignHCenter
        text: state.title
        font.pixelSize: Theme.fontLg
        font.bold: true
        color: Theme.foreground
    }
    Text {
        Layout.alignment: Qt.AlignHCenter
        Layout.maximumWidth: Theme.messageWidth
        visible: text.length > 0
        text: state.description
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: Theme.fontBase
        color: Theme.mutedForeground
    }
}
