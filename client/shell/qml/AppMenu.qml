// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Basic
import Tarnwick.Foundation
import Tarnwick.Shell

// The toolbar menu: theme, language, the pricing page, refresh, the sales room and about.
Menu {
    id: menu

    signal aboutRequested()

    width: 176 // 11rem

    background: Rectangle {
        color: Theme.surfaceRaised
        border.color: Theme.border
        radius: Theme.radius - 2
    }

    MenuItem {
        text: UiPreferences.theme === "dark" ? Tr.t("toolbar.lightMode") : Tr.t("toolbar.darkMode")
        onTriggered: ShellActions.toggleTheme()
    }
    MenuSeparator {}
    MenuItem { enabled: false; text: Tr.t("language.label") }
    MenuItem {
        text: Tr.t("language.ar")
        checkable: true
        checked: Tr.language === "ar"
        onTriggered: ShellActions.setLanguage("ar")
    }
    MenuItem {
        text: Tr.t("language.en")
        checkable: true
        checked: Tr.language === "en"
        onTriggered: ShellActions.setLanguage("en")
    }
    MenuSeparator {}
    MenuItem { text: Tr.t("toolbar.buyService"); onTriggered: ShellActions.buyService() }
    MenuItem { text: Tr.t("toolbar.refresh"); onTriggered: ShellActions.refresh() }
    MenuItem { text: Tr.t("toolbar.salesRoom"); onTriggered: ShellActions.openSalesRoom() }
    MenuItem { text: Tr.t("toolbar.about"); onTriggered: menu.aboutRequested() }
}
