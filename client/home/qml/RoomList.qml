// SPDX-License-Identifier: MIT
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tarnwick.Foundation
import Tarnwick.Home
import Tarnwick.Controls

// The main area: a header with the title and the count, then the room cards.
ColumnLayout {
    id: area

    required property HomeScreenModel home

    spacing: 0

    Item { // the header: the title with the count beside it
        Layout.fillWidth: true
        Layout.leftMargin: Theme.space7
        Layout.rightMargin: Theme.space7
        Layout.topMargin: Theme.space7
        Layout.bottomMargin: Theme.space4
        implicitHeight: Math.max(title.implicitHeight, count.implicitHeight)
        visible: area.home.headerTitle.length > 0

        // Placed by hand: a layout's bounds on the title fed back into the area's width and
        // left the title elided once the area had grown.
        Text {
            id: title
            objectName: "headerTitle"
            anchors.verticalCenter: parent.verticalCenter
            // Its own width (rounded up, so shaping never elides a title that fits); short of
            // room it gives way, the count does not.
            width: Math.max(0, Math.min(Math.ceil(implicitWidth), parent.width - count.width - Theme.space5))
            text: area.home.headerTitle
            elide: Text.ElideRight
            font.pixelSize: Theme.fontXl
            font.bold: true
            color: Theme.foreground
        }
        Text {
            id: count
            objectName: "roomCount"
            x: title.width + Theme.space5
            anchors.verticalCenter: parent.verticalCenter
            visible: text.length > 0
            text: area.home.roomCountText
            font.pixelSize: Theme.fontBase
            color: Theme.mutedForeground
        }
    }

    Item {
        Layout.fillWidth: true
        Layout.fillHeight: true

        LoadingView {
            anchors.centerIn: parent
            visible: area.home.roomsState === HomeScreenModel.Loading
            text: Tr.t("home.loadingRooms")
        }
        ErrorPanel {
            objectName: "roomsError"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 2 * Theme.space7)
            visible: area.home.roomsState === HomeScreenModel.Failed
            title: Tr.t("home.roomsFailed")
            error: area.home.roomsError
            canRetry: true
            onRetry: area.home.retryRooms()
        }
        EmptyState {
            objectName: "noRooms"
            anchors.centerIn: parent
            visible: area.home.roomsState === HomeScreenModel.Empty
            opacity: area.home.dimmed ? Theme.dimmedOpacity : 1
            glyph: "\u2605"
            title: area.home.emptyText
        }
        ListView {
            objectName: "roomList"
            anchors.fill: parent
            visible: area.home.roomsState === HomeScreenModel.Ready
            opacity: area.home.dimmed ? Theme.dimmedOpacity : 1
            clip: true
            spacing: Theme.space4
            leftMargin: Theme.space7
            rightMargin: Theme.space7
            topMargin: Theme.space2
            bottomMargin: Theme.space7
            boundsBehavior: Flickable.StopAtBounds
            model: area.home.rooms
            delegate: RoomCard {
                id: card
                width: ListView.view.width - ListView.view.leftMargin - ListView.view.rightMargin
                onJoinRequested: area.home.join(card.roomId, card.title)
                onFavouriteToggled: area.home.toggleFavourite(card.roomId)
            }
            ScrollBar.vertical: ScrollBar {}
        }
    }
}
