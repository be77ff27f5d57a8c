// SPDX-License-Identifier: MIT
import QtQuick
import Tarnwick.Foundation
import Tarnwick.Controls
import Tarnwick.Room

// An announcement (or a vote's result): a full-width light-blue band with a megaphone, who sent it
// for whom in a small bold header, and the message with its line breaks.
Rectangle {
    id: band

    required property string heading
    required property string message

    width: ListView.view ? ListView.view.width : 0
    implicitHeight: content.implicitHeight + 2 * Theme.space3
    color: Theme.announcementBand
    border.color: Theme.announcementEdge
    border.width: Theme.stroke1
    Accessible.role: Accessible.ListItem
    Accessible.name: band.heading + ": " + band.message

    Mark {
        id: megaphone
        x: Theme.space3
        y: Theme.space3
        name: "megaphone"
        size: Theme.iconMd
    }
    Column {
        id: content
        anchors {
            left: megaphone.right; leftMargin: Theme.space3
            right: parent.right; rightMargin: Theme.space3
            top: parent.top; topMargin: Theme.space3
        }
        spacing: Theme.space1
        Text {
            id: header
            width: parent.width
            text: band.heading
            color: Theme.foreground
            font.pixelSize: Theme.fontXs
            font.bold: true
            elide: Text.ElideRight
        }
        TextEdit {
            width: parent.width
            text: band.message
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
            color: Theme.foreground
            selectionColor: Theme.primary
            selectedTextColor: Theme.primaryForeground
            font.pixelSize: Theme.chatTextSize
        }
    }
}
