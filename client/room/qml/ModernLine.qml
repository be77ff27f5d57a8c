// SPDX-License-Identifier: MIT
import QtQuick
import Tarnwick.Foundation
import Tarnwick.Controls
import Tarnwick.Room

// A text line in the modern style: a bubble at most 92% of the width holding a name tag (the rank
// edge, the avatar, the name and the rank icon) and the body, the delete button under it; no time.
// The line item paints all but the rank icon, the delete button, the picture and the selectable
// text.
ChatLine {
    id: line

    required property RoomScreen screen
    required property string entryId
    required text
    required bold
    required size
    required imageId
    required author
    required authorRank
    required authorAvatar
    required barColour
    required nameColour
    required mentionsMe
    required deletable
    required bodyColour

    readonly property bool hovered: hover.hovered || ((remove.item as Item)?.activeFocus ?? false)

    modern: true
    width: ListView.view ? ListView.view.width : 0
    mentionTint: line.screen.mentionTint
    textHidden: body.selecting
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true
    Accessible.role: Accessible.ListItem
    Accessible.name: line.author + ": " + line.text

    HoverHandler { id: hover }

    RankIcon {
        x: line.rankIconRect.x
        y: line.rankIconRect.y
        visible: line.authorRank >= 0
        rank: line.authorRank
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
    // Made only where the user may delete (see ClassicLine).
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
}
