// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Layouts
import Tarnwick.Foundation
import Tarnwick.Room

// A rank as a rounded pill: its picture and label, tinted with the rank's hue.
Rectangle {
    id: pill

    /// A DisplayRank.
    property int rank: DisplayRank.Guest

    readonly property RankStyle rankStyle: RankStyle {
        rank: pill.rank
    }

    implicitWidth: row.implicitWidth + 2 * Theme.space4
    implicitHeight: Theme.controlXs
    radius: height / 2
    color: pill.rankStyle.pillColour
    Accessible.role: Accessible.StaticText
    Accessible.name: label.text

    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: Theme.space2

        RankIcon {
            rank: pill.rank
            Accessible.ignored: true
        }
        Text {
            id: label
            text: Tr.t(pill.rankStyle.labelKey)
            font.pixelSize: Theme.fontSm
            font.bold: true
            color: pill.rankStyle.pillTextColour
        }
    }
}
