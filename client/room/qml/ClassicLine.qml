// SPDX-License-Identifier: MIT
import QtQuick
import Tarnwick.Foundation
import Tarnwick.Controls
import Tarnwick.Room

// A text line in the classic style, laid out left to right in every language: the rank bar, the
// avatar, a header with the name, the delete button and the time, then the body.
Item {
    id: line

    required property RoomScreen screen
    required property string entryId
    required property string text
    required property string markup
    required property bool bold
    required property int size
    required property string imageId
    required property string author
    required property int authorAvatar
    required property color barColour
    required property color nameColour
    required property bool nameBold
    required property bool mentionsMe
    required property bool deletable
    required property string time
    required property color bodyColour

    readonly property bool hovered: hover.hovered || ((remove.item as Item)?.activeFocus ?? false)

    width: ListView.view ? ListView.view.width : 0
    implicitHeight: Math.max(avatar.height, header.height + body.implicitHeight) + 2 * Theme.space2
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true
    Accessible.role: Accessible.ListItem
    Accessible.name: line.author + ": " + line.text

    HoverHandler { id: hover }

    Rectangle {
        anchors.fill: parent
        visible: line.mentionsMe
        color: line.screen.mentionTint
    }
    Rectangle {
        id: bar
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
        width: Theme.rankBarWidth
        color: line.barColour
    }
    AvatarDisc {
        id: avatar
        anchors { left: bar.right; leftMargin: Theme.space2; top: parent.top; topMargin: Theme.space2 }
        width: Theme.memberAvatarSize
        height: Theme.memberAvatarSize
        avatarIndex: line.authorAvatar
    }
    Item {
        id: header
        anchors {
            left: avatar.right; leftMargin: Theme.space2
            right: parent.right; rightMargin: Theme.space3
            top: parent.top; topMargin: Theme.space2
        }
        height: Theme.iconMd
        Text {
            anchors { left: parent.left; right: trailing.left; rightMargin: Theme.space2; verticalCenter: parent.verticalCenter }
            text: line.author
            horizontalAlignment: Text.AlignLeft
            color: line.nameColour
            font.pixelSize: Theme.fontSm
            font.bold: true
            elide: Text.ElideRight
        }
        Row {
            id: trailing
            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
            spacing: Theme.space2
            // Made only where the user may delete: a button costs about a fifth of a line.
            Loader {
                id: remove
                anchors.verticalCenter: parent.verticalCenter
                active: line.deletable
                visible: active
                // Loaded, so it reads the line unqualified: Qt 6.4 cannot load a bound component.
                // qmllint disable unqualified
                sourceComponent: DeleteLineButton {
                    opacity: line.hovered ? 1 : 0
                    onClicked: line.screen.deleteLine(line.entryId)
                }
                // qmllint enable unqualified
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: line.time
                color: Theme.mutedForeground
                font.pixelSize: Theme.fontXs
            }
        }
    }
    LineBody {
        id: body
        anchors { left: header.left; right: header.right; top: header.bottom; topMargin: Theme.space1 }
        screen: line.screen
        text: line.text
        markup: line.markup
        bold: line.bold
        size: line.size
        colour: line.bodyColour
        imageId: line.imageId
        author: line.author
        hovered: hover.hovered
    }
}
