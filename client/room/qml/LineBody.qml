// SPDX-License-Identifier: MIT
import QtQuick
import Tarnwick.Foundation
import Tarnwick.Controls
import Tarnwick.Room

// The parts of a text line's body that its ChatLine leaves to QML: the picture, and the text made
// selectable under the pointer, where a text editor stands in for the painted text.
Item {
    id: body

    required property RoomScreen screen
    property string text
    property bool bold
    property int size: Theme.chatTextSize
    property color colour: Theme.foreground
    property string imageId
    property string author
    property bool hovered: false
    /// Where the text starts, under the picture.
    property real textTop: 0
    /// Whether the editor stands in for the text now.
    readonly property bool selecting: selectable.active

    // Qt 6.4's Loader cannot make a bound component ("outside its creation context"), so this
    // file is not bound and the loaded parts below read the body unqualified.
    // qmllint disable unqualified

    // Made only for a line with a picture: most lines have none, and the picture's parts (the
    // loader, the spinner, the marks) cost more than the rest of the line.
    Loader {
        active: body.imageId !== ""
        visible: active
        width: Theme.chatPictureSize
        height: Theme.chatPictureSize
        sourceComponent: Item {
            Accessible.role: Accessible.Graphic
            Accessible.name: Tr.t("room.pictureFrom", { name: body.author })

            ChatPicture {
                id: picture
                anchors.fill: parent
                cache: body.screen.pictureCache
                roomId: body.screen.roomId
                imageId: body.imageId
            }
            Rectangle {
                anchors.fill: parent
                visible: picture.state !== ChatPicture.Loaded
                color: Theme.muted
                radius: Theme.radiusSm
            }
            Spinner {
                anchors.centerIn: parent
                visible: picture.state === ChatPicture.Loading
                running: visible
            }
            Mark {
                anchors.centerIn: parent
                visible: picture.state === ChatPicture.Failed
                name: "picture-missing"
                size: Theme.iconLg
                text: Tr.t("room.pictureUnavailable")
            }
            MouseArea {
                anchors.fill: parent
                enabled: picture.state === ChatPicture.Loaded
                cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                onClicked: body.screen.openPicture(body.imageId, body.author)
            }
        }
    }

    Loader {
        id: selectable
        y: body.textTop
        active: body.hovered && body.text !== ""
        width: body.width
        sourceComponent: TextEdit {
            width: body.width
            text: body.text
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
            horizontalAlignment: TextEdit.AlignLeft
            color: body.colour
            selectionColor: Theme.primary
            selectedTextColor: Theme.primaryForeground
            font.pixelSize: body.size
            font.weight: body.bold ? Font.Bold : Font.Normal
        }
    }
    // qmllint enable unqualified
}
