// SPDX-License-Identifier: MIT
import QtQuick
import Tarnwick.Foundation
import Tarnwick.Controls
import Tarnwick.Room

// A rank's small picture (a person outline for guests), 16 pixels square or 20 when large, named
// by the rank's label for the pointer and for assistive technology.
Item {
    id: icon

    /// A DisplayRank.
    property int rank: DisplayRank.Guest
    property bool large: false
    readonly property string label: Tr.t(icon.rankStyle.labelKey)
    /// The picture's loading state (an Image status).
    readonly property int status: picture.status

    readonly property RankStyle rankStyle: RankStyle {
        rank: icon.rank
    }

    implicitWidth: large ? Theme.iconLg : Theme.iconLg - Theme.space2
    implicitHeight: implicitWidth
    Accessible.role: Accessible.Graphic
    Accessible.name: label

    Image {
        id: picture
        anchors.fill: parent
        source: icon.rankStyle.icon
        // Twice the size shown, so it stays sharp on high-density screens.
        sourceSize.width: 2 * icon.implicitWidth
        sourceSize.height: 2 * icon.implicitHeight
        fillMode: Image.PreserveAspectFit
    }
    HoverTip { text: icon.label }
}
