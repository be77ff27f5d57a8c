// SPDX-License-Identifier: MIT
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tarnwick.Foundation
import Tarnwick.Home
import Tarnwick.Controls

// The zones, in the service's order; choosing one shows its rooms.
Rectangle {
    id: sidebar

    required property HomeScreenModel home

    color: Theme.panel
    Accessible.role: Accessible.Pane
    Accessible.name: Tr.t("home.zones")

    Separator { // the border towards the rooms
        id: edge
        vertical: true
        anchors { top: parent.top; bottom: parent.bottom; right: parent.right }
        color: Theme.panelBorder
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.rightMargin: edge.width
        spacing: 0

        Text {
            Layout.fillWidth: true
            Layout.margins: Theme.space6
            text: Tr.t("home.zones")
            horizontalAlignment: Text.AlignLeft
            font.capitalization: Font.SmallCaps
            font.letterSpacing: Theme.letterSpacingWide
            font.bold: true
            font.pixelSize: Theme.fontBase
            color: Theme.mutedForeground
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            LoadingView {
                anchors.centerIn: parent
                visible: sidebar.home.zonesState === HomeScreenModel.Loading
                text: Tr.t("home.loadingZones")
            }
            ErrorPanel {
                objectName: "zonesError"
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width - 2 * Theme.space6)
                visible: sidebar.home.zonesState === HomeScreenModel.Failed
                title: Tr.t("home.zonesFailed")
                error: sidebar.home.zonesError
                canRetry: true
                onRetry: sidebar.home.retryZones()
            }
            ListView {
                objectName: "zoneList"
                anchors.fill: parent
                visible: sidebar.home.zonesState === HomeScreenModel.Ready
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: sidebar.home.zones
                delegate: ZoneItem {
                    id: zone
                    width: ListView.view.width
                    backdrop: Theme.panel
                    onChosen: sidebar.home.selectZone(zone.zoneId)
                    onPictureFailed: address => sidebar.home.pictureFailed(address)
                }
                ScrollBar.vertical: ScrollBar {}
            }
        }
    }
}
