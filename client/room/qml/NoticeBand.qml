// SPDX-License-Identifier: MIT
import QtQuick
import Tarnwick.Foundation
import Tarnwick.Controls
import Tarnwick.Room

// A short notice: a clear or a change of settings on an amber band, a join or a leave on a grey
// one, right to left and centred, the name in bold.
Rectangle {
    id: band

    required property int notice
    required property string noticeMarkup

    readonly property bool amber: notice === 2 || notice === 3 // settings, cleared

    width: ListView.view ? ListView.view.width : 0
    implicitHeight: row.implicitHeight + 2 * Theme.space2
    color: amber ? Theme.noticeBand : Theme.entryBand
    border.color: amber ? Theme.noticeEdge : "transparent"
    border.width: amber ? Theme.stroke1 : 0
    Accessible.role: Accessible.ListItem
    Accessible.name: text.text

    Row {
        id: row
        anchors.centerIn: parent
        spacing: Theme.space2
        Mark {
            anchors.verticalCenter: parent.verticalCenter
            visible: band.notice === 3
            name: "warning"
        }
        Text {
            id: text
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, band.width - 2 * Theme.space3 - Theme.iconSm)
            textFormat: Text.StyledText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: Theme.foreground
            font.pixelSize: Theme.fontSm
            text: band.noticeMarkup
        }
    }
}
