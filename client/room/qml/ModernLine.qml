// SPDX-License-Identifier: MIT
import QtQuick
import Tarnwick.Foundation
import Tarnwick.Controls
import Tarnwick.Room

// A text line in the modern style: a bubble at most 92% of the width holding a name tag (the rank
// edge, the avatar, the name and the rank icon) and the body, the delete button under it; no time.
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
    required property int authorRank
    required property int authorAvatar
    required property color barColour
    required property color nameColour
    required property bool mentionsMe
    required property bool deletable
    required property color bodyColour

    readonly property bool hovered: hover.hovered || ((remove.item as Item)?.activeFocus ?? false)
    readonly property real bubbleWidth: (ListView.view ? ListView.view.width : 0) * Theme.bubbleMaxShare

    width: ListView.view ? ListView.view.width : 0
    implicitHeight: bubble.height + (remove.visible ? remove.height : 0) + 2 * Theme.space1
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true
    Accessible.role: Accessible.ListItem
    Accessible.name: line.author + ": " + line.text

    HoverHandler { id: hover }

    Rectangle {
        id: bubble
        x: Theme.space3
        y: Theme.space1
        width: Math.min(line.bubbleWidth - Theme.space3,
                        Math.max(tag.implicitWidth, body.width) + 2 * Theme.space3)
        height: tag.height + body.implicitHeight + 3 * Theme.space2
        radius: Theme.radiusLg
        color: line.mentionsMe ? line.screen.mentionTint : Theme.surface
        border.color: Theme.roomBorder
        border.width: Theme.stroke1

        Row {
            id: tag
            x: Theme.space3
            y: Theme.space2
            height: Theme.iconLg
            spacing: Theme.space2
            Rectangle {
                width: Theme.rankBarWidth
                height: parent.height
                radius: width / 2
                color: line.barColour
            }
            AvatarDisc {
                anchors.verticalCenter: parent.verticalCenter
                width: Theme.iconLg
                height: Theme.iconLg
                avatarIndex: line.authorAvatar
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, line.bubbleWidth / 2)
                text: line.author
                color: line.nameColour
                font.pixelSize: Theme.fontSm
                font.bold: true
                elide: Text.ElideRight
            }
            RankIcon {
                anchors.verticalCenter: parent.verticalCenter
                visible: line.authorRank >= 0
                rank: line.authorRank
            }
        }
        LineBody {
            id: body
            x: Theme.space3
            anchors { top: tag.bottom; topMargin: Theme.space2 }
            width: Math.min(naturalWidth, line.bubbleWidth - 3 * Theme.space3)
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
    // Made only where the user may delete (see ClassicLine).
    Loader {
        id: remove
        anchors { left: bubble.left; top: bubble.bottom }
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
}
