// SPDX-License-Identifier: MIT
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

    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        Layout.topMargin: 16
        Layout.bottomMargin: 8
        visible: area.home.headerTitle.length > 0
        spacing: 10

        Text {
            objectName: "headerTitle"
            // Its own width (rounded up, so shaping never elides a title that fits), up to what
            // leaves room for the count.
            Layout.preferredWidth: Math.ceil(implicitWidth)
            Layout.maximumWidth: area.width - 160
            text: area.home.headerTitle
            elide: Text.ElideRight
            font.pixelSize: 18
            font.bold: true
            color: Theme.foreground
        }
        Text {
            visible: text.length > 0
            text: area.home.roomCountText
            font.pixelSize: 13
            color: Theme.mutedForeground
        }
        Item { Layout.fillWidth: true }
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
            width: Math.min(implicitWidth, parent.width - 32)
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
            opacity: area.home.dimmed ? 0.6 : 1
            glyph: "\u2605"
            title: area.home.emptyText
        }
        ListView {
            objectName: "roomList"
            anchors.fill: parent
            visible: area.home.roomsState === HomeScreenModel.Ready
            opacity: area.home.dimmed ? 0.6 : 1
            clip: true
            spacing: 8
            leftMargin: 16
            rightMargin: 16
            topMargin: 4
            bottomMargin: 16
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
