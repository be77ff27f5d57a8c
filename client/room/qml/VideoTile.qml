// SPDX-License-Identifier: MIT
import QtQuick
import Tarnwick.Foundation
import Tarnwick.Controls
import Tarnwick.Room

// One watched camera: the video (muted: the sound is the member's voice), the member's rank and
// name, and a button to stop watching. Clicking the picture enlarges it, or shrinks it back.
Rectangle {
    id: tile

    required property string memberId
    required property string name
    required property int rank
    required property VoiceController voice
    property bool large: false
    /// Off for a tile kept out of sight: it receives nothing.
    property bool shown: true

    signal stopRequested()
    signal toggled()

    implicitWidth: Theme.cameraTileWidth
    implicitHeight: width * 9 / 16
    color: Theme.videoBackdrop
    radius: Theme.radiusSm
    clip: true
    Accessible.role: Accessible.Graphic
    Accessible.name: tile.name

    VideoView {
        id: output
        anchors.fill: parent
    }
    VideoFeed {
        voice: tile.voice
        participantId: tile.shown ? tile.memberId : ""
        videoSink: output.videoSink
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: tile.toggled()
        HoverTip { text: Tr.t("common.enlarge"); visible: !tile.large }
    }
    Rectangle { // the caption
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: Theme.controlXs
        color: Theme.videoCaption

        Row {
            anchors { left: parent.left; leftMargin: Theme.space1; verticalCenter: parent.verticalCenter }
            spacing: Theme.space1

            RankIcon {
                anchors.verticalCenter: parent.verticalCenter
                rank: tile.rank
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: tile.width - Theme.iconLg - 3 * Theme.space1
                text: tile.name
                elide: Text.ElideRight
                color: Theme.videoForeground
                font.pixelSize: Theme.fontXs
            }
        }
    }
    GlyphButton {
        objectName: "stopWatching"
        anchors { right: parent.right; top: parent.top; margins: Theme.space1 }
        visible: area.containsMouse || hovered || tile.large
        text: Tr.t("social.stopWatching")
        onClicked: tile.stopRequested()
        background: Rectangle {
            radius: Theme.radiusSm
            color: Theme.videoCaption
        }
        contentItem: Item {
            CloseCross { anchors.centerIn: parent; color: Theme.videoForeground }
        }
    }
}
