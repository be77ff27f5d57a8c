// SPDX-License-Identifier: MIT
import QtQuick
import Tarnwick.Foundation
import Tarnwick.Controls
import Tarnwick.Room

// A text line in the classic style, laid out left to right in every language: the rank bar, the
// avatar, a header with the name, the delete button and the time, then the body. The line item
// paints all but the delete button, the picture and the selectable text.
ChatLine {
    id: line

    required property RoomScreen screen
    required property string entryId
    required text
    required bold
    required size
    required imageId
    required author
    required authorAvatar
    required barColour
    required nameColour
    required mentionsMe
    required deletable
    required time
    required bodyColour

    readonly property bool hovered: hover.hovered || ((remove.item as Item)?.activeFocus ?? false)

    width: ListView.view ? ListView.view.width : 0
    mentionTint: line.screen.mentionTint
    textHidden: body.selecting
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true
    Accessible.role: Accessible.ListItem
    Accessible.name: line.author + ": " + line.text

    HoverHandler { id: hover }

    // Made only where the user may delete: a button costs about a fifth of a line.
    Loader {
        id: remove
        x: line.removeRect.x
        y: line.removeRect.y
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
    LineBody {
        id: body
        x: line.bodyRect.x
        y: line.bodyRect.y
        width: line.bodyRect.width
        height: line.bodyRect.height
        textTop: line.textTop
        screen: line.screen
        text: line.text
        bold: line.bold
        size: line.size
        colour: line.bodyColour
        imageId: line.imageId
        author: line.author
        hovered: hover.hovered
    }
}
