// SPDX-License-Identifier: MIT
import QtQuick
import Tarnwick.Foundation
import Tarnwick.Controls
import Tarnwick.Room

// A text line's body: its picture, then its text in the line's own style, its direction taken
// from the text, aligned left. The text becomes selectable under the pointer, where a text editor
// stands in for the plain text item.
Column {
    id: body

    required property RoomScreen screen
    property string text
    /// The text as styled text, emoji drawn as pictures.
    property string markup
    property bool bold
    property int size: Theme.chatTextSize
    property color colour: Theme.foreground
    property string imageId
    property string author
    property bool hovered: false
    /// The width it takes unwrapped.
    readonly property real naturalWidth: Math.max(imageId !== "" ? Theme.chatPictureSize : 0,
                                                  text !== "" ? plain.implicitWidth : 0)

    spacing: Theme.space1

    // Qt 6.4's Loader cannot make a bound component ("outside its creation context"), so this
    // file is not bound and the loaded parts below read the body unqualified.
    // qmllint disable unqualified

    // Made only for a line with a picture: most lines have none, and the picture's parts (the
    // loader, the spinner, the marks) cost more than the rest of the line.
    Loader {
        active: body.imageId !== ""
        visible: active
        width: Theme.chatPictureSize
        height: active ? Theme.chatPictureSize : 0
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

    Text {
        id: plain
        visible: body.text !== "" && !selectable.active
        width: body.width
        text: body.markup
        textFormat: Text.StyledText
        // The pictures' addresses are absolute; a base outside qrc spares resolving each one
        // through the engine's file selector, which looks for selector folders every time.
        baseUrl: "image://emoji/"
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        horizontalAlignment: Text.AlignLeft
        color: body.colour
        font.pixelSize: body.size
        font.weight: body.bold ? Font.Bold : Font.Normal
    }
    Loader {
        id: selectable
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
