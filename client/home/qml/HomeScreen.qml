// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Layouts
import Tarnwick.Foundation
import Tarnwick.Home

// The room directory at "/", edge to edge below the toolbar: the zones beside the rooms of the
// selected zone, of a search or of the favourites, and the service's totals at the bottom.
Item {
    id: screen

    // One view-model per showing; it goes away with this item.
    readonly property HomeScreenModel home: Home.createScreen(screen)

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            ZoneSidebar {
                Layout.preferredWidth: Theme.sidebarWidth
                Layout.fillHeight: true
                visible: screen.home.sidebarVisible
                home: screen.home
            }
            RoomList {
                Layout.fillWidth: true
                Layout.fillHeight: true
                home: screen.home
            }
        }
        FooterBar {
            Layout.fillWidth: true
            home: screen.home
        }
    }
}
