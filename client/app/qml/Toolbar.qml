// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tarnwick.Foundation
import Tarnwick.Controls
import Tarnwick.App

// The 44 px bar above the content: zone or favourites view, room search, and the menu.
Rectangle {
    id: toolbar

    signal aboutRequested()

    implicitHeight: Theme.toolbarHeight
    color: Theme.toolbar

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: Theme.space4
        anchors.rightMargin: Theme.space4
        spacing: Theme.space2

        ToolbarButton {
            text: Tr.t("toolbar.browseByZone")
            glyph: "\u{1F5C2}"
            emoji: true
            pressedState: !UiPreferences.favoritesMode
            onClicked: UiPreferences.favoritesMode = false
        }
        ToolbarButton {
            text: Tr.t("toolbar.favourites")
            glyph: "\u2605"
            pressedState: UiPreferences.favoritesMode
            onClicked: UiPreferences.favoritesMode = true
        }
        Separator { vertical: true; length: Theme.iconLg }
        TextField {
            Layout.preferredWidth: Theme.searchFieldWidth
            placeholderText: Tr.t("toolbar.searchRooms")
            Accessible.name: Tr.t("toolbar.searchRooms")
            text: UiPreferences.roomSearch
            onTextEdited: UiPreferences.roomSearch = text
            color: Theme.foreground
            placeholderTextColor: Theme.mutedForeground
            background: Rectangle {
                radius: height / 2
                color: Theme.muted
                border.color: parent.activeFocus ? Theme.ring : "transparent"
            }
        }
        Item { Layout.fillWidth: true }
        ToolbarButton {
            id: menuButton
            objectName: "menuButton"
            text: Tr.t("toolbar.menu")
            glyph: "\u2630"
            pressedState: menu.opened
            onClicked: menu.opened ? menu.close() : menu.open()

            // Built when first opened. It covers the button, the menu's parent for its close
            // policy, so a press on the button is not a press outside.
            Loader {
                id: menu
                objectName: "appMenu"
                anchors.fill: parent
                active: false
                sourceComponent: AppMenu {
                    y: parent.height
                    x: parent.width - width
                }
                onLoaded: (item as AppMenu).aboutRequested.connect(toolbar.aboutRequested)

                readonly property bool opened: (item as AppMenu)?.opened ?? false

                function open() {
                    active = true
                    const shown = item as AppMenu
                    shown.open()
                }
                function close() {
                    (item as AppMenu)?.close()
                }
            }
        }
    }
}
