// SPDX-License-Identifier: MIT
import QtQuick
import Tarnwick.Foundation
import Tarnwick.Controls
import Tarnwick.Room

// The top of the Everyone tab: the welcome text centred and right to left in a frame, or in the
// sales room unframed under a bold greeting.
Item {
    id: block
    objectName: "welcome"

    required property RoomScreen screen

    implicitHeight: frame.height + 2 * Theme.space3

    Rectangle {
        id: frame
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: Theme.space3 }
        height: content.implicitHeight + 2 * Theme.space4
        color: block.screen.salesRoom ? "transparent" : Theme.surface
        opacity: block.screen.salesRoom ? 1 : 0.92
        border.width: block.screen.salesRoom ? 0 : Theme.stroke1
        border.color: Theme.roomBorder
        radius: Theme.radius
    }
    Column {
        id: content
        anchors { left: frame.left; right: frame.right; top: frame.top; margins: Theme.space4 }
        spacing: Theme.space2
        Text {
            width: parent.width
            visible: block.screen.salesRoom
            text: block.screen.greeting
            horizontalAlignment: Text.AlignRight
            color: block.screen.welcomeColour
            font.pixelSize: Theme.chatTextSize
            font.bold: true
        }
        TextEdit {
            width: parent.width
            text: block.screen.welcomeText
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            horizontalAlignment: block.screen.salesRoom ? TextEdit.AlignRight : TextEdit.AlignHCenter
            color: block.screen.welcomeColour
            selectionColor: Theme.primary
            selectedTextColor: Theme.primaryForeground
            font.pixelSize: Theme.chatTextSize
            font.weight: block.screen.salesRoom ? Font.Normal : Font.DemiBold
        }
    }
}
