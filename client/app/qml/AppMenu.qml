// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Basic
import Tarnwick.Foundation
import Tarnwick.Controls
import Tarnwick.App

// The toolbar menu: theme, language, the pricing page, refresh, the sales room and about. It is
// declared inside the Menu button, so a press on the button is not a press outside and the
// button's click alone opens or closes it.
Menu {
    id: menu

    signal aboutRequested()

    width: Theme.menuWidth
    padding: Theme.space2
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent

    background: Rectangle {
        color: Theme.surfaceRaised
        border.color: Theme.border
        radius: Theme.radiusMd
    }

    MenuEntry {
        text: UiPreferences.theme === "dark" ? Tr.t("toolbar.lightMode") : Tr.t("toolbar.darkMode")
        onTriggered: ShellActions.toggleTheme()
    }
    MenuLine {}
    MenuHeading { text: Tr.t("language.label") }
    MenuEntry {
        text: Tr.t("language.ar")
        current: Tr.language === "ar"
        onTriggered: ShellActions.setLanguage("ar")
    }
    MenuEntry {
        text: Tr.t("language.en")
        current: Tr.language === "en"
        onTriggered: ShellActions.setLanguage("en")
    }
    MenuLine {}
    MenuEntry { text: Tr.t("toolbar.buyService"); onTriggered: ShellActions.buyService() }
    MenuEntry { text: Tr.t("toolbar.refresh"); onTriggered: ShellActions.refresh() }
    MenuEntry { text: Tr.t("toolbar.salesRoom"); onTriggered: ShellActions.openSalesRoom() }
    MenuEntry { text: Tr.t("toolbar.about"); onTriggered: menu.aboutRequested() }
}
